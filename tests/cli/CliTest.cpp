// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli as scripts run it: the built executable, passwords on a descriptor, against stores
// written by the independent oracle (tests/oracle) and read back with it; the settings in a
// folder of each test's own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include <chrono>
#include <utility>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/Files.h"
#include "tests/support/KilledRun.h"
#include "tests/support/RunningProgram.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;

// The master password that Start() registers and seals under, and the one line Run() sends by
// default. A test that passes its own list of lines must begin with it to get past the sign-in.
constexpr const char* kPassword = "Blue-Harbor7";
constexpr const char* kOtherPassword = "Quiet#Lantern42";
// Compared with the whole of standard error, line end included, so a run that prints anything
// beside it fails the test.
constexpr const char* kWrongPasswordMessage = "Wrong password. Terminating...";
// What the program says when a session inside this test process holds the lock. Two other tests
// expect longer messages, for a holder that is another orvane-cli and for one that is the windows.
constexpr const char* kStoreBusyMessage = "Orvane is already running for this store.";

// Two records named "Mail"; the list shows alpha, Beta, Mail, Mail (lower case before upper
// case of the same letter).
const Accounts kStart = {
    {"Mail", "me@example.org", "m41l"},
    {"alpha", "al", "alpha pass"},
    {"Mail", "other@example.org", "second"},
    {"Beta", "b\xE9ta", "b3ta/PW=x"},
};

// The macro is a path set by the build. The folder differs from CsvFile's, and both hold a
// keepassxc.csv and a bitwarden.csv with different accounts, so the two helpers cannot be swapped.
std::string DataFile(const std::string& name) {
    return std::string(ORVANE_CLI_TEST_DATA) + "/" + name;
}

// The hand-written exports of other managers (tests/data/csv).
std::string CsvFile(const std::string& name) {
    return std::string(ORVANE_CSV_TEST_DATA) + "/" + name;
}

// Counts occurrences that overlap too, because each search starts one character after the last
// hit: "aa" is found twice in "aaa". An empty part is found at every position and at the end, so
// "abc" gives 4; the loop still ends, since a search from beyond the end finds nothing.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

class Cli : public ::testing::Test {
protected:
    // Makes the two folders and nothing in them. A test that calls neither Start() nor Register()
    // therefore begins as a first use does, with no store and no registered password.
    Cli() {
        fs::create_directories(folder_);
        fs::create_directories(config_);
    }

