// SPDX-License-Identifier: GPL-3.0-or-later
// Import and Export of the File menu with KeePass databases, driven through the menu entries with
// a scripted modal host: the database's password typed in the sign-in's dialog (any character,
// as UTF-8), the question naming what is added, the one rewrite; the password asked twice for an
// export. keepassxc-cli, the independent peer, writes what is imported and opens what is
// exported; stores are written and read back by the oracle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "KdbxFixture.h"
#include "Peer.h"
#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "front/FieldRules.h"
#include "front/Wording.h"
#include "tests/support/Files.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;
using Accounts = std::vector<ReferenceAccount>;
using Texts = std::vector<QString>;

constexpr const char* kMaster = "pw";
// UTF-8 with characters outside Windows-1252: "küste € ключ".
constexpr const char* kPeerPassword = "k\xC3\xBCste \xE2\x82\xAC \xD0\xBA\xD0\xBB\xD1\x8E\xD1\x87";
constexpr const char* kKdbxFilter = "KeePass database (*.kdbx)";

// Decodes whole characters, so that TypePassword sends one key per character and not one per byte:
// the three bytes E2 82 AC arrive as a single euro sign.
QString Typed(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// Chooses the file at path, under the name filter given, and presses the dialog's OK.
ScriptedModalHost::DialogScript Choose(const std::string& path, const QString& filter) {
    return [path, filter](QDialog& d) {
        // The cast throws std::bad_cast for any other dialog, so a queue of scripts out of step
        // with the dialogs fails the test.
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        dialog.selectNameFilter(filter);
        dialog.selectFile(QString::fromStdString(path));
        // The preset Rejected stays when accept() refuses the file, whatever an earlier run left
        // as the result. accept() is protected in QFileDialog, hence the call through the QDialog
        // reference.
        d.setResult(QDialog::Rejected);
        d.accept();
        return d.result();
    };
}

// input answers the peer's prompts, one line for each password. The ASSERT returns from this
// helper only; the test that called it goes on.
void PeerOk(const std::vector<std::string>& args, const std::string& input) {
    const PeerResult result = RunPeer(args, input);
    ASSERT_EQ(result.status, 0) << result.err;
}

class KdbxCommands : public ::testing::Test {
protected:
    void SetUp() override { ForgetSettings(); }
    void TearDown() override { ForgetSettings(); }

    void Start(const Accounts& accounts) {
        w = std::make_unique<Windows<>>();
        WriteBytes(StorePath(), ReferencePackStore(accounts, ReferenceKeyText(kMaster)));
        for (auto& script : SignInWith(QString::fromLatin1(kMaster))) {
            host.scripts.push_back(script);
        }
        w->form1->show();
        ASSERT_TRUE(w->form1->isVisible());
        host.shown.clear();
        host.scripts.clear();
        host.passwordLabels.clear();
        host.passwordBoxes.clear();
    }
    std::string StorePath() const { return w->Folder() + "/data.dat"; }
    std::string StoreBytes() const { return ReadBytes(StorePath()); }
    Accounts Store() const { return ReferenceUnpackStore(StoreBytes(), ReferenceKeyText(kMaster)); }
    QString SelectedCaption() const {
        const QModelIndexList rows = w->form1->ListView1->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : w->form1->Accounts->CaptionAt(rows.front().row());
    }
    void Import(const std::string& database, const QString& filter, const char* password) {
        host.scripts.push_back(Choose(database, filter));
        host.scripts.push_back(TypePassword(Typed(password)));
        w->form1->Import1->trigger();
    }

    // Declared before w, so the windows are destroyed first and the host still stands while they
    // go.
    ScriptedModalHost host;
    TempFolder files{"orvane-kdbx-files"};
    std::unique_ptr<Windows<>> w;
};

// --- Import ---

TEST_F(KdbxCommands, ImportAddsWhatKeePassXcWroteButTheRecycleBin) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    const std::string db = files / "peer.kdbx";
    const std::string pw = std::string(kPeerPassword) + "\n";
    // The password goes in twice, as the peer asks for a repeat. -t 100 aims at a key derivation
    // of 100 ms, which keeps the peer calls below short.
    PeerOk({"db-create", "-p", "-t", "100", db}, pw + pw);
    PeerOk({"mkdir", db, "Sub"}, pw);
    PeerOk({"add", "-u", "j\xC3\xB6rg", "-p", db, "Caf\xC3\xA9 \xC3\xB1"},
           pw + "p\xC3\xA4\xE2\x82\xACss\n");
    PeerOk({"add", "-u", "d", "-p", db, "Sub/Deep"}, pw + "deep\n");
    // U+2615 has no place in Windows-1252, so this entry can't be stored and counts as left out.
    PeerOk({"add", "-u", "t", "-p", db, "Tea \xE2\x98\x95"}, pw + "tea-secret\n");
    PeerOk({"add", "-u", "g", "-p", db, "Gone"}, pw + "gone-secret\n");
    PeerOk({"rm", db, "Gone"}, pw);  // into the recycle bin

    // Chosen under "All Files (*)", the file is still read as a database for its name; No to
    // the question changes nothing.
    host.answers.push_back(false);
    Import(db, "All Files (*)", kPeerPassword);
    // front() is evaluated only when the expectation fails, that is when there is an error to
    // print.
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    EXPECT_EQ(host.Texts(Kind::Dialog),
              (Texts{"Import accounts from:", "KeePass Database Password"}));
    ASSERT_EQ(host.Texts(Kind::Confirm).size(), 1U);
    const QString question = host.Texts(Kind::Confirm).front();
    // "Café ñ" and "Deep" are the 2, the "Tea" entry is the 1 left out, and "Gone" is in neither
    // count.
    EXPECT_TRUE(question.startsWith("Add the 2 accounts of peer.kdbx? 1 entry is left out: "))
        << question.toStdString();
    EXPECT_TRUE(question.contains(u"\nEntry \"Tea \u2615\": "_qs)) << question.toStdString();
    // Both entries that are not imported have passwords with this word, so neither may be quoted.
    EXPECT_FALSE(question.contains("secret"));
    EXPECT_EQ(Store(), start);

    host.shown.clear();
    host.answers.push_back(true);
    Import(db, kKdbxFilter, kPeerPassword);
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    EXPECT_EQ(host.Texts(Kind::Confirm), Texts{question});
    const Accounts store = Store();
    ASSERT_EQ(store.size(), 3U);
    EXPECT_EQ(store[0], start[0]);
    // Added accounts follow the old one, in Windows-1252 bytes: the password's C3 A4 becomes E4
    // and E2 82 AC becomes 80.
    EXPECT_EQ(Accounts(store.begin() + 1, store.end()),
              (Accounts{{"Caf\xE9 \xF1", "j\xF6rg", "p\xE4\x80ss"}, {"Deep", "d", "deep"}}));
    // The list is in order of caption, not of the store: "mail" is first in the file and last
    // here.
    EXPECT_EQ(w->Captions(), (std::vector<QString>{u"Caf\u00e9 \u00f1"_qs, "Deep", "mail"}));
    EXPECT_EQ(SelectedCaption(), u"Caf\u00e9 \u00f1"_qs) << "the first account added";

    // The sign-in's dialog is again the master password's: a character outside Windows-1252
    // is refused there.
    host.shown.clear();
    // One script is enough: OK does not close the dialog on these characters, so TypePassword
    // returns its preset Rejected and the command ends.
    host.scripts.push_back(TypePassword(u"\u043a\u043b\u044e\u0447"_qs));
    w->form1->Changedatabasepassword1->trigger();
    EXPECT_EQ(host.Texts(Kind::Message), Texts{QString::fromLatin1(kMasterPasswordCharsetMessage)});
    EXPECT_EQ(Store(), store);
}

