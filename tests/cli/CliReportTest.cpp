// SPDX-License-Identifier: GPL-3.0-or-later
// report, as scripts run it, on stores the oracle writes: reused, weak, empty and breached
// passwords, the bits the strength library gives for each fixed password (asked here of the
// library itself), a breach list the test writes with Botan's SHA-1; and the strength line of a
// new master password at the first registration and at passwd.
#include <gtest/gtest.h>
#include <zxcvbn.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;

constexpr const char* kPassword = "Blue-Harbor7";
// Strong passwords, each shared: by three accounts, by two, and by two accounts of one name.
constexpr const char* kSharedByThree = "Vq7#kLz9!mPw2@xRt5";
constexpr const char* kSharedByTwo = "Ug4$Nw8&bYe3%Hq6Zs";
constexpr const char* kSharedInName = "Jx2^Cf9*Lr5(Dm7)Kp";
constexpr const char* kUnique = "Tb8!Wz3#Qn6$Gy1%Vh";

// List order: Bank, Empty, Forum, Mail, Notes, Old, Safe, Shop, Wifi, Work, Work.
const Accounts kStore = {
    {"Mail", "m", kSharedByThree}, {"Work", "w1", kSharedInName},  {"Wifi", "home", "password1"},
    {"Notes", "n", kSharedByTwo},  {"Bank", "b", kSharedByThree},  {"Empty", "e", ""},
    {"Old", "o", "letmein"},       {"Shop", "s", kSharedByTwo},    {"Safe", "x", kUnique},
    {"Work", "w2", kSharedInName}, {"Forum", "f", kSharedByThree},
};

// Rounds to whole bits, the form in which the report prints them. The null last argument asks the
// library for no list of matched parts, so there is nothing to free afterwards.
long long Bits(const char* utf8) {
    return std::lround(ZxcvbnMatch(utf8, nullptr, nullptr));
}