    // Replaces data.dat and leaves the verifier alone. Tests use this to set up a store that does
    // not open under the registered password, as PasswdRefusesWhatWouldLoseTheAccounts does with
    // "an older password".
    void WriteStore(const Accounts& accounts, const std::string& password = kPassword) {
        WriteBytes(store_, ReferencePackStore(accounts, ReferenceKeyText(password)));
    }
    // The verifier as the windows keep it, written by hand: QSettings' file, value quoted.
    void Register(const std::string& password = kPassword) {
        // The folder must exist before the file can be written in it. It is no error when it is
        // there already, so Register() can be called again in the middle of a test.
        fs::create_directories(config_ + "/tovik");
        WriteBytes(SettingsFile(),
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(password)) + "\"\n");
    }
    // Puts the store and the verifier back under kPassword, and can be called again for each case
    // of a loop. Other files in the folder stay: a test that writes hey.key has to remove it
    // itself before its next round.
    void Start(const Accounts& accounts = kStart) {
        WriteStore(accounts);
        Register();
    }
    std::string SettingsFile() const { return config_ + "/tovik/pro.conf"; }
    // No value means that there is no settings file, which is how the tests see that no password
    // was registered. Where a file is expected, they use value_or("") so that a missing one fails
    // the comparison instead of throwing.
    std::optional<std::string> Settings() const { return TryReadBytes(SettingsFile()); }

    // Unpacks data.dat with the oracle and not with the program, so a mistake that the program
    // makes both in writing and in reading still shows. The accounts come in file order, with
    // same-named records kept apart and the text in Windows-1252.
    Accounts StoreUnder(const std::string& password = kPassword) const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(password));
    }
    // For "nothing changed" the tests compare these bytes and not the accounts, so that even a
    // rewrite holding the same accounts is noticed. No value means no store, and two missing
    // stores compare equal.
    std::optional<std::string> StoreBytes() const { return TryReadBytes(store_); }

    // Runs one command against this test's store and settings. The passwords are handed over as
    // lines, in the order the command asks for them: the master password first, then, for example,
    // the new account's password. The input is what the command reads on standard input.
    CliResult Run(std::vector<std::string> args, std::vector<std::string> passwords = {kPassword},
                  const std::string& input = {}) {
        // The args are taken by value, so this changes only the local copy. The option goes before
        // the command's name, where the program takes its general options.
        args.insert(args.begin(), {"--store", folder_});
        // XDG_CONFIG_HOME leads the program to the file that Register() writes and Settings()
        // reads. Without it the run would use the settings of whoever runs the tests.
        return RunCli({args, passwords, input, {"XDG_CONFIG_HOME=" + config_}});
    }

    // These members are initialised in the order they are declared, and the later ones are built
    // from the earlier: folder_ and config_ from root_, store_ from folder_. Moving one above the
    // member it needs would read a string or folder not yet constructed.
    TempFolder root_{"orvane-cli-test"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

// --- Reading ---

TEST_F(Cli, ListPrintsTheNamesInTheWindowsOrder) {
    Start();
    const CliResult plain = Run({"list"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    // The file holds Mail, alpha, Mail, Beta, so the order shows sorting. A plain comparison of
    // bytes would put "Beta" and "Mail" before "alpha", because capitals come first in ASCII. Both
    // records named Mail must have a line of their own.
    EXPECT_EQ(plain.out, "alpha\nBeta\nMail\nMail\n");
}

// Without --reveal the password must appear nowhere in the output. For a name held by several
// records, the numbers shown are the ones --index takes: they start at 1 and count only the
// records of that name, in file order.
TEST_F(Cli, ShowGivesThePasswordOnlyWhenAskedAndNumbersSameNamedRecords) {
    Start();
    const CliResult hidden = Run({"show", "Beta"});
    EXPECT_EQ(hidden.status, 0) << hidden.err;
    // Stored in Windows-1252, shown in UTF-8.
    EXPECT_NE(hidden.out.find("Account: b\xC3\xA9ta\n"), std::string::npos) << hidden.out;
    EXPECT_EQ(hidden.out.find("b3ta/PW=x"), std::string::npos) << "password shown unasked";

    const CliResult revealed = Run({"show", "Beta", "--reveal"});
    EXPECT_NE(revealed.out.find("Password: b3ta/PW=x\n"), std::string::npos) << revealed.out;

    const CliResult both = Run({"show", "Mail", "--reveal"});
    EXPECT_EQ(both.status, 0) << both.err;
    // The two positions are compared below to prove the order. They are asserted to exist first,
    // because a missing text gives npos, the largest value, and a missing second account would
    // then pass as coming after the first.
    const std::size_t first = both.out.find("Account: me@example.org");
    const std::size_t second = both.out.find("Account: other@example.org");
    ASSERT_NE(first, std::string::npos) << both.out;
    ASSERT_NE(second, std::string::npos) << both.out;
    EXPECT_LT(first, second) << "file order";
    EXPECT_NE(both.out.find("2."), std::string::npos) << both.out;

    // The second "Mail" is the third record of the file, so the index is not a position in the
    // store. The first one's password must not be shown along with it.
    const CliResult picked = Run({"show", "Mail", "--index", "2", "--reveal"});
    EXPECT_EQ(picked.status, 0) << picked.err;
    EXPECT_NE(picked.out.find("Password: second"), std::string::npos) << picked.out;
    EXPECT_EQ(picked.out.find("m41l"), std::string::npos) << picked.out;

    const CliResult missing = Run({"show", "Nobody"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("No account is named \"Nobody\"."), std::string::npos);
}

// A store whose last record was cut short (a write that did not finish): the reading commands
// give the whole records before it, as the windows list them, and warn about the tail.
TEST_F(Cli, APartialLastRecordLeavesTheWholeRecordsReadable) {
    Register();
    const std::string whole = ReferencePackStore(kStart, ReferenceKeyText(kPassword));
    for (const std::size_t tail : {std::size_t{1}, std::size_t{300}, std::size_t{767}}) {
        SCOPED_TRACE(tail);
        // The tail: the start of one more record, as a cut write leaves it.
        const std::string more =
            ReferencePackStore({{"Cut", "short", "never whole"}}, ReferenceKeyText(kPassword));
        WriteBytes(store_, whole + more.substr(0, tail));
        const std::string before = ReadBytes(store_);
        constexpr const char* kWarning = "Warning: data.dat ends in a partial record";

        const CliResult listed = Run({"list"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(listed.out, "alpha\nBeta\nMail\nMail\n");
        EXPECT_NE(listed.err.find(kWarning), std::string::npos) << listed.err;

        const CliResult json = Run({"list", "--json"});
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("\"Beta\""), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("other@example.org"), std::string::npos) << json.out;
        EXPECT_EQ(json.out.find("Cut"), std::string::npos) << json.out;

        const CliResult shown = Run({"show", "Beta", "--reveal"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("Password: b3ta/PW=x\n"), std::string::npos) << shown.out;
        EXPECT_NE(shown.err.find(kWarning), std::string::npos) << shown.err;

        const CliResult found = Run({"show", "--search", "other@", "--reveal"});
        EXPECT_EQ(found.status, 0) << found.err;
        EXPECT_NE(found.out.find("Password: second\n"), std::string::npos) << found.out;
        EXPECT_NE(found.err.find(kWarning), std::string::npos) << found.err;

        // At open's prompt the warning comes once, however many commands read.
        const CliResult prompt = Run({"open"}, {kPassword}, "list\nlist\nshow alpha\nquit\n");
        EXPECT_EQ(prompt.status, 0) << prompt.err;
        std::size_t warnings = 0;
        for (std::size_t at = prompt.err.find(kWarning); at != std::string::npos;
             at = prompt.err.find(kWarning, at + 1)) {
            ++warnings;
        }
        EXPECT_EQ(warnings, 1U) << prompt.err;
        EXPECT_EQ(ReadBytes(store_), before) << "reading writes nothing";
    }
}

// --- Changing accounts ---

TEST_F(Cli, AddEditAndRemoveChangeTheRecordsAsTheWindowsDo) {
    Start();
    const CliResult add =
        Run({"add", "Caf\xC3\xA9", "--account", "me"}, {kPassword, "p\xE2\x82\xAC"});
    // The first line signed the run in and the second became the account's password. A changing
    // command that succeeds ends with status 0, and its result is then read from the store itself.
    EXPECT_EQ(add.status, 0) << add.err;
    // UTF-8 in, Windows-1252 stored: "é" is 0xE9, "€" is 0x80.
    const ReferenceAccount cafe{"Caf\xE9", "me", "p\x80"};
    EXPECT_EQ(StoreUnder(), With(kStart, cafe));

    // The account prompted on standard input when not given.
    const CliResult prompted = Run({"add", "Gamma"}, {kPassword, "g"}, "gamma-user\n");
    EXPECT_EQ(prompted.status, 0) << prompted.err;
    // The model now holds, counted from 0: Mail, alpha, Mail, Beta, Café, Gamma. The steps below
    // follow the program's changes on this list, so each step depends on the ones before it.
    Accounts expected = With(With(kStart, cafe), {"Gamma", "gamma-user", "g"});
    EXPECT_EQ(StoreUnder(), expected);

    // The second "Mail" gets a new account; its record goes last, the first "Mail" stays.
    const CliResult edit =
        Run({"edit", "Mail", "--index", "2", "--account", "new@example.org", "--password"},
            {kPassword, "newpass"});
    EXPECT_EQ(edit.status, 0) << edit.err;
    // Without counts records of the whole file from 0, while --index counts those of one name from
    // 1; that both are 2 here is chance. The list becomes Mail, alpha, Beta, Café, Gamma, Mail,
    // with the edited record last.
    expected = With(Without(expected, 2), {"Mail", "new@example.org", "newpass"});
    EXPECT_EQ(StoreUnder(), expected);

    // Only --name is given, so the account and the password must be carried over, and no second
    // password line is needed. The names differ in case alone, which must still count as a change
    // and move the record to the end.
    const CliResult rename = Run({"edit", "alpha", "--name", "Alpha"});
    EXPECT_EQ(rename.status, 0) << rename.err;
    expected = With(Without(expected, 1), {"Alpha", "al", "alpha pass"});
    EXPECT_EQ(StoreUnder(), expected);

    const CliResult remove = Run({"rm", "Beta", "--yes"});
    EXPECT_EQ(remove.status, 0) << remove.err;
    // After the rename the list is Mail, Beta, Café, Gamma, Mail, Alpha, so "Beta" stands at
    // position 1 counted from 0. Four records come after it, and they must keep their order when
    // it goes.
    expected = Without(expected, 1);
    EXPECT_EQ(StoreUnder(), expected);
    // Names of temporary files that CheckListsLeftoversAsNoDamageAndTheNextCommandRemovesThem
    // treats as the remains of killed runs. Commands that ended well must leave neither of them
    // behind.
    for (const char* temporary : {"hey.dat", "hey.sde"}) {
        EXPECT_FALSE(fs::exists(folder_ + "/" + temporary)) << temporary;
    }
}

// A command that changes records may not choose between same-named ones by itself. It ends with
// status 1 and leaves the store as it was, both when no index is given and when the index is
// beyond the last record of that name.
TEST_F(Cli, ANameOfSeveralRecordsIsRefusedWithoutAnIndexAndNothingChanges) {
    Start();
    const std::string before = StoreBytes().value();
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> passwords;
    } cases[] = {
        {{"rm", "Mail", "--yes"}, {kPassword}},
        {{"edit", "Mail", "--account", "x"}, {kPassword}},
        {{"rm", "Mail", "--index", "3", "--yes"}, {kPassword}},
    };
    // No case changes the store, so all of them run against the one store written above. The index
    // 3 in the last case is out of range because only two records are named "Mail".
    for (const auto& c : cases) {
        const CliResult result = Run(c.args, c.passwords);
        EXPECT_EQ(result.status, 1) << c.args[0] << ": " << result.err;
        EXPECT_EQ(StoreBytes(), before) << c.args[0];
    }
    const CliResult listed = Run({"rm", "Mail", "--yes"});
    // Both listed, numbered, with their accounts and never their passwords.
    EXPECT_NE(listed.err.find("1. Mail (account \"me@example.org\")"), std::string::npos)
        << listed.err;
    EXPECT_NE(listed.err.find("2. Mail (account \"other@example.org\")"), std::string::npos)
        << listed.err;
    // The text "second" is the password of the second "Mail". The list is there to help choose an
    // index, so it goes to standard error with the accounts only.
    EXPECT_EQ(listed.err.find("second"), std::string::npos) << listed.err;

    // Without --yes and with no terminal to ask on, nothing is deleted.
    const CliResult unasked = Run({"rm", "alpha"});
    // The confirmation cannot come from the password descriptor. With no terminal, a missing
    // answer counts as no, and the run ends with status 1 instead of waiting.
    EXPECT_EQ(unasked.status, 1);
    EXPECT_EQ(StoreBytes(), before);

    const CliResult removed = Run({"rm", "Mail", "--index", "2", "--yes"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(StoreUnder(), Without(kStart, 2));
}

// Each field is checked for length and character set before anything is written. The length limit
// is the same for all three fields: 189 characters fit and 190 do not. A refused Name or Account
// may quote the offending character, but a refused Password may not.
TEST_F(Cli, AFieldTheStoreCannotHoldIsRefusedWithTheWindowsMessage) {
    Start();
    const std::string before = StoreBytes().value();
    // Serves on both sides of the limit: with one "y" more it makes a password of 190 characters
    // that is refused, and as it stands it fills all three fields of the record added at the end.
    const std::string longest(189, 'x');
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> passwords;
        std::string message;
    } cases[] = {
        {{"add", std::string(190, 'n'), "--account", "a"},
         {kPassword, "p"},
         "The Name cannot be stored: it is 190 characters long, at most 189 fit."},
        {{"add", "n", "--account", "\xE2\x9C\x93"},
         {kPassword, "p"},
         "The Account cannot be stored: the character \"\xE2\x9C\x93\" is not in the Western "
         "European character set (Windows-1252)."},
        {{"add", "n", "--account", "a"},
         {kPassword, "\xCE\xA9-secret"},
         "The Password cannot be stored: it contains a character that is not in the Western "
         "European character set (Windows-1252)."},
        {{"add", "n", "--account", "a"}, {kPassword, longest + "y"}, "at most 189 fit."},
        {{"add", "n", "--account", "a"}, {kPassword, ""}, "An account needs a password"},
        {{"edit", "alpha", "--name", std::string(190, 'n')}, {kPassword}, "190 characters long"},
    };
    for (const auto& c : cases) {
        const CliResult result = Run(c.args, c.passwords);
        EXPECT_EQ(result.status, 1) << c.message;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The word occurs only in the password of the case with the character outside
        // Windows-1252. A message that quoted that password, or the part of it after the bad
        // character, would fail here.
        EXPECT_EQ(result.err.find("secret"), std::string::npos) << "the password repeated";
        EXPECT_EQ(StoreBytes(), before) << c.message;
    }
    // 189 characters fit.
    const CliResult fits = Run({"add", longest, "--account", longest}, {kPassword, longest});
    EXPECT_EQ(fits.status, 0) << fits.err;
    // All three fields are at the limit in one record, and the oracle must read them back whole. A
    // store that cut a field or let it run into the next would differ.
    EXPECT_EQ(StoreUnder(), With(kStart, {longest, longest, longest}));
}

// --- The master password ---

TEST_F(Cli, AWrongPasswordEndsEveryCommandWithStatusTwoAndChangesNothing) {
    Start();
    // Taken once before the loop, for the store and the settings both. Every command is compared
    // with this first state, so a change made by an early one could not pass unnoticed in a later
    // round.
    const std::string before = StoreBytes().value();
    const std::optional<std::string> settings = Settings();
    // Neither file exists yet. They are looked for after the loop, because a backup or export that
    // created its target before checking the password would leave at least an empty file.
    const std::string backup = root_ / "b.bak";
    const std::string csv = root_ / "out.csv";
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"show", "alpha", "--reveal"},
        {"add", "x", "--account", "y"},
        {"edit", "alpha", "--name", "z"},
        {"rm", "alpha", "--yes"},
        {"passwd"},
        {"backup", backup},
        {"export", "--csv", csv},
        {"import", "--csv", DataFile("own.csv")},
    };
    for (const std::vector<std::string>& command : commands) {
        // The extra lines answer any further question, such as the new account's password for add.
        // The status 2 must then come from the wrong master password and not from running out of
        // lines.
        const CliResult result = Run(command, {kOtherPassword, "p", "p"});
        EXPECT_EQ(result.status, 2) << command[0] << ": " << result.err;
        // The message must be the whole of standard error. The file given to import is one it
        // accepts, so that it gets as far as the password: a file of no known layout is refused
        // earlier, with status 1.
        EXPECT_EQ(result.err, std::string(kWrongPasswordMessage) + "\n") << command[0];
        EXPECT_EQ(result.out, "") << command[0];
        EXPECT_EQ(StoreBytes(), before) << command[0];
        EXPECT_EQ(Settings(), settings) << command[0];
    }
    EXPECT_FALSE(fs::exists(backup));
    EXPECT_FALSE(fs::exists(csv));
}

// A data.dat that is no regular file (a link to /dev/null or /dev/zero, a pipe, a folder) is
// refused by every verb: nothing is reported done, nothing written anywhere, the settings kept.
TEST_F(Cli, AStoreThatIsNoRegularFileIsRefusedByEveryVerb) {
    Register();
    const std::string settings = Settings().value();
    const std::string backup = root_ / "b.bak";
    WriteBytes(backup, ReferencePackStore(kStart, ReferenceKeyText(kPassword)));
    const std::string backupBefore = ReadBytes(backup);
    const std::string csv = root_ / "out.csv";
    const std::vector<std::pair<std::string, std::function<void()>>> stores = {
        {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", store_); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", store_); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(store_.c_str(), 0600), 0); }},
        {"a folder", [&] { fs::create_directory(store_); }},
    };
    const std::vector<std::vector<std::string>> commands = {
        {"list"},
        {"add", "x", "--account", "y"},
        {"edit", "alpha", "--name", "z"},
        {"rm", "alpha", "--yes"},
        {"passwd"},
        {"backup", root_ / "new.bak"},
        {"--yes", "restore", backup},
        {"export", "--csv", csv},
        {"import", "--csv", DataFile("own.csv")},
        {"check"},
    };
    for (const auto& [what, make] : stores) {
        SCOPED_TRACE(what);
        fs::remove_all(store_);
        make();
        for (const std::vector<std::string>& command : commands) {
            const CliResult result = Run(command, {kPassword, "p", "p"});
            EXPECT_NE(result.status, 0) << command[0] << ": " << result.out << result.err;
            EXPECT_NE(result.err.find("is not a regular file"), std::string::npos)
                << command[0] << ": " << result.err;
            EXPECT_EQ(result.err.find("added"), std::string::npos) << command[0];
            EXPECT_EQ(result.err.find("imported"), std::string::npos) << command[0];
            EXPECT_EQ(result.err.find("changed"), std::string::npos) << command[0];
            EXPECT_EQ(Settings(), settings) << command[0];
        }
        EXPECT_EQ(fs::symlink_status(store_).type() == fs::file_type::symlink ||
                      fs::is_fifo(store_) || fs::is_directory(store_),
                  true);
        EXPECT_FALSE(fs::exists(root_ / "new.bak"));
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_EQ(ReadBytes(backup), backupBefore);
    }
}

// A failed file step names its file: a backup onto a folder says which folder it is.
TEST_F(Cli, AFailedFileStepNamesTheFile) {
    Start();
    const std::string before = StoreBytes().value();
    const std::string folder = root_ / "dir.bak";
    fs::create_directory(folder);
    const CliResult backup = Run({"--yes", "backup", folder});
    EXPECT_EQ(backup.status, 5);
    const std::string named = folder + ": I/O error 21: Is a folder\n";
    EXPECT_TRUE(backup.err.size() >= named.size() &&
                backup.err.compare(backup.err.size() - named.size(), named.size(), named) == 0)
        << backup.err;
    EXPECT_EQ(StoreBytes(), before);
}

// The new password is taken only when both entries agree. After a change, the store, the verifier
// and the sign-in must all have moved to the new password together; a store and a verifier under
// different passwords would leave the accounts unreadable.
TEST_F(Cli, PasswdReSealsEveryRecordOnlyWhenTheNewPasswordIsTypedTheSameTwice) {
    Start();
    const std::string before = StoreBytes().value();
    const std::optional<std::string> settings = Settings();
    // The repeated entry differs in its last character only, so a comparison of part of the text
    // or of the length would not notice it.
    const CliResult differs = Run({"passwd"}, {kPassword, kOtherPassword, "Quiet#Lantern43"});
    EXPECT_EQ(differs.status, 1);
    EXPECT_NE(differs.err.find("The two passwords differ. Nothing was changed."), std::string::npos)
        << differs.err;
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(Settings(), settings);

    const CliResult changed = Run({"passwd"}, {kPassword, kOtherPassword, kOtherPassword});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.err.find("Password changed and database updated."), std::string::npos);
    // The accounts must come back equal and in the same order under the new password. The old one
    // may no longer sign in, which the runs below check through the program itself.
    EXPECT_EQ(StoreUnder(kOtherPassword), kStart);
    EXPECT_NE(Settings().value_or("").find(ReferenceVerifier(ReferenceKeyText(kOtherPassword))),
              std::string::npos);
    EXPECT_EQ(Run({"list"}, {kPassword}).status, 2) << "the old password still opens";
    EXPECT_EQ(Run({"list"}, {kOtherPassword}).status, 0);
}