// Every failure: its message, no question, the store's bytes as they were.
TEST_F(KdbxCommands, ADatabaseThatCannotBeReadLeavesTheStoreAlone) {
    Start({{"mail", "me@example.org", "m41l!"}});
    FixtureOptions options;
    options.blockBytes = 200;
    const FixtureGroup root{
        "Root", {{"A", "a", "secret-a", "", {}}, {"B", "b", "secret-b", "", {}}}, {}, false};
    const Fixture fixture = WriteFixture(root, kPeerPassword, options);
    ASSERT_GE(fixture.blockStarts.size(), 3U);
    std::string flipped = fixture.bytes;
    flipped[fixture.blockStarts[1] + 50] =
        static_cast<char>(flipped[fixture.blockStarts[1] + 50] ^ 0x40);
    const std::string keyFileDb = files / "keyfile.kdbx";
    PeerOk({"db-create", "--set-key-file", files / "keyfile.key", "-t", "100", keyFileDb}, "");

    // The file, the password typed, the words of the message, whether the password was asked.
    const std::vector<std::tuple<std::string, std::string, const char*, const char*, bool>> table =
        {
            {"flipped block", flipped, kPeerPassword, "damaged", true},
            {"cut short", fixture.bytes.substr(0, fixture.blockStarts[2]), kPeerPassword,
             "cut short", true},
            {"not KDBX", "name,account,password\r\nA,a,b\r\n", kPeerPassword,
             "not a KeePass database", false},
        };
    const std::string before = StoreBytes();
    const std::string bad = files / "bad.kdbx";
    for (const auto& [what, bytes, password, words, asked] : table) {
        SCOPED_TRACE(what);
        host.shown.clear();
        host.scripts.clear();
        WriteBytes(bad, bytes);
        host.scripts.push_back(Choose(bad, kKdbxFilter));
        host.scripts.push_back(TypePassword(Typed(password)));
        w->form1->Import1->trigger();
        EXPECT_EQ(host.Texts(Kind::Dialog).size(), asked ? 2U : 1U);
        EXPECT_TRUE(host.Texts(Kind::Confirm).empty());
        ASSERT_EQ(host.Texts(Kind::Error).size(), 1U);
        EXPECT_TRUE(host.Texts(Kind::Error).front().contains(words))
            << host.Texts(Kind::Error).front().toStdString();
        EXPECT_EQ(StoreBytes(), before);
    }
    // A database that asks for a key file: as for a wrong password, said so and asked again;
    // Cancel then ends.
    host.shown.clear();
    host.scripts.clear();
    WriteBytes(bad, ReadBytes(keyFileDb));
    host.scripts.push_back(Choose(bad, kKdbxFilter));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    host.scripts.push_back(PressCancel());
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog).size(), 3U);
    ASSERT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    ASSERT_EQ(host.Texts(Kind::Message).size(), 1U);
    EXPECT_TRUE(host.Texts(Kind::Message).front().contains("a key file or a hardware key"))
        << host.Texts(Kind::Message).front().toStdString();
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
    EXPECT_EQ(StoreBytes(), before);
    // Cancel at the password: nothing said, nothing done.
    host.shown.clear();
    WriteBytes(bad, fixture.bytes);
    host.scripts.push_back(Choose(bad, kKdbxFilter));
    host.scripts.push_back(PressCancel());
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog).size(), 2U);
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_TRUE(host.Texts(Kind::Confirm).empty());
    EXPECT_EQ(StoreBytes(), before);
}