// Gives each test its own store folder and settings folder, both holding kStore sealed under
// kPassword before the test body runs. A test that needs other accounts calls Start again.
class CliReport : public ::testing::Test {
protected:
    CliReport() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
        Start(kStore);
    }
    // Replaces the store and the settings together. Both are derived from the same key text, so
    // the verifier always fits the store and one line with kPassword is enough to sign in.
    void Start(const Accounts& accounts) {
        WriteBytes(store_, ReferencePackStore(accounts, ReferenceKeyText(kPassword)));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    }
    // Puts --store before the verb and points XDG_CONFIG_HOME at the test's folder, so the
    // settings of whoever runs the tests are not used. Passing {} as passwords still gives
    // --password-fd 3, but with an empty file behind it: a program that asked for a password would
    // get none.
    CliResult Run(std::vector<std::string> args, std::vector<std::string> passwords = {kPassword}) {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli({args, passwords, {}, {"XDG_CONFIG_HOME=" + config_}});
    }
    // A breach list ordered by hash with "letmein" (seen 42 times) and "password1" (seen 7)
    // among other lines.
    std::string BreachFile() const {
        // No account uses "unrelated", so it must never show up in a report; only the other two
        // lines can match.
        WriteBytes(
            root_ / "hibp.txt",
            ReferenceBreachList({{"letmein", 42}, {"password1", 7}, {"unrelated", 3}}, 5000));
        return root_ / "hibp.txt";
    }

    // Declared first because the paths below are built from it: members are initialised in this
    // order, and the folder must exist as an object before they are.
    TempFolder root_{"orvane-cli-report"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

TEST_F(CliReport, NamesReusedWeakEmptyAndBreachedPasswordsWorstFirst) {
    // The expected text below names none of these four as weak. Should the library rate one of
    // them under 40 bits, the test stops here with that password instead of failing in a long text
    // comparison.
    for (const char* strong : {kSharedByThree, kSharedByTwo, kSharedInName, kUnique}) {
        ASSERT_GE(ZxcvbnMatch(strong, nullptr, nullptr), 40.0) << strong;
    }
    // Three groups of 3, 2 and 2 accounts give the seven lines and the "3 reused (7 accounts)" of
    // the sums. Each line leaves out its own account, and only the two records named Work carry a
    // number, since their name alone would not tell them apart.
    const std::string reused =
        "Bank: reused with Forum, Mail (3 accounts)\n"
        "Forum: reused with Bank, Mail (3 accounts)\n"
        "Mail: reused with Bank, Forum (3 accounts)\n"
        "Notes: reused with Shop (2 accounts)\n"
        "Shop: reused with Notes (2 accounts)\n"
        "Work [1]: reused with Work [2] (2 accounts)\n"
        "Work [2]: reused with Work [1] (2 accounts)\n";
    // Fewest bits first, as the library counts them.
    const std::string old = "Old: weak (about " + std::to_string(Bits("letmein")) + " bits)\n";
    const std::string wifi = "Wifi: weak (about " + std::to_string(Bits("password1")) + " bits)\n";
    // Compares the unrounded values: two passwords may round to the same number of bits and still
    // have a definite order.
    const std::string weak =
        ZxcvbnMatch("letmein", nullptr, nullptr) < ZxcvbnMatch("password1", nullptr, nullptr)
            ? old + wifi
            : wifi + old;

    // Findings make the status 1, though the run itself went well. The empty password has its own
    // wording but counts as weak: Empty, Old and Wifi make the 3.
    const CliResult plain = Run({"report"});
    EXPECT_EQ(plain.status, 1) << plain.err;
    EXPECT_EQ(plain.out, "Empty: empty password (guessed at once)\n" + reused + weak +
                             "3 reused (7 accounts), 3 weak, 0 breached\n");

    // With a list, the breached accounts come first, the one seen most often leading (42 before
    // 7). Old and Wifi are then reported a second time for their weakness, so the other sums stay
    // as they were.
    const CliResult breached = Run({"report", "--hibp", BreachFile()});
    EXPECT_EQ(breached.status, 1) << breached.err;
    EXPECT_EQ(breached.out,
              "Old: breached (seen 42 times)\nWifi: breached (seen 7 times)\n"
              "Empty: empty password (guessed at once)\n" +
                  reused + weak + "3 reused (7 accounts), 3 weak, 2 breached\n");
}

TEST_F(CliReport, JsonCarriesTheSameFindingsWithIndexesAndSums) {
    const CliResult result = Run({"report", "--json", "--hibp", BreachFile()});
    EXPECT_EQ(result.status, 1) << result.err;
    const QJsonObject report =
        QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    EXPECT_EQ(report.value("reused").toInt(), 3);
    EXPECT_EQ(report.value("reusedAccounts").toInt(), 7);
    EXPECT_EQ(report.value("weak").toInt(), 3);
    EXPECT_EQ(report.value("breached").toInt(), 2);
    const QJsonArray findings = report.value("findings").toArray();
    // 2 breached, 1 empty, 7 reused and 2 weak make 12. An assertion, because the fixed positions
    // below mean nothing if the count differs.
    ASSERT_EQ(findings.size(), 12);
    const QJsonObject first = findings.at(0).toObject();
    EXPECT_EQ(first.value("name").toString(), "Old");
    EXPECT_EQ(first.value("problem").toString(), "breached");
    EXPECT_EQ(first.value("seen").toInt(), 42);
    // Work [2] shares with Work [1].
    const QJsonObject work = findings.at(9).toObject();
    EXPECT_EQ(work.value("name").toString(), "Work");
    EXPECT_EQ(work.value("index").toInt(), 2);
    EXPECT_EQ(work.value("problem").toString(), "reused");
    // Holds only the other accounts of the group, so for a pair it has one entry.
    const QJsonArray shared = work.value("sharedWith").toArray();
    ASSERT_EQ(shared.size(), 1);
    EXPECT_EQ(shared.at(0).toObject().value("index").toInt(), 1);
    const QJsonObject last = findings.at(11).toObject();
    EXPECT_EQ(last.value("problem").toString(), "weak");
    // Weak findings run from fewest bits to most, so the last one has the larger value, whichever
    // of the two passwords that is.
    EXPECT_EQ(last.value("bits").toInt(), std::max(Bits("password1"), Bits("letmein")));
}

TEST_F(CliReport, NothingFoundIsStatusZeroAndBadBreachListsAreRefusedBeforeThePassword) {
    // Two strong passwords, each used once and neither in the breach list, so that no kind of
    // finding applies.
    Start({{"Safe", "x", kUnique}, {"Caf\xE9", "y", kSharedByTwo}});
    const CliResult clean = Run({"report", "--hibp", BreachFile()});
    EXPECT_EQ(clean.status, 0) << clean.err;
    EXPECT_EQ(clean.out, "0 reused (0 accounts), 0 weak, 0 breached\n");

    // A password with a character outside ASCII is looked up by the SHA-1 of its UTF-8.
    Start({{"Caf\xE9", "y", "Caf\xE9"}});
    // The store holds this password as the four Windows-1252 bytes ending in E9, while the list
    // has the hash of the five UTF-8 bytes ending in C3 A9. Hashing the stored bytes would miss
    // it.
    WriteBytes(root_ / "cafe.txt", Sha1Hex("Caf\xC3\xA9") + ":5\r\n");
    const CliResult cafe = Run({"report", "--hibp", root_ / "cafe.txt"});
    // Looks for the one line only, because the same short password may also be reported for its
    // strength.
    EXPECT_NE(cafe.out.find("Caf\xC3\xA9: breached (seen 5 times)\n"), std::string::npos)
        << cafe.out;

    // No password is given: a list that cannot be used is refused before one is asked for.
    const CliResult missing = Run({"report", "--hibp", root_ / "nowhere.txt"}, {});
    // A list that cannot be opened is a file failure, status 5. The readable file below that is no
    // breach list is unusable input, status 1.
    EXPECT_EQ(missing.status, 5);
    EXPECT_NE(missing.err.find("nowhere.txt: File not found"), std::string::npos) << missing.err;
    WriteBytes(root_ / "export.csv", "name,account,password\nBank,b,pw\n");
    const CliResult wrong = Run({"report", "--hibp", root_ / "export.csv"}, {});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.out, "");
    EXPECT_NE(wrong.err.find("This is not a breach list of Have I Been Pwned"), std::string::npos)
        << wrong.err;
}