TEST_F(Cli, TheFirstUseRegistersThePasswordAsTheWindowsDo) {
    // No verifier, no store: the password given twice becomes the master password.
    const CliResult added = Run({"add", "alpha", "--account", "al"}, {kPassword, kPassword, "pw"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(StoreUnder(), (Accounts{{"alpha", "al", "pw"}}));
    EXPECT_NE(Settings().value_or("").find(ReferenceVerifier(ReferenceKeyText(kPassword))),
              std::string::npos);

    // No verifier and a store that plainly does not open under the password: registered only
    // when the question is answered yes; without an answer the sign-in ends, registering
    // nothing, and no later line is taken for another first password.
    fs::remove(SettingsFile());
    std::vector<ReferenceAccount> many;
    for (int i = 0; i < 20; ++i) {
        many.push_back({"name " + std::to_string(i), "account", "password " + std::to_string(i)});
    }
    WriteStore(many);
    for (const std::vector<std::string>& lines : {std::vector<std::string>{kOtherPassword},
                                                  {kOtherPassword, kOtherPassword},
                                                  {kOtherPassword, kPassword, kPassword}}) {
        SCOPED_TRACE(lines.size());
        const CliResult refused = Run({"list"}, lines);
        EXPECT_EQ(refused.status, 1) << refused.err;
        EXPECT_NE(refused.err.find("The password was not registered; nothing was done."),
                  std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.err.find("No master password was given"), std::string::npos)
            << refused.err;
        EXPECT_EQ(refused.out, "");
        EXPECT_FALSE(Settings()) << "registered without a yes";
    }
    // With --yes the second line is the confirmation it was written as.
    const CliResult agreed = Run({"list", "--yes"}, {kOtherPassword, kOtherPassword});
    EXPECT_EQ(agreed.status, 0) << agreed.err;
    EXPECT_NE(Settings().value_or("").find(ReferenceVerifier(ReferenceKeyText(kOtherPassword))),
              std::string::npos);
}

// The first use asks for the password twice, with or without a store beside it: entries that
// differ, a missing second line, an empty password or one holding a NUL register nothing and
// write nothing, with the message and status 1.
TEST_F(Cli, TheFirstUseTakesOnlyAPasswordTypedTheSameTwice) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        const char* message;
    };
    // The text with a NUL is built with its length, 4 + 1 + 6 = 11, because a string made from the
    // literal alone would end at the NUL and hold just "Blue". Both entries are the same in that
    // case and in the empty one, so the refusal cannot come from a difference between them.
    const Case cases[] = {
        {"two that differ",
         {kPassword, kOtherPassword},
         "The two passwords differ. Nothing was registered."},
        {"no second line", {kPassword}, "No master password was given; nothing was done."},
        {"an empty line", {"", ""}, "The master password cannot be empty."},
        {"a NUL",
         {std::string("Blue\0Harbor", 11), std::string("Blue\0Harbor", 11)},
         "The master password cannot hold a NUL character."},
    };
    for (const bool withStore : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withStore ? " beside a store" : " alone"));
            // Clears what the previous case left, so that a round without a store really has none.
            // Removing a file that is not there is no error.
            fs::remove(store_);
            if (withStore) {
                WriteStore(kStart);
            }
            // Kept as an optional because half of the cases have no store. There both sides hold
            // no value, which proves that a refused first use did not create one.
            const std::optional<std::string> before = StoreBytes();
            const CliResult result = Run({"list"}, c.lines);
            EXPECT_EQ(result.status, 1) << result.err;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
            EXPECT_FALSE(Settings()) << "nothing registered";
            EXPECT_EQ(StoreBytes(), before);
        }
        // After all the refusals the right password, entered twice, is still accepted, so none of
        // them left a trace. With no store the list is empty and the status is 0.
        const CliResult same = Run({"list"}, {kPassword, kPassword});
        EXPECT_EQ(same.status, 0) << same.err;
        EXPECT_EQ(same.out, withStore ? "alpha\nBeta\nMail\nMail\n" : "");
        // Without this the second round would begin with a registered password, and its runs would
        // be sign-ins instead of first uses.
        fs::remove(SettingsFile());
    }
}