// A wrong password is said so and asked again, in the dialog emptied, until the right one or
// Cancel; a password typed and cancelled is not in the next sign-in's box.
TEST_F(KdbxCommands, AWrongPasswordIsAskedAgainAndNothingTypedIsKept) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    const std::string db = files / "peer.kdbx";
    const std::string pw = std::string(kPeerPassword) + "\n";
    PeerOk({"db-create", "-p", "-t", "100", db}, pw + pw);
    PeerOk({"add", "-u", "j", "-p", db, "Bank"}, pw + "b4nk\n");

    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.scripts.push_back(TypePassword("wrong"));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog), (Texts{"Import accounts from:", "KeePass Database Password",
                                               "KeePass Database Password"}));
    ASSERT_EQ(host.Texts(Kind::Message).size(), 2U);
    EXPECT_TRUE(host.Texts(Kind::Message).front().contains("the password does not open it"))
        << host.Texts(Kind::Message).front().toStdString();
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
    EXPECT_EQ(host.passwordLabels, Texts(2, "Enter the KeePass database's password:"));
    EXPECT_EQ(host.passwordBoxes, Texts(2, ""));
    EXPECT_EQ(Store(), (Accounts{start[0], {"Bank", "j", "b4nk"}}));

    // Wrong, then a password typed and cancelled: the store as it was, and the sign-in's box
    // comes up empty.
    const std::string before = StoreBytes();
    host.shown.clear();
    host.passwordBoxes.clear();
    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.scripts.push_back(TypePassword("wrong"));
    host.scripts.push_back([](QDialog& d) {
        QTest::keyClicks(dynamic_cast<Tpass&>(d).Edit1, QStringLiteral("typed"));
        return PressCancel()(d);
    });
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Message).size(), 1U);
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(w->pass->Edit1->text(), "");
    host.passwordBoxes.clear();
    host.passwordLabels.clear();
    host.scripts.push_back(PressCancel());
    w->form1->Changedatabasepassword1->trigger();
    EXPECT_EQ(host.passwordBoxes, Texts{""});
    EXPECT_EQ(host.passwordLabels, Texts{"Enter the new database password:"});
}