// Covers a list split into files by hash: each file is named by the first 5 of the 40 hex digits,
// and its lines hold the other 35 with the count.
TEST_F(CliReport, RangeFolderIsLookedUpToo) {
    const std::string range = root_ / "range";
    fs::create_directories(range);
    const std::string hash = Sha1Hex("letmein");
    // A line of another hash comes first, so a lookup that read only the first line would fail.
    WriteBytes(range + "/" + hash.substr(0, 5) + ".txt",
               "0000000000000000000000000000000000A:1\r\n" + hash.substr(5) + ":42\r\n");
    const std::string other = Sha1Hex("password1");
    // This file has no .txt ending, unlike the one above: both ways of naming must be found.
    WriteBytes(range + "/" + other.substr(0, 5), other.substr(5) + ":7\r\n");
    // Naming a single file of the folder must give the same result as naming the folder, so Wifi
    // is found although its line is in the other file.
    for (const std::string& list : {range, range + "/" + hash.substr(0, 5) + ".txt"}) {
        Start({{"Old", "o", "letmein"}, {"Wifi", "w", "password1"}});
        const CliResult result = Run({"report", "--hibp", list});
        EXPECT_EQ(result.status, 1) << result.err;
        // Searching backwards from position 0 can only match at the start, so this tests that the
        // output begins with the breached lines.
        EXPECT_EQ(
            result.out.rfind("Old: breached (seen 42 times)\nWifi: breached (seen 7 times)\n", 0),
            0U)
            << result.out;
        EXPECT_NE(result.out.find("0 reused (0 accounts), 2 weak, 2 breached\n"),
                  std::string::npos);
    }
}

TEST_F(CliReport, NewMasterPasswordsStrengthIsSaidBeforeItIsAskedAgain) {
    const std::string line =
        "Strength: weak (about " + std::to_string(Bits("password1")) + " bits)";
    // A sign-in under a registered password says nothing of its strength.
    const CliResult signIn = Run({"list"});
    EXPECT_EQ(signIn.status, 0) << signIn.err;
    EXPECT_EQ(signIn.err.find("Strength:"), std::string::npos) << signIn.err;

    // The three lines are the current password, the new one and its repetition. A weak new
    // password is described but still accepted, hence status 0.
    const CliResult changed = Run({"passwd"}, {kPassword, "password1", "password1"});
    EXPECT_EQ(changed.status, 0) << changed.err;
    EXPECT_NE(changed.err.find(line + "\n"), std::string::npos) << changed.err;
    // The same records in the same order must open under the new password.
    EXPECT_EQ(ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText("password1")), kStore);

    // The first registration, with no store.
    fs::remove(store_);
    // Removing the store alone would not do: the verifier left by passwd belongs to "password1",
    // and the next run would be an ordinary sign-in that refuses kUnique.
    fs::remove(config_ + "/tovik/pro.conf");
    const std::string strong = kUnique;
    const CliResult registered = Run({"list"}, {strong, strong});
    EXPECT_EQ(registered.status, 0) << registered.err;
    // Picks the word from the rounded bits, as the number beside it: 100 or more is strong, 75 to
    // 99 good. At 80 bits the line would read "Strength: good (about 80 bits)". "weak" needs no
    // branch, since the first test holds kUnique to at least 40 bits.
    const std::string strongLine = "Strength: " +
                                   std::string(Bits(kUnique) >= 100  ? "strong"
                                               : Bits(kUnique) >= 75 ? "good"
                                                                     : "fair") +
                                   " (about " + std::to_string(Bits(kUnique)) + " bits)\n";
    EXPECT_NE(registered.err.find(strongLine), std::string::npos) << registered.err;
    EXPECT_NE(
        ReadBytes(config_ + "/tovik/pro.conf").find(ReferenceVerifier(ReferenceKeyText(kUnique))),
        std::string::npos);
}

}  // namespace
}  // namespace orvane::test