// passwd refuses an empty password and one holding a NUL, and a store that does not open with
// the password in force (status 4: under it, the store cannot be read); nothing changes.
TEST_F(Cli, PasswdRefusesWhatWouldLoseTheAccounts) {
    Start();
    const std::optional<std::string> settings = Settings();
    // The length is given, 5 + 1 + 7 = 13, to carry the text past its NUL. Without it both entries
    // would be plain "Quiet", which is a password the program would accept.
    const std::string nul("Quiet\0Lantern", 13);
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        int status;
        const char* message;
    };
    // In both cases the first line is the right master password, so the run signs in and the
    // refusal concerns the new one. The two entries agree, so the message about differing
    // passwords cannot hide the one expected.
    const Case cases[] = {
        {"an empty password", {kPassword, "", ""}, 1, "The master password cannot be empty."},
        {"a NUL", {kPassword, nul, nul}, 1, "The master password cannot hold a NUL character."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = StoreBytes().value();
        const CliResult result = Run({"passwd"}, c.lines);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_EQ(Settings(), settings);
    }

    // The store of another password (a backup of before a change, copied in by hand).
    WriteStore(kStart, "an older password");
    const std::string foreign = StoreBytes().value();
    const CliResult refused = Run({"passwd"}, {kPassword, kOtherPassword, kOtherPassword});
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_NE(refused.err.find("The accounts in data.dat do not open with the current master "
                               "password. Nothing was changed."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(StoreBytes(), foreign);
    EXPECT_EQ(Settings(), settings);
}

// --- The folder lock ---

TEST_F(Cli, WhileAnotherSessionHoldsTheStoreEveryCommandEndsWithStatusThree) {
    Start();
    const std::string before = StoreBytes().value();
    // Plays the part of another running program: it lives in this test process, while the command
    // runs in a process of its own. It must stay in scope until the loop has ended.
    StoreSession windows(folder_, &MakeQtSettingsStore);
    windows.Lock();
    // The list mixes commands that only read, list and check, with ones that write. Reading is
    // refused too, with the same message and status.
    for (const std::vector<std::string>& command : std::vector<std::vector<std::string>>{
             {"list"}, {"add", "x", "--account", "y"}, {"check"}, {"passwd"}}) {
        const CliResult result = Run(command, {kPassword, "p", "p"});
        EXPECT_EQ(result.status, 3) << command[0] << ": " << result.err;
        EXPECT_EQ(result.err, std::string(kStoreBusyMessage) + "\n") << command[0];
        EXPECT_EQ(StoreBytes(), before) << command[0];
    }
}

// A copy of the program in another folder, beside a link to the real store, runs on the same
// store: it is refused while the other folder's run holds it, and the other way round.
TEST_F(Cli, TwoFoldersLinkingOneStoreAreOneStoreForTheLock) {
    Start();
    const std::string before = StoreBytes().value();
    const std::string linked = root_ / "bin";
    fs::create_directories(linked);
    fs::create_symlink(store_, linked + "/data.dat");
    for (const auto& [held, run] :
         std::vector<std::pair<std::string, std::string>>{{folder_, linked}, {linked, folder_}}) {
        // Declared inside the loop, so it is gone before the next round takes the lock from the
        // other side and before the last add. The assertion on Lock() makes sure the refusal that
        // follows is tested against a store that is really held.
        StoreSession windows(held, &MakeQtSettingsStore);
        ASSERT_TRUE(windows.Lock());
        const CliResult result = RunCli({{"--store", run, "add", "x", "--account", "y"},
                                         {{kPassword, "p"}},
                                         {},
                                         {"XDG_CONFIG_HOME=" + config_}});
        EXPECT_EQ(result.status, 3) << held << " held: " << result.err;
        EXPECT_EQ(result.err, std::string(kStoreBusyMessage) + "\n");
        EXPECT_EQ(StoreBytes(), before);
    }
    EXPECT_EQ(RunCli({{"--store", linked, "add", "x", "--account", "y"},
                      {{kPassword, "p"}},
                      {},
                      {"XDG_CONFIG_HOME=" + config_}})
                  .status,
              0);
    // The add went through the link, and StoreUnder() reads the file in the first folder. Five
    // records there show that the write followed the link; had it put a new file in the link's
    // place, this store would still have four.
    EXPECT_EQ(StoreUnder().size(), kStart.size() + 1);
}

// Another orvane-cli holding the store (waiting for its password, say) is named.
TEST_F(Cli, AnotherOrvaneCliHoldingTheStoreIsNamed) {
    Start();
    // No password is sent yet, so the program takes the lock and then waits on descriptor 3.
    // Waiting until it holds the folder is needed: a command started too early could get the lock
    // first.
    RunningProgram waiting({CliProgram(), "--store", folder_, "--password-fd", "3", "list"},
                           {"XDG_CONFIG_HOME=" + config_});
    ASSERT_TRUE(waiting.WaitUntilHolding(folder_, std::chrono::seconds(20)));
    const CliResult busy = Run({"list"});
    EXPECT_EQ(busy.status, 3);
    EXPECT_EQ(busy.err,
              "orvane-cli is already running for this store. It may be waiting for an answer "
              "in a terminal.\n");
    // The waiting run is then allowed to go on and must end with status 0, which shows that the
    // refused command did not disturb it or its lock.
    waiting.Send(kPassword);
    EXPECT_EQ(waiting.Finish(std::chrono::seconds(20)).status, 0);
}

// The windows holding the store are named: the real program, on Qt's offscreen platform, waits
// at its password dialog.
TEST_F(Cli, TheWindowsHoldingTheStoreAreNamed) {
#ifndef ORVANE_WINDOWS_PROGRAM
    GTEST_SKIP() << "built without the windows";
#else
    const std::string windows = ORVANE_WINDOWS_PROGRAM;
    Start();
    // The windows take no --store option here: they use the store that lies beside the program.
    // The executable is therefore copied into the test's folder, next to data.dat.
    const std::string program = folder_ + "/orvane";
    fs::copy_file(windows, program);
    RunningProgram open({program}, {"XDG_CONFIG_HOME=" + config_, "QT_QPA_PLATFORM=offscreen"});
    ASSERT_TRUE(open.WaitUntilHolding(folder_, std::chrono::seconds(30)));
    const CliResult busy = Run({"list"});
    EXPECT_EQ(busy.status, 3);
    EXPECT_EQ(busy.err, "Orvane is already running for this store. Its windows have it open.\n");
#endif
}

// One key per run: between this run's sign-in and its write, a run on another store (they
// share the verifier) changed the master password. The account is not sealed under the old key.
TEST_F(Cli, AWriteAfterAnotherRunChangedTheMasterPasswordIsRefused) {
    Start();
    const std::string before = StoreBytes().value();
    const std::string other = root_ / "other";
    fs::create_directories(other);
    // A second store under the same master password. Its folder is a different one, so its lock is
    // free while the first store is held, but both runs read the same settings file.
    WriteBytes(other + "/data.dat", ReferencePackStore(kStart, ReferenceKeyText(kPassword)));

    // The order of the steps is the point of the test: sign in under the old password, change the
    // verifier from outside, then supply the last input. If the change came before the sign-in,
    // the run would end on a wrong password instead.
    RunningProgram add(
        {CliProgram(), "--store", folder_, "--password-fd", "3", "add", "New", "--account", "acc"},
        {"XDG_CONFIG_HOME=" + config_});
    add.Send(kPassword);
    // Signed in, it waits for the new account's password.
    ASSERT_TRUE(add.WaitUntilReading(3, std::chrono::seconds(20)));
    // Allowed although the other run is under way, because the lock is one for each store. It
    // re-seals only the second store, and the shared verifier now belongs to kOtherPassword.
    const CliResult changed = RunCli({{"--store", other, "passwd"},
                                      {{kPassword, kOtherPassword, kOtherPassword}},
                                      {},
                                      {"XDG_CONFIG_HOME=" + config_}});
    ASSERT_EQ(changed.status, 0) << changed.err;
    add.Send("account password");
    const RunningProgram::Ending refused = add.Finish(std::chrono::seconds(20));
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err,
              "The master password was changed by another run of Orvane. Sign in again.\n");
    // The first store is still whole under the old password. A record added now, under either key,
    // would have gone into a store whose verifier had already moved on.
    EXPECT_EQ(StoreBytes(), before);
}

// --- Leftovers of killed runs ---

// check lists what killed runs left, as no damage, and removes nothing; the next command that
// holds the store removes them. Only what a run recorded as it made it is a leftover: the user's
// own files of such names, and a copy of pro.conf, stay.
TEST_F(Cli, CheckListsLeftoversAsNoDamageAndTheNextCommandRemovesThem) {
    Start();
    test::LeaveAsKilledRun(folder_, {"hey.dat", "hey.sde", ".orvane-Ab12Cd"});
    WriteBytes(folder_ + "/.orvane-Mine00", "the user's own");
    WriteBytes(SettingsFile() + ".Qw12Er", "a copy of pro.conf");
    const CliResult checked = Run({"check"});
    EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
    EXPECT_NE(
        checked.out.find("Leftovers of killed runs (the next command removes them): " + folder_ +
                         "/.orvane-Ab12Cd, " + folder_ + "/hey.dat, " + folder_ + "/hey.sde\n"),
        std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Result: all is well"), std::string::npos) << checked.out;
    EXPECT_TRUE(fs::exists(folder_ + "/hey.sde")) << "check removed a leftover";

    const CliResult listed = Run({"list"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_EQ(FileNames(folder_), (std::vector<std::string>{".orvane-Mine00", "data.dat"}));
    EXPECT_EQ(FileNames(config_ + "/tovik"),
              (std::vector<std::string>{"pro.conf", "pro.conf.Qw12Er"}));
    EXPECT_NE(Run({"check"}).out.find("Leftovers of killed runs (the next command removes them): "
                                      "none\n"),
              std::string::npos);
}

// A pipe, a folder or a device as data.dat is refused at once: no "all is well", no wait.
TEST_F(Cli, CheckRefusesAStoreThatIsNotARegularFile) {
    // Only the verifier is written, so that the password is accepted and the run gets as far as
    // the store. Each case then puts its own object in the store's place.
    Register();
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(store_.c_str(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(fs::create_directory(store_)); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", store_); }},
    };
    for (const auto& [what, make] : cases) {
        // For the link this removes the link and not the device it points to. The objects are
        // chosen for what a careless read would do: opening a pipe that has no writer waits, and
        // /dev/zero has no end.
        fs::remove_all(store_);
        make();
        const CliResult result = Run({"check"});
        EXPECT_EQ(result.status, 5) << what << ": " << result.out << result.err;
        EXPECT_EQ(result.err, store_ + " is not a regular file\n") << what;
        EXPECT_EQ(result.out.find("all is well"), std::string::npos) << what;
    }
}

// --- Backup and restore ---

TEST_F(Cli, BackupCopiesTheStoreAndRestorePutsItBackAfterTheQuestion) {
    Start();
    const std::string backup = root_ / "store.bak";
    const CliResult saved = Run({"backup", backup});
    EXPECT_EQ(saved.status, 0) << saved.err;
    // The backup is the same bytes, still sealed under the master password, so no clear text is
    // written.
    EXPECT_EQ(TryReadBytes(backup), StoreBytes());
    // Over an existing file only with a yes.
    WriteBytes(backup, "older");
    // The file now holds "older". Without a yes the command must end with status 1 and leave it as
    // it is; with --yes it is replaced by the current store.
    EXPECT_EQ(Run({"backup", backup}).status, 1);
    EXPECT_EQ(TryReadBytes(backup), "older");
    EXPECT_EQ(Run({"backup", backup, "--yes"}).status, 0);
    const std::string saidBytes = StoreBytes().value();
    EXPECT_EQ(TryReadBytes(backup), saidBytes);

    ASSERT_EQ(Run({"rm", "alpha", "--yes"}).status, 0);
    // With alpha gone the store has 3 accounts and the backup 4. These are the two numbers in the
    // question below, so restore must have read both files before it asks.
    const std::string afterRemove = StoreBytes().value();
    const CliResult unasked = Run({"restore", backup});
    EXPECT_EQ(unasked.status, 1);
    EXPECT_NE(unasked.err.find("Restore replaces the 3 accounts in the store with the 4 accounts"),
              std::string::npos)
        << unasked.err;
    EXPECT_EQ(StoreBytes(), afterRemove);
    const CliResult restored = Run({"restore", backup, "--yes"});
    EXPECT_EQ(restored.status, 0) << restored.err;
    // A backup made under the current password comes back byte for byte, so the removed account
    // returns at its old place in the file.
    EXPECT_EQ(StoreBytes(), saidBytes);

    // A file that is not a store is refused before anything is asked.
    const std::string picture = root_ / "picture.png";
    WriteBytes(picture, std::string(1000, '\x89'));
    const CliResult refused = Run({"restore", picture, "--yes"});
    // Even --yes does not let such a file through. Any status other than 0 will do here; what
    // matters is that the store keeps its bytes.
    EXPECT_NE(refused.status, 0);
    EXPECT_EQ(StoreBytes(), saidBytes);
    const CliResult missing = Run({"restore", root_ / "none.bak", "--yes"});
    // A backup that is not there counts as a file that failed, status 5, unlike the refusals
    // above, where the user's answer or the content was at fault.
    EXPECT_EQ(missing.status, 5);
    EXPECT_EQ(StoreBytes(), saidBytes);
}

// A backup made before a change of password is restored only with the password it was made
// with (the next line of --password-fd; --yes answers the question only), its accounts
// re-sealed under the current one; a wrong or missing password changes nothing. A change after
// that keeps every account readable.
TEST_F(Cli, AnOlderBackupIsRestoredWithItsPasswordAndSurvivesTheNextChange) {
    Start();
    const std::string backup = root_ / "last-month.bak";
    ASSERT_EQ(Run({"backup", backup}).status, 0);
    // From here on the backup is sealed under kPassword and the store under kOtherPassword. Each
    // restore below signs in with the second and needs a further line for the first.
    ASSERT_EQ(Run({"passwd"}, {kPassword, kOtherPassword, kOtherPassword}).status, 0);
    const std::string changed = StoreBytes().value();

    const CliResult none = Run({"restore", backup, "--yes"}, {kOtherPassword});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_NE(none.err.find("Nothing was restored."), std::string::npos) << none.err;
    EXPECT_EQ(StoreBytes(), changed);
    // This line differs from the right password in its last digit only. The status is 2, as for a
    // wrong master password, while the run above, which had no line to give, ended with 1.
    const CliResult wrong = Run({"restore", backup, "--yes"}, {kOtherPassword, "Blue-Harbor8"});
    EXPECT_EQ(wrong.status, 2) << wrong.err;
    EXPECT_NE(wrong.err.find("The accounts of the backup do not open with that password either. "
                             "Nothing was restored."),
              std::string::npos)
        << wrong.err;
    EXPECT_EQ(StoreBytes(), changed);

    const CliResult restored = Run({"restore", backup, "--yes"}, {kOtherPassword, kPassword});
    EXPECT_EQ(restored.status, 0) << restored.err;
    // All four records open under the current password, so they were re-sealed and not copied. A
    // plain copy of the backup would open under kPassword only.
    EXPECT_EQ(StoreUnder(kOtherPassword), kStart);
    EXPECT_EQ(Run({"list"}, {kOtherPassword}).out, "alpha\nBeta\nMail\nMail\n");

    const std::string third = "Third-Password9";
    // The change has to read every record under the current password, and it refuses a store that
    // it cannot read. Its success shows that the restore left none under the old key.
    ASSERT_EQ(Run({"passwd"}, {kOtherPassword, third, third}).status, 0);
    EXPECT_EQ(StoreUnder(third), kStart);
}

// --- check ---

// The store of kStart with one change to its bytes.
struct Damage {
    const char* what;
    std::function<void(std::string& store, const std::string& folder)> apply;
    int status;
    const char* reported;
};

TEST_F(Cli, CheckReportsEachKindOfDamageAndChangesNothing) {
    // A record is three slots of 256 bytes, for name, account and password, 768 in all. Both
    // arguments count from 0 while the report counts records from 1: slot(1, 1) is 1024, the
    // account of record 2, and slot(3, 2) is 2816, the password of record 4.
    const auto slot = [](int record, int field) {
        return static_cast<std::size_t>(record * 768 + field * 256);
    };
    // Long fields: under a wrong key text about one byte in seven is one no text holds.
    const std::string foreign =
        ReferenceRecord(ReferenceKeyText("another password"),
                        {std::string(100, 'n'), std::string(100, 'a'), std::string(100, 'p')});
    // The first byte of a slot is the length of its Base64 text, so writing 7 there breaks the
    // rule of groups of four. The record under another password is appended after the four good
    // ones and is reported as record 5; its 100-character fields leave almost no chance of
    // unsealing to something readable.
    const std::vector<Damage> cases = {
        {"none", [](std::string&, const std::string&) {}, 0, "Result: all is well"},
        {"trailing bytes", [](std::string& s, const std::string&) { s += std::string(100, 'A'); },
         4, "Trailing bytes: 100"},
        {"a length not a multiple of four",
         [&](std::string& s, const std::string&) { s[slot(1, 1)] = 7; }, 4,
         "Slots that are not Base64: record 2 account"},
        {"a character outside the alphabet",
         [&](std::string& s, const std::string&) { s[slot(3, 2) + 2] = '!'; }, 4,
         "Slots that are not Base64: record 4 password"},
        {"a record sealed under another password",
         [&](std::string& s, const std::string&) { s += foreign; }, 4,
         "Fields that do not unseal to text: record 5 name, record 5 account, record 5 password"},
        {"a change of master password that did not end",
         [](std::string&, const std::string& folder) { WriteBytes(folder + "/hey.key", ""); }, 4,
         "Unfinished change of master password (the next sign-in ends it): hey.key"},
    };
    for (const Damage& c : cases) {
        // Writes a fresh store for each case, so that the damage of one does not carry over into
        // the next.
        Start();
        std::string bytes = StoreBytes().value();
        c.apply(bytes, folder_);
        WriteBytes(store_, bytes);
        const std::optional<std::string> settings = Settings();
        const CliResult result = Run({"check"});
        EXPECT_EQ(result.status, c.status) << c.what << ": " << result.out << result.err;
        EXPECT_NE(result.out.find(c.reported), std::string::npos) << c.what << ": " << result.out;
        // Holds in each case, because none of the changes touches the names of records 1 and 3. It
        // also shows that check goes on to the rest of its report after finding damage.
        EXPECT_NE(result.out.find("Same-named records: \"Mail\" in records 1, 3"),
                  std::string::npos)
            << c.what << ": " << result.out;
        EXPECT_NE(result.out.find("Verifier: matches the password"), std::string::npos) << c.what;
        EXPECT_EQ(StoreBytes(), bytes) << c.what << ": check wrote the store";
        EXPECT_EQ(Settings(), settings) << c.what << ": check wrote the settings";
        // Start() rewrites the store and the settings only. Left here, this file would be reported
        // as an unfinished change of password in whatever runs next.
        fs::remove(folder_ + "/hey.key");
    }
    // The last case left the store's bytes alone and its extra file is gone, so this run sees the
    // four undamaged records.
    EXPECT_NE(Run({"check"}).out.find("Records: 4\n"), std::string::npos);
}

// Under a password other than the registered one, check says so in one line and reads
// nothing: a store in whose place lies a pipe, which a read would refuse, ends the same.
TEST_F(Cli, CheckTellsAVerifierOfAnotherPasswordAndRegistersNone) {
    Start();
    const CliResult other = Run({"check"}, {kOtherPassword});
    EXPECT_EQ(other.status, 2) << other.err;
    EXPECT_EQ(other.out, "");
    EXPECT_EQ(Count(other.err, "\n"), 1u) << other.err;
    EXPECT_NE(other.err.find("not the registered one"), std::string::npos) << other.err;
    fs::remove(store_);
    ASSERT_EQ(::mkfifo(store_.c_str(), 0600), 0);
    // A check that opened the store would end with status 5 here, as
    // CheckRefusesAStoreThatIsNotARegularFile shows. The same status and message as before prove
    // that the password is judged first.
    const CliResult pipe = Run({"check"}, {kOtherPassword});
    EXPECT_EQ(pipe.status, 2) << pipe.err;
    EXPECT_EQ(pipe.err, other.err);
    // The pipe has to go before the store is written again: opening a pipe for writing with no
    // reader at the other end would wait.
    fs::remove(store_);
    WriteStore(kStart);

    fs::remove(SettingsFile());
    // With no verifier the status is 2 again, but this time there is a report on standard output.
    // Unlike the other commands, check does not treat this as a first use and registers nothing.
    const CliResult none = Run({"check"});
    EXPECT_EQ(none.status, 2) << none.out;
    EXPECT_NE(none.out.find("Verifier: not registered"), std::string::npos) << none.out;
    EXPECT_FALSE(Settings()) << "check registered a password";
}

// --- CSV ---

TEST_F(Cli, ImportTakesTheThreeColumnLayouts) {
    // The expected accounts are in Windows-1252, as stored, while the files are in UTF-8. The
    // fields hold commas, quotes and a line break, which the CSV form carries only inside quotes.
    const struct {
        const char* file;
        Accounts expected;
    } cases[] = {
        {"own.csv",
         {{"Bank, main", "jo@example.org", "pa\"ss,word"},
          {"Caf\xE9", "caf\xE9-user", "\x80-99"},
          {"Notes", "two\r\nlines", "x"}}},
        {"keepassxc.csv",
         {{"Mail", "me@example.org", "m41l-Secret"}, {"Forum", "forum_user", "f0rum pass"}}},
        {"bitwarden.csv", {{"Shop", "shopper", "Sh0p!pass"}, {"VPN", "vpn.user", "v,p\"n"}}},
    };
    for (const auto& c : cases) {
        Start({{"kept", "k", "k"}});
        const CliResult result = Run({"import", "--csv", DataFile(c.file)});
        EXPECT_EQ(result.status, 0) << c.file << ": " << result.err;
        // The account that was there stays first and the imported ones follow in the order of the
        // file. The comparison is exact, so an extra or missing row fails it.
        Accounts expected = {{"kept", "k", "k"}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(StoreUnder(), expected) << c.file;
    }
}

TEST_F(Cli, ImportReportsTheRowsItCannotTakeAndAddsTheRest) {
    Start({{"kept", "k", "k"}});
    const std::string csv = root_ / "mixed.csv";
    WriteBytes(csv,
               "type,name,login_username,login_password,url\n"
               "login,first,u1,p1,https://a.example\n"       // row 2
               "login,second,u2,\xE2\x9C\x93secret-mark,\n"  // row 3: outside Windows-1252
               "login," +
                   std::string(190, 'n') +
                   ",u3,p3,\n"               // row 4: too long
                   "note,a note,,,\n"        // row 5: not a login
                   "login,short,row\n"       // row 6: the missing fields are empty
                   "login,x,u,p,,surplus\n"  // row 7: more fields than the header
                   "login,last,u8,p8,\n");   // row 8
    const CliResult result = Run({"import", "--csv", csv});
    EXPECT_EQ(result.status, 1) << result.err;
    for (const char* row :
         {"Row 3 (line 3)", "Row 4 (line 4)", "Row 5 (line 5)", "Row 7 (line 7)"}) {
        EXPECT_NE(result.err.find(row), std::string::npos) << row << " in " << result.err;
    }
    EXPECT_EQ(result.err.find("Row 6"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("190 characters long"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("secret-mark"), std::string::npos) << "a password in the report";
    EXPECT_NE(result.err.find("3 accounts imported; 4 left out: 1 note, 1 name too long, 1 "
                              "password outside Windows-1252, 1 row with more fields than the "
                              "header. Not kept (Orvane stores name, account and password only): "
                              "1 web address.\n"),
              std::string::npos)
        << result.err;
    const Accounts after = {
        {"kept", "k", "k"}, {"first", "u1", "p1"}, {"short", "row", ""}, {"last", "u8", "p8"}};
    EXPECT_EQ(StoreUnder(), after);

    const std::string noHeader = root_ / "bad.csv";
    WriteBytes(noHeader, "site,user,secret\na,b,c\n");
    EXPECT_EQ(Run({"import", "--csv", noHeader}).status, 1);
    WriteBytes(noHeader, "name,account,password\n\"open,b,c\n");
    EXPECT_EQ(Run({"import", "--csv", noHeader}).status, 1);
    EXPECT_EQ(StoreUnder(), after);
}

// No export or backup writes over what the store owns: the store by any of its names (a link, a
// hard link, a path through "."), its temporary and lock files, the settings file. Each is
// refused with status 1, naming the file, before any password is asked; the store and the
// settings stay byte for byte.
TEST_F(Cli, NoExportOrBackupWritesOverWhatTheStoreOwns) {
    Start();
    const std::string before = StoreBytes().value();
    const std::string settings = Settings().value();
    const std::string link = root_ / "link.dat";
    const std::string hardLink = root_ / "hard.dat";
    fs::create_symlink(store_, link);
    fs::create_hard_link(store_, hardLink);
    const std::string relative = "./" + fs::relative(store_).string();
    const std::string store = "is the store itself: choose another file.";
    const std::string beside = "is a file the store keeps beside it: choose another file.";
    const std::string verifier =
        "is the settings file that holds the master password's check: choose another file.";
    const struct {
        std::string target;
        std::string message;
    } cases[] = {
        {store_, "data.dat " + store},
        {folder_ + "/./data.dat", "data.dat " + store},
        {relative, "data.dat " + store},
        {link, "link.dat " + store},
        {hardLink, "hard.dat " + store},
        {folder_ + "/hey.dat", "hey.dat " + beside},
        {folder_ + "/hey.sde", "hey.sde " + beside},
        {folder_ + "/hey.key", "hey.key " + beside},
        {SettingsFile(), "pro.conf " + verifier},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        for (const std::vector<std::string>& command :
             {std::vector<std::string>{"export", "--csv", c.target, "--force"},
              std::vector<std::string>{"export", "--kdbx", c.target, "--force"}}) {
            const CliResult refused = Run(command, {});
            EXPECT_EQ(refused.status, 1) << command[1];
            EXPECT_EQ(refused.err, c.message + " Nothing was exported.\n") << command[1];
        }
        if (c.message.rfind("data.dat", 0) != 0 && c.target != hardLink && c.target != link) {
            const CliResult backup = Run({"--yes", "backup", c.target});
            EXPECT_EQ(backup.status, 1);
            EXPECT_EQ(backup.err, c.message + " Nothing was backed up.\n");
        }
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_EQ(Settings(), settings);
    }
    EXPECT_EQ(test::FileNames(folder_), std::vector<std::string>{"data.dat"});
    EXPECT_EQ(fs::read_symlink(link), store_);
    EXPECT_EQ(StoreUnder(), kStart);
}

// Ctrl+\ (SIGQUIT) during an export over an existing file, here while the KeePass database's
// key is derived with the file already open: the run ends as SIGQUIT ends it, the old file is
// as it was and no other file is left, in the target's folder or beside the store.
TEST_F(Cli, QuitDuringAnExportLeavesNothing) {
    Start();
    const std::string out = root_ / "out";
    fs::create_directories(out);
    const std::string target = out + "/db.kdbx";
    WriteBytes(target, "the user's old file");
    RunningProgram exporting({CliProgram(), "--store", folder_, "--password-fd", "3", "export",
                              "--kdbx", target, "--force", "--kdf-iterations", "1000"},
                             {"XDG_CONFIG_HOME=" + config_});
    exporting.Send(kPassword);
    exporting.Send("database password");
    exporting.Send("database password");
    // The export's file is open (with no name, "#INODE (deleted)" in its folder) once the
    // process holds a descriptor of a file in out/ that is not the old one.
    const auto writing = [&] {
        const std::string fds = "/proc/" + std::to_string(exporting.Pid()) + "/fd";
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(fds, error)) {
            const std::string file = fs::read_symlink(entry.path(), error).string();
            if (!error && file.rfind(out + "/", 0) == 0 && file != target) {
                return true;
            }
        }
        return false;
    };
    bool seen = false;
    for (int i = 0; i < 2000 && !(seen = writing()); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(seen) << "the export's file never opened";
    ASSERT_EQ(::kill(exporting.Pid(), SIGQUIT), 0);
    const RunningProgram::Ending ending = exporting.Finish(std::chrono::seconds(20));
    EXPECT_EQ(ending.status, 128 + SIGQUIT) << ending.err;
    EXPECT_EQ(ReadBytes(target), "the user's old file");
    EXPECT_EQ(FileNames(out), std::vector<std::string>{"db.kdbx"});
    // Beside the store only its lock file stays (no secret in it); the next run takes it over
    // and lets it go.
    EXPECT_EQ(FileNames(folder_), (std::vector<std::string>{".orvane.lock", "data.dat"}));
    EXPECT_EQ(Run({"list"}).status, 0);
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{"data.dat"});
    EXPECT_EQ(StoreUnder(), kStart);
}

TEST_F(Cli, ExportThenImportGivesTheSameAccounts) {
    // Starts from kStart for its two records of one name, then adds what a CSV writer easily
    // loses: quotes, commas, spaces at the ends, a line break, an empty name, and bytes that
    // change their form between Windows-1252 and UTF-8.
    Accounts tricky = kStart;
    tricky.push_back({"quote \" comma , end", " lead and trail ", "line\r\nbreak"});
    tricky.push_back({"", "no name", "\x80\xE9\xFF"});
    Start(tricky);
    const std::string csv = root_ / "out.csv";
    const CliResult exported = Run({"export", "--csv", csv});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_EQ(exported.out, "") << "nothing on standard output";
    EXPECT_NE(exported.err.find("in clear text"), std::string::npos) << exported.err;
    struct stat info {};
    ASSERT_EQ(stat(csv.c_str(), &info), 0);
    // The mask keeps the permission bits. The file holds passwords in clear text, so only its
    // owner may read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    // Never over a file unless told.
    const std::string written = ReadBytes(csv);
    const CliResult again = Run({"export", "--csv", csv});
    EXPECT_EQ(again.status, 1) << "input that cannot be used, as backup's refusal";
    EXPECT_EQ(ReadBytes(csv), written);
    EXPECT_EQ(Run({"export", "--csv", csv, "--force"}).status, 0);
    // With --force the file is written again, and the same store must give the same bytes.
    EXPECT_EQ(ReadBytes(csv), written);

    // Into an empty store of another folder, under the same password.
    fs::remove(store_);
    // Only the store was removed and the verifier is still there, so this is an ordinary sign-in
    // with one password line. The import has to create the store itself.
    const CliResult imported = Run({"import", "--csv", csv});
    EXPECT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(StoreUnder(), tricky);
}

// One hand-written export of each layout taken: a short row (the missing fields are empty), a
// row that is no login (a note, a card, an identity, or neither user name nor password), a name
// that is not ASCII, a row without a password.
TEST_F(Cli, ImportTakesTheExportOfEveryLayoutByItsHeader) {
    const struct {
        const char* file;
        Accounts expected;
        std::vector<std::string> leftOut;  // "Row N (line L)"
        const char* summary;
    } cases[] = {
        {"chrome.csv",
         {{"mail.example.org", "jo@example.org", "Ch-mail-1"},
          {"Caf\xE9 M\xE9lie", "jo", "Caf3-pass"},
          {"forum.example.net", "forum_jo", ""},
          {"shop.example.com", "shopper", "Sh0p"}},
         {"Row 6 (line 6)"},
         "4 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 4 web addresses, 1 note."},
        {"chrome-reordered.csv",
         {{"Case and order", "CaseUser", "Up-Per"}},
         {},
         "1 account imported. Not kept (Orvane stores name, account and password only): 1 web "
         "address."},
        {"firefox.csv",
         {{"www.fox.example.org", "fox", "F1refox!"},
          {"shop.example.de", "j\xFCrgen", "B00k"},
          {"short.example.com", "only-user", ""}},
         {"Row 5 (line 5)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 3 web addresses."},
        {"safari.csv",
         {{"example.com (jo)", "jo", "S4fari-1"},
          {"\xDC"
           "bersicht",
           "\xFC"
           "ber",
           "\xDC-pass"},
          {"short.example", "shortuser", ""}},
         {"Row 5 (line 5)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 3 web addresses, 1 note."},
        {"bitwarden.csv",
         {{"Bank", "jo", "B4nk!"},
          {"\xC4rzte-Portal", "dr.jo", "\xC4-pw"},
          {"Short", "shorty", ""},
          {"No password", "np-user", ""}},
         {"Row 3 (line 3) left out: a note", "Row 4 (line 4) left out: a card",
          "Row 5 (line 5) left out: an identity"},
         "4 accounts imported; 3 left out: 1 note, 1 card, 1 identity. Not kept (Orvane stores "
         "name, account and password only): 3 web addresses."},
        {"lastpass.csv",
         {{"LastPass Site", "lpuser", "L4st!"},
          {"Na\xEFve Caf\xE9", "na\xEFve", "N-pw"},
          {"short.example.org", "shortuser", ""}},
         {"Row 3 (line 3) left out: a note", "Row 4 (line 5) left out: a note"},
         "3 accounts imported; 2 left out: 2 notes. Not kept (Orvane stores name, account and "
         "password only): 3 web addresses, 1 folder."},
        {"1password4.csv",
         {{"Router", "admin", "R0uter"},
          {"Cr\xE9"
           "dit Agricole",
           "client42", "C4-pw"},
          {"Wi-Fi", "", "W1fi-key"},
          {"Short", "shortuser", ""}},
         {"Row 4 (line 4) left out: a note"},
         "4 accounts imported; 1 left out: 1 note. Not kept (Orvane stores name, account and "
         "password only): 2 web addresses."},
        {"1password8.csv",
         {{"GitHub", "octo", "G1t!"}, {"Caf\xE9 de Flore", "", "Fl0re"}, {"Short", "shorty", ""}},
         {"Row 4 (line 4)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 3 web addresses."},
        {"1password-windows.csv",
         {{"Mail", "mailer", "M4il"},
          {"Wiki", "", "Wik1"},
          {"\xC9mile's bank", "emile", "E-pw"},
          {"Short", "shortuser", ""}},
         {"Row 3 (line 3) left out: a card", "Row 4 (line 4) left out: an identity"},
         "4 accounts imported; 2 left out: 1 card, 1 identity. Not kept (Orvane stores name, "
         "account and password only): 2 web addresses."},
        {"keepass1.csv",
         {{"Webmail", "kp1user", "K3ep!"},
          {"Z\xFCrich Bank", "zuser", "Z-pw"},
          {"Short", "shortuser", ""}},
         {"Row 4 (line 4)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 2 web addresses, 1 note."},
        {"keepassxc.csv",
         {{"Server", "root", "S3rver!"},
          {"Se\xF1or", "se\xF1or", "Se-pw"},
          {"Short", "shortuser", ""}},
         {"Row 3 (line 3)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 1 web address."},
        {"dashlane.csv",
         {{"Dash Mail", "dash@example.com", "D4sh!"},
          {"Wi-Fi \x8Cuvre", "", "\x8C-key"},
          {"Short", "shortuser", ""}},
         {"Row 4 (line 4)"},
         "3 accounts imported; 1 left out: 1 entry without user name or password. Not kept (Orvane "
         "stores name, account and password only): 1 web address."},
        {"nordpass.csv",
         {{"Nord Mail", "nord", "N0rd!"},
          {"\xC5lesund office", "alesund", "\xC5-pw"},
          {"Short", "shortuser", ""}},
         {"Row 3 (line 3) left out: a card",
          "Row 4 (line 4) left out: an item of another kind (\"folder\")"},
         "3 accounts imported; 2 left out: 1 card, 1 item of another kind. Not kept (Orvane stores "
         "name, account and password only): 3 web addresses, 1 folder."},
        // This program's own: taken whole, empty fields and all.
        {"orvane.csv",
         {{"Plain", "me", "pw"},
          {"\xDCn\xEF"
           "code",
           "", ""},
          {"", "", ""},
          {"Short", "", ""}},
         {},
         "4 accounts imported."},
    };
    for (const auto& c : cases) {
        Start({{"kept", "k", "k"}});
        const CliResult result = Run({"import", "--csv", CsvFile(c.file)});
        EXPECT_EQ(result.status, c.leftOut.empty() ? 0 : 1) << c.file << ": " << result.err;
        Accounts expected = {{"kept", "k", "k"}};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(StoreUnder(), expected) << c.file;
        for (const std::string& row : c.leftOut) {
            EXPECT_NE(result.err.find(row), std::string::npos) << c.file << ": " << result.err;
        }
        EXPECT_EQ(Count(result.err, ") left out: "), c.leftOut.size()) << c.file << result.err;
        EXPECT_NE(result.err.find(std::string(c.summary) + "\n"), std::string::npos)
            << c.file << ": " << result.err;
        EXPECT_EQ(result.err.find("Windows-1252"), std::string::npos) << c.file << result.err;
    }
}

TEST_F(Cli, AFileThatIsNotUtf8IsReadAsWindows1252AndSaysSo) {
    // As a Windows spreadsheet program saves it: every byte one character.
    const std::string csv = root_ / "excel.csv";
    // The byte 0xE9 begins a sequence of three bytes in UTF-8, and here a comma or a line break
    // follows where the next byte of the sequence should be. The file therefore cannot be UTF-8.
    WriteBytes(csv, "name,url,username,password\r\nCaf\xE9,https://x.example,Jos\xE9,p\x80ss\r\n");
    Start({});
    CliResult result = Run({"import", "--csv", csv});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("not UTF-8: it was read as Windows-1252"), std::string::npos)
        << result.err;
    EXPECT_EQ(StoreUnder(), (Accounts{{"Caf\xE9", "Jos\xE9", "p\x80ss"}}));

    // UTF-8 first, then a byte that cannot be: the whole file is read again as Windows-1252.
    WriteBytes(csv, "name,url,username,password\nCaf\xC3\xA9,,a,b\nx\xFF,,c,d\n");
    Start({});
    result = Run({"import", "--csv", csv});
    EXPECT_EQ(result.status, 0) << result.err;
    // The byte 0xFF occurs in no UTF-8 text. It stands in the last row, yet the name before it
    // changes as well: 0xC3 0xA9, one "é" in UTF-8, is now stored as two characters. One file is
    // read in one character set, not row by row.
    EXPECT_EQ(StoreUnder(), (Accounts{{"Caf\xC3\xA9", "a", "b"}, {"x\xFF", "c", "d"}}));
    // From a pipe it cannot be read again: refused whole, before any password is asked.
    const std::string command = "cat '" + csv + "' | '" + CliProgram() + "' --store '" + folder_ +
                                "' import --csv /dev/stdin 2>&1";
    Start({});
    FILE* const pipe = ::popen(("XDG_CONFIG_HOME='" + config_ + "' " + command).c_str(), "r");
    std::string said;
    char bytes[4096];
    // Reads to the end before the pipe is closed, so that the program is not stopped while it
    // still has something to say. Standard error is part of this stream, since the command joins
    // the two.
    for (std::size_t got; (got = std::fread(bytes, 1, sizeof bytes, pipe)) > 0;) {
        said.append(bytes, got);
    }
    EXPECT_EQ(WEXITSTATUS(::pclose(pipe)), 1) << said;
    EXPECT_NE(said.find("not UTF-8 from line 3 on"), std::string::npos) << said;
    EXPECT_EQ(StoreUnder(), Accounts{});
}

TEST_F(Cli, AFileThatIsNotCsvOfALayoutIsRefusedWholeWithoutAskingAnything) {
    Start({{"kept", "k", "k"}});
    const std::string file = root_ / "not.csv";
    // The start of a PNG file, a JSON text, a CSV whose header fits no layout, and an empty file.
    // The first is built with its length of 16 because it holds NUL bytes, at which the literal
    // alone would end.
    for (const std::string& bytes :
         {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
          std::string("{\"items\": [{\"name\": \"a\", \"pw\": \"b\"}]}\n"),
          std::string("site,user,secret\na,b,c\n"), std::string()}) {
        WriteBytes(file, bytes);
        // No password line is given, so a run that asked for one could not go on. The message is
        // searched without its first letter, because it may begin a sentence or stand inside one.
        const CliResult result = Run({"import", "--csv", file}, {});
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("othing was imported."), std::string::npos) << result.err;
        EXPECT_EQ(StoreUnder(), (Accounts{{"kept", "k", "k"}}));
    }
}

// Every byte value, fields of 189 bytes and same-named records through each export format and
// back into an empty store.
TEST_F(Cli, EveryExportFormatImportsBackByteForByte) {
    Accounts accounts;
    // Four records take 64 byte values each and so cover all 256. With first at 64, the name holds
    // the bytes 64 to 95 and the account 96 to 127. NUL, the control characters and the bytes that
    // Windows-1252 leaves unassigned all have to survive the way through UTF-8.
    for (int first = 0; first < 256; first += 64) {
        std::string bytes;
        for (int b = first; b < first + 64; ++b) {
            bytes += static_cast<char>(b);
        }
        accounts.push_back({bytes.substr(0, 32), bytes.substr(32), "pw"});
    }
    // Fields at the limit that grow in the file: each 0xE9 becomes two bytes in UTF-8 and each
    // quote is doubled, 378 bytes for 189. The limit must be applied to the characters stored and
    // not to the bytes of the CSV.
    accounts.push_back({std::string(189, '\xE9'), std::string(189, ','), std::string(189, '"')});
    accounts.push_back({"Twin", "first", "one"});
    accounts.push_back({"Twin", "", "two"});
    // Any account added here needs a user name or a password. Entries with neither are left out on
    // import from layouts such as chrome's and keepassxc's, and the accounts would then not come
    // back equal.
    accounts.push_back({" spaced ", "line\r\nbreak", ""});
    for (const char* format : {"orvane", "keepassxc", "bitwarden", "chrome"}) {
        Start(accounts);
        const std::string csv = root_ / (std::string(format) + ".csv");
        const CliResult exported = Run({"export", "--csv", csv, "--format", format});
        ASSERT_EQ(exported.status, 0) << format << ": " << exported.err;
        // Empties the store, so that what is compared below came from the file alone.
        Start({});
        const CliResult imported = Run({"import", "--csv", csv});
        EXPECT_EQ(imported.status, 0) << format << ": " << imported.err;
        EXPECT_EQ(StoreUnder(), accounts) << format;
    }
    // An export of LastPass can be imported, but it is not a format that export writes, and asking
    // for it is an error.
    EXPECT_EQ(Run({"export", "--csv", root_ / "x.csv", "--format", "lastpass"}).status, 1);
}

// What each manager's CSV importer looks for, read by Python's csv module: the named columns of
// every row, in UTF-8, a row a line, fields in hexadecimal.
std::string PythonColumns(const std::string& file, const std::vector<std::string>& columns) {
    std::string command =
        "python3 -c 'import csv,sys\n"
        "rows = csv.DictReader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\"))\n"
        "keys = {k.lower(): k for k in rows.fieldnames}\n"
        "for row in rows:\n"
        "    print(\" \".join(row[keys[c]].encode(\"utf-8\").hex() for c in sys.argv[2:]))' '" +
        file + "'";
    for (const std::string& column : columns) {
        command += " " + column;
    }
    FILE* const pipe = ::popen(command.c_str(), "r");
    std::string rows;
    char bytes[4096];
    for (std::size_t got; (got = std::fread(bytes, 1, sizeof bytes, pipe)) > 0;) {
        rows.append(bytes, got);
    }
    ::pclose(pipe);
    return rows;
}

// Lower-case digits, as Python's hex() gives them, so that both sides compare as text. The cast
// matters where char is signed: 0xE9 would be negative there and would index outside the digits,
// and with it the result is "e9".
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

TEST_F(Cli, EachExportFormatHasTheColumnsItsManagersImporterLooksFor) {
    Start({{"Caf\xE9, \"quoted\"", "line\r\nbreak", "p,w"}, {"plain", "me", "pw"}});
    // The columns each importer reads, in lower case, and what they hold for each account.
    const struct {
        const char* format;
        std::vector<std::string> columns;
        std::vector<std::string> first;
        std::vector<std::string> second;
    } cases[] = {
        {"orvane",
         {"name", "account", "password"},
         {"Caf\xC3\xA9, \"quoted\"", "line\r\nbreak", "p,w"},
         {"plain", "me", "pw"}},
        {"keepassxc",
         {"title", "username", "password"},
         {"Caf\xC3\xA9, \"quoted\"", "line\r\nbreak", "p,w"},
         {"plain", "me", "pw"}},
        {"bitwarden",
         {"type", "name", "login_username", "login_password"},
         {"login", "Caf\xC3\xA9, \"quoted\"", "line\r\nbreak", "p,w"},
         {"login", "plain", "me", "pw"}},
        {"chrome",
         {"name", "url", "username", "password"},
         {"Caf\xC3\xA9, \"quoted\"", "", "line\r\nbreak", "p,w"},
         {"plain", "", "me", "pw"}},
    };
    for (const auto& c : cases) {
        const std::string csv = root_ / (std::string(c.format) + ".csv");
        const CliResult exported = Run({"export", "--csv", csv, "--format", c.format});
        ASSERT_EQ(exported.status, 0) << c.format << ": " << exported.err;
        std::string expected;
        // Builds the lines as the Python script prints them: fields in hexadecimal, a space
        // between them and a line end after the last. An empty field, such as chrome's url, gives
        // nothing between two spaces, so it is checked as well.
        for (const auto* row : {&c.first, &c.second}) {
            for (std::size_t i = 0; i < row->size(); ++i) {
                expected += Hex((*row)[i]) + (i + 1 < row->size() ? " " : "\n");
            }
        }
        EXPECT_EQ(PythonColumns(csv, c.columns), expected) << c.format << ": " << ReadBytes(csv);
    }
    // Bitwarden's own header, whole: its importer reads by these names.
    EXPECT_EQ(ReadBytes(root_ / "bitwarden.csv").substr(0, 100),
              "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
              "login_password,login_totp\r\n");
}

TEST_F(Cli, UsageErrorsEndWithStatusOne) {
    Start();
    // One command line of each kind: an unknown command, an argument too many, a missing name, an
    // option of another command, an index that is no number, and a missing file option. The right
    // password is at hand in every run, so the status comes from the command line.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"frobnicate"},
                                               {"list", "extra"},
                                               {"show"},
                                               {"list", "--reveal"},
                                               {"show", "alpha", "--index", "zero"},
                                               {"export"}}) {
        const CliResult result = Run(args);
        EXPECT_EQ(result.status, 1) << args[0] << ": " << result.err;
        EXPECT_EQ(result.out, "");
    }
    // Help is asked for with no password line, so it must come before any sign-in.
    const CliResult help = Run({"import", "--help"}, {});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("name,account,password"), std::string::npos) << help.out;
}

// A display that nobody serves: Qt would abort; copy ends as a failed file does.
TEST_F(Cli, CopyOnADisplayNobodyServesEndsWithStatusFive) {
    Start();
    const CliResult copy = RunCli(
        {{"--store", folder_, "copy", "alpha"},
         std::vector<std::string>{kPassword},
         {},
         // No runtime folder, and a session that makes the toolkit try Wayland first: its
         // library's own complaint must not reach the terminal either.
         {"XDG_CONFIG_HOME=" + config_, "DISPLAY=:79",
          "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "XDG_RUNTIME_DIR=", "XDG_SESSION_TYPE=wayland"}});
    EXPECT_EQ(copy.status, 5) << copy.err;
    EXPECT_EQ(copy.err.rfind("orvane-cli: copy could not open the display :79.", 0), 0u)
        << "the program's own message comes first: " << copy.err;
    EXPECT_EQ(copy.out, "");
}

// --- Terminal habits ---

// A second account of a name that exists is made only when the user agrees: asked, and with no
// one to answer (no terminal, no --yes) nothing is added; --yes answers it.
TEST_F(Cli, AddingANameThatExistsAsksFirst) {
    Start({{"Mail", "me@example.org", "m41l"}});
    const CliResult refused = Run({"add", "Mail", "--account", "x"}, {kPassword, "pw"});
    EXPECT_EQ(refused.status, 1) << refused.err;
    EXPECT_NE(refused.err.find("An account named Mail exists. Add another one? No terminal to "
                               "answer on: give --yes to go on."),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(StoreUnder(), (Accounts{{"Mail", "me@example.org", "m41l"}}));

    const CliResult agreed = Run({"--yes", "add", "Mail", "--account", "x"}, {kPassword, "pw"});
    EXPECT_EQ(agreed.status, 0) << agreed.err;
    EXPECT_NE(agreed.err.find("An account named Mail exists. Add another one? yes (--yes)"),
              std::string::npos)
        << agreed.err;
    EXPECT_EQ(StoreUnder(), (Accounts{{"Mail", "me@example.org", "m41l"}, {"Mail", "x", "pw"}}));
}

// An option the program does not know is named as it was typed, dashes included.
TEST_F(Cli, AnUnknownOptionIsQuotedAsTyped) {
    Start();
    for (const std::string& typed : {std::string("--jsn"), std::string("--jsn=1")}) {
        const CliResult result = Run({"list", typed});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err.rfind("Unknown option \"--jsn\".\n", 0), 0u) << result.err;
    }
}

// --format takes its names in any letter case: the same file as the name in lower case.
TEST_F(Cli, FormatNamesIgnoreLetterCase) {
    Start();
    const CliResult lower = Run({"export", "--csv", "-", "--format", "keepassxc"});
    ASSERT_EQ(lower.status, 0) << lower.err;
    for (const char* name : {"KeePassXC", "KEEPASSXC"}) {
        const CliResult other = Run({"export", "--csv", "-", "--format", name});
        EXPECT_EQ(other.status, 0) << other.err;
        EXPECT_EQ(other.out, lower.out) << name;
    }
}

// Lines fed to open by a script: it ends with the status of its last command, as a shell does.
TEST_F(Cli, AScriptFedToOpenEndsWithItsLastStatus) {
    Start();
    const struct {
        const char* script;
        int status;
    } cases[] = {
        {"list\nbogus\n", 1},
        {"bogus\nlist\n", 0},
        {"list\nshow Nobody\nquit\n", 1},
        {"show Nobody\nlist\nexit\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const CliResult result = Run({"open"}, {kPassword}, c.script);
        EXPECT_EQ(result.status, c.status) << result.err;
    }
}

// A --store that names no folder (one that is not there, a file) is refused with its name, and
// nothing is asked.
TEST_F(Cli, AStoreFolderThatIsNotThereIsNamed) {
    Start();
    for (const std::string& folder : {root_ / "missing", store_}) {
        SCOPED_TRACE(folder);
        const CliResult result = RunCli(
            {{"--store", folder, "list"}, {{kPassword}}, {}, {"XDG_CONFIG_HOME=" + config_}});
        EXPECT_EQ(result.status, 5);
        EXPECT_EQ(result.err, folder + ": Invalid filename\n");
    }
}

// At open's prompt the hints name the prompt's own help, not the program's command line.
TEST_F(Cli, HintsAtThePromptNameItsOwnHelp) {
    Start();
    const CliResult result = Run({"open"}, {kPassword}, "help\nbogus\nhelp bogus\nlist --jsn\n");
    EXPECT_NE(result.out.find("'help COMMAND' (or 'COMMAND --help') tells more of one command."),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("Unknown command \"bogus\". 'help' lists the commands."),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("Unknown option \"--jsn\".\n'help' lists the commands."),
              std::string::npos)
        << result.err;
    EXPECT_EQ((result.out + result.err).find("'orvane-cli"), std::string::npos)
        << result.out << result.err;
}

// --- JSON ---

// One object a record: its index among the records of its name (file order, as --index takes
// it), its name and account, the password only when revealed. Parsed, not compared as text.
QJsonArray ParsedArray(const CliResult& result) {
    QJsonParseError error{};
    const QJsonDocument json =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.out), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << result.out;
    EXPECT_TRUE(json.isArray()) << result.out;
    return json.array();
}

// The objects of an array as (index, name, account[, password]), UTF-8.
std::vector<std::vector<std::string>> Rows(const QJsonArray& array) {
    std::vector<std::vector<std::string>> rows;
    for (const QJsonValue& value : array) {
        const QJsonObject object = value.toObject();
        std::vector<std::string> row{std::to_string(object.value("index").toInt(-1)),
                                     object.value("name").toString().toStdString(),
                                     object.value("account").toString().toStdString()};
        if (object.contains("password")) {
            row.push_back(object.value("password").toString().toStdString());
        }
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Cli, ListAndShowGiveJsonObjectsThatLeadToIndex) {
    Start();
    const CliResult list = Run({"list", "--json"});
    EXPECT_EQ(list.status, 0) << list.err;
    using Rows_ = std::vector<std::vector<std::string>>;
    // The rows come in the order of the list, but the index starts again at 1 for each name. Only
    // the second "Mail" has 2.
    EXPECT_EQ(Rows(ParsedArray(list)), (Rows_{{"1", "alpha", "al"},
                                              {"1", "Beta", "b\xC3\xA9ta"},
                                              {"1", "Mail", "me@example.org"},
                                              {"2", "Mail", "other@example.org"}}));
    EXPECT_EQ(list.out.find("m41l"), std::string::npos) << "no password in the list";

    const CliResult both = Run({"show", "Mail", "--json"});
    EXPECT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(Rows(ParsedArray(both)),
              (Rows_{{"1", "Mail", "me@example.org"}, {"2", "Mail", "other@example.org"}}));
    // From the list to one record: the second "Mail" by the index the list gave.
    const CliResult second = Run({"show", "Mail", "--index", "2", "--json", "--reveal"});
    EXPECT_EQ(second.status, 0) << second.err;
    // The record keeps the index 2 although it is the only one shown. Numbering the result anew
    // would give a script an index that leads to the other record.
    EXPECT_EQ(Rows(ParsedArray(second)), (Rows_{{"2", "Mail", "other@example.org", "second"}}));
}

// --- Help ---

// Each exit status with its meaning, words separated by single spaces: from --help, the
// manual page's EXIT STATUS section and the README's table.
std::map<int, std::string> StatusesOfHelp(const std::string& help) {
    std::map<int, std::string> statuses;
    const std::size_t from = help.find("Exit status:\n");
    std::istringstream lines(help.substr(from + 13));
    std::string line;
    int current = -1;
    while (std::getline(lines, line) && line.rfind("  ", 0) == 0) {
        if (line.size() > 4 && line[2] >= '0' && line[2] <= '9' && line[3] == ' ') {
            current = line[2] - '0';
            statuses[current] = line.substr(5);
        } else if (current >= 0) {
            statuses[current] += " " + line.substr(line.find_first_not_of(' '));
        }
    }
    return statuses;
}

// Cuts out the section up to the next .SH, searching from one character further so as not to find
// its own heading. A ".B 3" line starts status 3, other lines that begin with a dot are formatting
// requests and are skipped, and the rest is joined with single spaces.
std::map<int, std::string> StatusesOfManual(const std::string& page) {
    const std::size_t from = page.find(".SH EXIT STATUS\n");
    const std::string section = page.substr(from, page.find(".SH ", from + 1) - from);
    std::map<int, std::string> statuses;
    std::istringstream lines(section);
    std::string line;
    int current = -1;
    while (std::getline(lines, line)) {
        if (line.rfind(".B ", 0) == 0) {
            current = std::stoi(line.substr(3));
        } else if (current >= 0 && line.rfind(".", 0) != 0) {
            std::string& text = statuses[current];
            text += (text.empty() ? "" : " ") + line;
        }
    }
    // Removes the marks that only roff needs, so that the text compares equal to the help. The
    // font changes go whole, three characters each, while of "\-" only the backslash goes:
    // "\fB\-\-index\fR" becomes "--index".
    for (auto& [status, text] : statuses) {
        for (const char* roff : {"\\fB", "\\fR", "\\fI"}) {
            for (std::size_t at = text.find(roff); at != std::string::npos; at = text.find(roff)) {
                text.erase(at, 3);
            }
        }
        for (std::size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-")) {
            text.erase(at, 1);
        }
    }
    return statuses;
}

// The first two lines read are the table's heading and the rule below it; rows follow until a line
// does not begin with a bar. From "| 3 | some `text` |" it takes 3 as the status and "some text"
// as the meaning, without the last bar and the backquotes.
std::map<int, std::string> StatusesOfReadme(const std::string& readme) {
    std::map<int, std::string> statuses;
    std::istringstream lines(readme.substr(readme.find("| Exit status | Meaning |")));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0) {
        std::string text = line.substr(line.find('|', 2) + 2);
        text.erase(text.rfind(" |"));
        text.erase(std::remove(text.begin(), text.end(), '`'), text.end());
        statuses[std::stoi(line.substr(2))] = text;
    }
    return statuses;
}

TEST_F(Cli, HelpManualAndReadmeAgreeOnEveryExitStatus) {
    const std::map<int, std::string> help =
        StatusesOfHelp(RunCli({{"--help"}, std::nullopt, {}, {}}).out);
    // Six statuses, 0 to 5. Checking the number first keeps the comparisons from passing on empty
    // maps, should the heading or the form of the lines change.
    EXPECT_EQ(help.size(), 6u);
    EXPECT_EQ(StatusesOfManual(ReadBytes(std::string(ORVANE_SOURCE_DIR) + "/docs/orvane-cli.1")),
              help);
    EXPECT_EQ(StatusesOfReadme(ReadBytes(std::string(ORVANE_SOURCE_DIR) + "/README.md")), help);
    for (const char* command : {"list", "check", "export"}) {
        EXPECT_EQ(StatusesOfHelp(RunCli({{"help", command}, std::nullopt, {}, {}}).out), help)
            << command;
    }
}

TEST_F(Cli, HelpVersionAndUsageLines) {
    const CliResult general = RunCli({{"help"}, std::nullopt, {}, {}});
    EXPECT_EQ(general.status, 0) << general.err;
    EXPECT_EQ(general.out, RunCli({{"--help"}, std::nullopt, {}, {}}).out);
    const CliResult one = RunCli({{"help", "export"}, std::nullopt, {}, {}});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out, RunCli({{"export", "--help"}, std::nullopt, {}, {}}).out);
    EXPECT_EQ(one.out.rfind("Usage: orvane-cli [options] export (--csv FILE | --kdbx FILE)", 0), 0u)
        << one.out;
    EXPECT_EQ(RunCli({{"help", "frobnicate"}, std::nullopt, {}, {}}).status, 1);

    // No passwords are handed over, so the missing option has to be noticed before any sign-in,
    // and the message has to say which option is needed.
    const CliResult missing = RunCli({{"import"}, std::nullopt, {}, {}});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("--csv FILE"), std::string::npos) << missing.err;

    const CliResult version = RunCli({{"--version"}, std::nullopt, {}, {}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("orvane-cli ", 0), 0u) << version.out;

    // Every line of every help fits a terminal of 80 columns.
    std::vector<std::string> helps = {general.out};
    for (const char* command : {"list", "show", "copy", "add", "edit", "rm", "passwd", "backup",
                                "restore", "check", "export", "import"}) {
        helps.push_back(RunCli({{"help", command}, std::nullopt, {}, {}}).out);
    }
    for (const std::string& help : helps) {
        std::size_t start = 0;
        for (std::size_t end = help.find('\n'); end != std::string::npos;
             start = end + 1, end = help.find('\n', start)) {
            // Turned into a QString so that characters are counted and not bytes: an "é" is two
            // bytes in UTF-8 but takes one column. Just 80 characters are still allowed.
            const QString line = QString::fromUtf8(help.substr(start, end - start));
            EXPECT_LE(line.size(), 80) << line.toStdString();
        }
    }
}

}  // namespace
}  // namespace orvane::test