// While the key derivation runs a window says so and offers Cancel: Cancel adds nothing and says
// nothing; left to run, the import goes on to its question. The fixture's derivation is a slow
// one (64 MiB, 24 passes).
TEST_F(KdbxCommands, TheKeyDerivationShowsProgressAndCanBeCancelled) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    FixtureOptions slow;
    slow.argon2MemoryKiB = 64 * 1024;
    slow.argon2Iterations = 24;
    const FixtureGroup root{"Root", {{"Slow", "s", "slow-pw", "", {}}}, {}, false};
    const std::string db = files / "slow.kdbx";
    WriteBytes(db, WriteFixture(root, kPeerPassword, slow).bytes);
    const std::string before = StoreBytes();

    // Looks at the window that is up once the derivation starts, and cancels it when told.
    const auto watch = [](const bool cancel, QString* label) {
        QTimer::singleShot(0, [cancel, label] {
            auto* const progress =
                qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            if (progress == nullptr) {
                ADD_FAILURE() << "no progress window is up";
                return;
            }
            *label = progress->labelText();
            if (cancel) {
                progress->findChild<QPushButton*>()->click();
            }
        });
    };
    QString label;
    watch(true, &label);
    Import(db, kKdbxFilter, kPeerPassword);
    EXPECT_TRUE(label.contains("key derivation")) << label.toStdString();
    EXPECT_TRUE(host.Texts(Kind::Confirm).empty());
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    EXPECT_EQ(StoreBytes(), before);

    host.shown.clear();
    label.clear();
    watch(false, &label);
    Import(db, kKdbxFilter, kPeerPassword);
    EXPECT_TRUE(label.contains("key derivation")) << label.toStdString();
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    EXPECT_EQ(host.Texts(Kind::Confirm).size(), 1U);
    EXPECT_EQ(Store(), (Accounts{start[0], {"Slow", "s", "slow-pw"}}));
}

// --- Export ---

TEST_F(KdbxCommands, KeePassXcOpensTheExportFieldByField) {
    Start({{"Mail", "me@example.org", "m41l!"},
           {"Caf\xE9 \x80", "j\xF6rg", "p\x81\x8D\x8F\x90\x9Dq"},
           {"Ctl\x01name", "a\rb\tc", "x\x02y"}});
    // Import shows every kind it reads by default.
    EXPECT_EQ(w->form1->ImportDialog1().nameFilters(),
              (QStringList{"Accounts Orvane imports (*.csv *.kdbx)", "CSV files (*.csv)",
                           kKdbxFilter, "All Files (*)"}));
    EXPECT_EQ(w->form1->ImportDialog1().selectedNameFilter(),
              "Accounts Orvane imports (*.csv *.kdbx)");
    ASSERT_EQ(w->form1->ExportDialog1().nameFilters().back(), kKdbxFilter);

    // Typed without a suffix: the filter's is added.
    host.scripts.push_back(Choose(files / "out", kKdbxFilter));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    w->form1->Export1->trigger();
    const std::string db = files / "out.kdbx";
    EXPECT_EQ(FileNames(files / ""), std::vector<std::string>{"out.kdbx"});
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    EXPECT_EQ(host.Texts(Kind::Dialog),
              (Texts{"Export accounts to:", "New KeePass Database Password",
                     "Confirm KeePass Database Password"}));
    ASSERT_EQ(host.Texts(Kind::Message).size(), 1U);
    const QString message = host.Texts(Kind::Message).front();
    EXPECT_TRUE(message.startsWith(
        QString::fromStdString("3 accounts exported to the KeePass database " + db + ".")))
        << message.toStdString();
    EXPECT_TRUE(message.contains("protected by the password")) << message.toStdString();
    EXPECT_FALSE(message.contains("clear text")) << message.toStdString();
    // The account that lost control characters is named, the others not.
    EXPECT_TRUE(message.contains(u"\nAccount \"Ctl\u0001name\": control characters"_qs))
        << message.toStdString();
    EXPECT_FALSE(message.contains("\"Mail\"")) << message.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(db.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    const std::string pw = std::string(kPeerPassword) + "\n";
    for (const ReferenceAccount& account :
         ReferenceUnpackStore(StoreBytes(), ReferenceKeyText(kMaster))) {
        const std::string name = Carried(account.name);
        SCOPED_TRACE(name);
        const PeerResult shown = RunPeer(
            {"show", "-s", "-a", "Title", "-a", "UserName", "-a", "Password", db, name}, pw);
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_EQ(testing::PrintToString(shown.out),
                  testing::PrintToString(name + "\n" + Carried(account.account) + "\n" +
                                         Carried(account.password) + "\n"));
    }
    // The key derivation of the command line's default.
    const PeerResult info2 = RunPeer({"db-info", db}, pw);
    EXPECT_NE(info2.out.find("KDF: Argon2id ("), std::string::npos) << info2.out;
    EXPECT_NE(info2.out.find(" rounds, 65536 KB)"), std::string::npos) << info2.out;
}

// The name's suffix says the format, whatever the filter: mine.kdbx under a CSV filter is a
// KeePass database keepassxc-cli opens (after the password, twice), mine.csv under the KeePass
// filter a CSV file Python's csv reads, no password asked.
TEST_F(KdbxCommands, TheNamesSuffixChoosesTheFormatOverTheFilter) {
    Start({{"Mail", "me@example.org", "m41l!"}});
    const std::string db = files / "mine.KDBX";
    host.scripts.push_back(Choose(db, "Bitwarden CSV (*.csv)"));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    host.scripts.push_back(TypePassword(Typed(kPeerPassword)));
    w->form1->Export1->trigger();
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    const PeerResult shown =
        RunPeer({"show", "-s", "-a", "Password", db, "Mail"}, std::string(kPeerPassword) + "\n");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "m41l!\n");

    host.shown.clear();
    const std::string csv = files / "mine.csv";
    host.scripts.push_back(Choose(csv, kKdbxFilter));
    w->form1->Export1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog), Texts{"Export accounts to:"}) << "no password asked";
    ASSERT_EQ(host.Texts(Kind::Message).size(), 1U);
    EXPECT_TRUE(host.Texts(Kind::Message).front().startsWith("1 account exported to "))
        << host.Texts(Kind::Message).front().toStdString();
    const PeerResult rows =
        RunProgram({"python3", "-c",
                    "import csv,sys; print(list(csv.reader(open(sys.argv[1], newline=''))))", csv},
                   "");
    EXPECT_EQ(rows.out, "[['name', 'account', 'password'], ['Mail', 'me@example.org', 'm41l!']]\n")
        << rows.err;
}

