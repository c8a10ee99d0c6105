// SPDX-License-Identifier: GPL-3.0-or-later
// search, --search, generate and --generate, as scripts run them: stores written by the oracle,
// what the commands stored read back with it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/DicewareList.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;

constexpr const char* kPassword = "Blue-Harbor7";

// Windows-1252 in the store. The list shows Bank, CAFE bar, Caf\xE9 Mail, Mail, Notes.
const Accounts kStore = {
    {"Caf\xE9 Mail", "bob@example.org", "pw-cafe"},
    {"Notes", "n", "pw-notes"},
    {"Bank", "zo\xEB@example.org", "pw-bank"},
    {"Mail", "m\xFCller", "pw-mail"},
    {"CAFE bar", "x", "pw-bar"},
};

// Signs in to a ready store with a matching verifier, in folders of each test's own. Tests compare
// what the commands print, then read the store back with Stored to see what was written.
class CliSearch : public ::testing::Test {
protected:
    CliSearch() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
        WriteBytes(store_, ReferencePackStore(kStore, ReferenceKeyText(kPassword)));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    }

    // Without a password, neither descriptor 3 nor its option is given. That suits generate, which
    // needs no store password, and calls that must be refused before one is asked for.
    CliResult Run(std::vector<std::string> args, const bool password = true) {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli(
            {args,
             password ? std::optional<std::vector<std::string>>({kPassword}) : std::nullopt,
             {},
             {"XDG_CONFIG_HOME=" + config_}});
    }
    // Gives the records in file order, which differs from the sorted order that the commands
    // number.
    Accounts Stored() const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(kPassword));
    }

    TempFolder root_{"orvane-cli-search"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

TEST_F(CliSearch, SearchFindsTermsInNamesAndAccountsWhateverTheirCaseAndAccents) {
    struct Case {
        const char* term;  // UTF-8, as typed
        const char* out;   // UTF-8
    };
    // The numbers are places in the whole list, not among the hits: "mail" gives 3 and 4. Accents
    // are ignored both ways, so "CAFÉ" also finds "CAFE bar", and a term may span a space, as "é
    // m" does in "Café Mail".
    const Case cases[] = {
        {"cafe",
         "2. CAFE bar (account \"x\")\n3. Caf\xC3\xA9 Mail (account \"bob@example.org\")\n"},
        {"CAF\xC3\x89",
         "2. CAFE bar (account \"x\")\n3. Caf\xC3\xA9 Mail (account \"bob@example.org\")\n"},
        {"\xC3\xA9 m", "3. Caf\xC3\xA9 Mail (account \"bob@example.org\")\n"},
        {"ZOE", "1. Bank (account \"zo\xC3\xAB@example.org\")\n"},
        {"muller", "4. Mail (account \"m\xC3\xBCller\")\n"},
        {"example",
         "1. Bank (account \"zo\xC3\xAB@example.org\")\n"
         "3. Caf\xC3\xA9 Mail (account \"bob@example.org\")\n"},
        {"mail",
         "3. Caf\xC3\xA9 Mail (account \"bob@example.org\")\n4. Mail (account "
         "\"m\xC3\xBCller\")\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const CliResult found = Run({"search", c.term});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(found.out, c.out);
    }
    // Finding nothing is status 1, with the message on the error stream, so a script reading
    // standard output gets no lines.
    const CliResult none = Run({"search", "nowhere"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_NE(none.err.find("No account holds \"nowhere\""), std::string::npos) << none.err;
}

TEST_F(CliSearch, SearchOptionActsOnTheOneRecordItFindsAndOnNoneOfSeveral) {
    const CliResult shown = Run({"show", "--search", "zoe", "--reveal"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "Name: Bank\nAccount: zo\xC3\xAB@example.org\nPassword: pw-bank\n");

    // Several found: they are listed, with their places in the list, and nothing is done.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"show", "--search", "CAFE"},
          std::vector<std::string>{"rm", "--search", "cafe", "--yes"},
          std::vector<std::string>{"edit", "--search", "cafe", "--account", "y"}}) {
        SCOPED_TRACE(args.front());
        const CliResult several = Run(args);
        EXPECT_EQ(several.status, 1);
        EXPECT_EQ(several.out, "");
        EXPECT_NE(several.err.find("2. CAFE bar (account \"x\")\n3. Caf\xC3\xA9 Mail"),
                  std::string::npos)
            << several.err;
        // Matters most for rm: --yes answers the question about deleting but does not choose among
        // several records.
        EXPECT_EQ(Stored(), kStore);
    }
    // A name and a term, or a term with --index: refused before any password is asked for.
    EXPECT_EQ(Run({"show", "Bank", "--search", "zoe"}, false).status, 1);
    EXPECT_EQ(Run({"show", "--search", "zoe", "--index", "1"}).status, 1);
    EXPECT_EQ(Stored(), kStore);

    const CliResult edited = Run({"edit", "--search", "MULLER", "--account", "mueller"});
    EXPECT_EQ(edited.status, 0) << edited.err;
    EXPECT_NE(edited.err.find("Account \"Mail\" changed."), std::string::npos) << edited.err;
    Accounts expected = kStore;
    // Mail is the fourth record in the file, whatever its place in the sorted list.
    expected.erase(expected.begin() + 3);
    expected.push_back({"Mail", "mueller", "pw-mail"});  // rewritten last, as the windows do
    EXPECT_EQ(Stored(), expected);

    const CliResult removed = Run({"rm", "--search", "zo\xC3\xAB", "--yes"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    // Bank is still the third record: the edit took out a record after it and appended one at the
    // end.
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(Stored(), expected);
}

// Also true for an empty text, so the callers check the length as well.
bool AllOf(const std::string& text, const std::string& members) {
    return text.find_first_not_of(members) == std::string::npos;
}

TEST_F(CliSearch, GenerateAndGeneratedPasswordsOfAddAndEdit) {
    const std::string alnum = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const CliResult plain = Run({"generate"}, false);
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The default length of 20 and the line feed.
    ASSERT_EQ(plain.out.size(), 21U) << plain.out;
    EXPECT_EQ(plain.out.back(), '\n');
    const CliResult letters = Run({"generate", "30", "--no-symbols", "--exclude", "aeiou"}, false);
    EXPECT_EQ(letters.status, 0) << letters.err;
    ASSERT_EQ(letters.out.size(), 31U);
    // The line feed is cut off first, as it is not among the allowed characters.
    EXPECT_TRUE(AllOf(letters.out.substr(0, 30), alnum)) << letters.out;
    EXPECT_EQ(letters.out.find_first_of("aeiou"), std::string::npos) << letters.out;

    // --words N --separator S: N words of the EFF list as Debian ships it.
    const std::vector<std::string> list = DicewareWords(ORVANE_EFF_WORDLIST);
    const std::set<std::string> words(list.begin(), list.end());
    // Five dice give 6 to the power of 5, or 7776, words. Counted in a set, this shows that the
    // list was read whole and holds no word twice, so the membership checks below mean something.
    ASSERT_EQ(words.size(), 7776U);
    // Some words of this list hold a hyphen themselves, so a plus sign is used to split the phrase
    // without doubt.
    const CliResult phrase = Run({"generate", "--words", "4", "--separator", "+"}, false);
    EXPECT_EQ(phrase.status, 0) << phrase.err;
    ASSERT_FALSE(phrase.out.empty());
    EXPECT_EQ(phrase.out.back(), '\n');
    std::vector<std::string> parts;
    // Leaves out the final line feed, which would otherwise stick to the last word and make it
    // unknown.
    std::stringstream pieces(phrase.out.substr(0, phrase.out.size() - 1));
    for (std::string part; std::getline(pieces, part, '+');) {
        EXPECT_EQ(words.count(part), 1U) << part;
        parts.push_back(part);
    }
    EXPECT_EQ(parts.size(), 4U) << phrase.out;

    // Word counts and lengths out of range, a separator without --words, and a length that is no
    // number. The last one switches off symbols and digits and excludes every letter, which leaves
    // nothing to draw from.
    for (const std::vector<std::string>& impossible :
         {std::vector<std::string>{"generate", "--words", "0"},
          std::vector<std::string>{"generate", "--words", "20"},
          std::vector<std::string>{"generate", "--separator", "+"},
          std::vector<std::string>{"generate", "3"}, std::vector<std::string>{"generate", "190"},
          std::vector<std::string>{"generate", "ten"},
          std::vector<std::string>{"generate", "8", "--no-symbols", "--no-digits", "--exclude",
                                   "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"}}) {
        SCOPED_TRACE(impossible.at(1));
        const CliResult refused = Run(impossible, false);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(refused.err.empty());
    }

    // add --generate LENGTH: stored, said, not shown.
    const CliResult added =
        Run({"add", "Shop", "--account", "me", "--generate", "24", "--no-symbols"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out, "");
    EXPECT_NE(added.err.find("generated (24 characters)"), std::string::npos) << added.err;
    const Accounts afterAdd = Stored();
    ASSERT_EQ(afterAdd.size(), kStore.size() + 1);
    // A new record goes to the end of the file, so the last one is Shop.
    const std::string shopPassword = afterAdd.back().password;
    EXPECT_EQ(afterAdd.back().name, "Shop");
    EXPECT_EQ(shopPassword.size(), 24U);
    EXPECT_TRUE(AllOf(shopPassword, alnum)) << shopPassword;
    // The message may tell the length but not the password itself, on the error stream any more
    // than on standard output.
    EXPECT_EQ(added.err.find(shopPassword), std::string::npos) << "shown without --reveal";

    // edit --generate, the default length, with --reveal: what it prints is what it stored.
    const CliResult edited = Run({"edit", "Notes", "--generate", "--reveal"});
    EXPECT_EQ(edited.status, 0) << edited.err;
    const Accounts afterEdit = Stored();
    // An edited record is written last, so Notes has moved to the end although it was not there
    // before.
    EXPECT_EQ(afterEdit.back().name, "Notes");
    EXPECT_EQ(afterEdit.back().password.size(), 20U);
    EXPECT_EQ(edited.out, "Password: " + afterEdit.back().password + "\n");

    // --password and --generate together: refused, nothing asked.
    EXPECT_EQ(Run({"edit", "Bank", "--password", "--generate"}, false).status, 1);
    // Compared with the state after the last edit, not with kStore, since this test has changed
    // the store twice.
    EXPECT_EQ(Stored(), afterEdit);
}

}  // namespace
}  // namespace orvane::test