TEST_F(KdbxCommands, NothingIsWrittenWithoutTwoSamePasswords) {
    Start({{"Mail", "me@example.org", "m41l!"}});
    const std::string db = files / "out.kdbx";

    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.scripts.push_back(TypePassword("one"));
    host.scripts.push_back(TypePassword("two"));
    w->form1->Export1->trigger();
    EXPECT_EQ(host.Texts(Kind::Message), Texts{"The two passwords differ. Nothing was written."});
    EXPECT_EQ(host.passwordLabels, (Texts{"Enter a password for the KeePass database:",
                                          "Enter the KeePass database's password again:",
                                          "Enter a password for the KeePass database:"}))
        << "asked again after entries that differ";
    EXPECT_TRUE(FileNames(files / "").empty());

    // Asked again, two same entries write the file, which the peer opens with them.
    host.shown.clear();
    host.scripts.push_back(Choose(db, kKdbxFilter));
    for (const char* typed : {"one", "two", "same", "same"}) {
        host.scripts.push_back(TypePassword(typed));
    }
    w->form1->Export1->trigger();
    ASSERT_EQ(host.Texts(Kind::Message).size(), 2U);
    EXPECT_EQ(host.Texts(Kind::Message).front(), "The two passwords differ. Nothing was written.");
    const PeerResult shown = RunPeer({"show", "-s", "-a", "Password", db, "Mail"}, "same\n");
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "m41l!\n");
    std::filesystem::remove(db);

    // Cancel at either password: nothing said.
    host.shown.clear();
    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.scripts.push_back(TypePassword("one"));
    host.scripts.push_back(PressCancel());
    w->form1->Export1->trigger();
    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.scripts.push_back(PressCancel());
    w->form1->Export1->trigger();
    EXPECT_TRUE(host.Texts(Kind::Message).empty());
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
    EXPECT_TRUE(FileNames(files / "").empty()) << "not even a file under another name";

    // A file there: No to the question asks for no password and leaves it.
    WriteBytes(db, "someone's file");
    host.shown.clear();
    host.scripts.push_back(Choose(db, kKdbxFilter));
    host.answers.push_back(false);
    w->form1->Export1->trigger();
    EXPECT_EQ(host.Texts(Kind::Dialog), Texts{"Export accounts to:"});
    EXPECT_EQ(host.Texts(Kind::Confirm),
              Texts{QString::fromStdString(db) + " exists. Replace it?"});
    EXPECT_EQ(ReadBytes(db), "someone's file");
}

}  // namespace
}  // namespace orvane::test
