// SPDX-License-Identifier: GPL-3.0-or-later
// Import and Export of the File menu, driven through the menu entries with a scripted modal
// host: the file dialogs, the question naming what is added, the one rewrite, the list read
// again; the formats as filters, the question before a file is replaced, the clear-text warning.
// Stores are written and read back by the oracle.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "StoreOracle.h"
#include "store/SettingsStore.h"
#include "tests/support/Files.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;
using Accounts = std::vector<ReferenceAccount>;
using Texts = std::vector<QString>;

// Each test starts from a signed-in main window over a store it has just written, then queues a
// script for the file dialog and, where a question is expected, an answer. Triggering the menu
// entry runs the whole command before it returns, so the files, the host's record and the list can
// be checked straight after. The store is read back from disk with the master password's key,
// independently of the session the windows use.
constexpr const char* kMaster = "pw";

// Chooses the file at path, under the name filter given (the dialog's first when empty), and
// presses the dialog's OK.
ScriptedModalHost::DialogScript Choose(const std::string& path, const QString& filter = {}) {
    // Path and filter are captured by value because the script runs later, when the arguments of
    // this call are gone.
    return [path, filter](QDialog& d) {
        // The cast to a reference throws for any other kind of dialog, so a command that opens the
        // wrong one fails the test.
        auto& dialog = dynamic_cast<QFileDialog&>(d);
        if (!filter.isEmpty()) {
            dialog.selectNameFilter(filter);
        }
        dialog.selectFile(QString::fromStdString(path));
        // QFileDialog::accept can refuse a choice and return with the dialog still open. Setting
        // Rejected first makes the result tell whether the choice was really accepted.
        d.setResult(QDialog::Rejected);
        d.accept();
        return d.result();
    };
}

class TransferCommands : public ::testing::Test {
protected:
    void SetUp() override { ForgetSettings(); }
    void TearDown() override { ForgetSettings(); }

    // Must come first in a test: w is null until then, and the helpers below read through it. The
    // windows are made before the store because StorePath asks them for their folder, and the
    // store is written before show because signing in reads it.
    void Start(const Accounts& accounts) {
        w = std::make_unique<Windows<>>();
        WriteBytes(StorePath(), ReferencePackStore(accounts, ReferenceKeyText(kMaster)));
        for (auto& script : SignInWith(QString::fromLatin1(kMaster))) {
            host.scripts.push_back(script);
        }
        w->form1->show();
        ASSERT_TRUE(w->form1->isVisible());
        // Removes the sign-in's dialogs and any scripts left over, so a test counts and queues
        // only its own.
        host.shown.clear();
        host.scripts.clear();
    }
    std::string StorePath() const { return w->Folder() + "/data.dat"; }
    Accounts Store() const {
        return ReferenceUnpackStore(ReadBytes(StorePath()), ReferenceKeyText(kMaster));
    }
    // Gives an empty text when no row is selected.
    QString SelectedCaption() const {
        const QModelIndexList rows = w->form1->ListView1->selectionModel()->selectedRows();
        return rows.isEmpty() ? QString() : w->form1->Accounts->CaptionAt(rows.front().row());
    }

    // Members are destroyed in reverse order: the windows go first, while the host and the folder
    // of transfer files still exist.
    ScriptedModalHost host;
    TempFolder files{"orvane-transfer-files"};
    std::unique_ptr<Windows<>> w;
};

TEST_F(TransferCommands, ImportAsksNamingWhatIsAddedThenAddsItInOneRewrite) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    const std::string csv = files / "passwords.csv";
    WriteBytes(csv,
               "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,"
               "login_password,login_totp\n"
               ",,login,Zebra,,,0,,zed,Z3bra!,\n"
               ",,note,Diary,words,,0,,,,\n"
               ",,login,Caf\xC3\xA9,,,0,,jo,c4fe,\n");
    // The header counts as row 1, so the note Diary is row 3. Zebra and the row after Diary are
    // the two accounts to add.
    const QString question =
        "Add the 2 accounts of passwords.csv? 1 row is left out: 1 note.\n"
        "Row 3 (line 3): a note";

    // No: nothing changes.
    host.scripts.push_back(Choose(csv));
    host.answers.push_back(false);
    w->form1->Import1->trigger();
    EXPECT_EQ(Store(), start);
    EXPECT_EQ(host.Texts(Kind::Dialog), Texts{"Import accounts from:"});
    EXPECT_EQ(host.Texts(Kind::Confirm), Texts{question});

    host.shown.clear();
    host.scripts.push_back(Choose(csv));
    host.answers.push_back(true);
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Confirm), Texts{question});
    EXPECT_TRUE(host.Texts(Kind::Error).empty()) << host.Texts(Kind::Error).front().toStdString();
    // New accounts follow the existing one in file order. The two UTF-8 bytes C3 A9 are stored as
    // the single Windows-1252 byte E9.
    EXPECT_EQ(Store(), (Accounts{start[0], {"Zebra", "zed", "Z3bra!"}, {"Caf\xE9", "jo", "c4fe"}}));
    // The list is sorted without regard to case: by plain byte values "Zebra" would come before
    // "mail".
    EXPECT_EQ(w->Captions(), (std::vector<QString>{u"Caf\u00e9"_qs, "mail", "Zebra"}));
    EXPECT_EQ(SelectedCaption(), "Zebra") << "the first account added";
}

TEST_F(TransferCommands, ImportOfAFileWithoutAccountsOrNotCsvAddsNothing) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    const std::string notes = files / "notes.csv";
    WriteBytes(notes,
               "url,username,password,totp,extra,name,grouping,fav\n"
               "http://sn,,,,a secure note,Note,,0\n");
    // No answer is queued, since with nothing to add no question may come up; the empty Confirm
    // list below checks that for both files.
    host.scripts.push_back(Choose(notes));
    w->form1->Import1->trigger();
    EXPECT_EQ(host.Texts(Kind::Message),
              Texts{"notes.csv holds no account to add; 1 left out: 1 note."});
    const std::string image = files / "image.csv";
    // The length is given because the text holds NUL bytes; without it the string would end after
    // the first eight.
    WriteBytes(image, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16));
    host.scripts.push_back(Choose(image));
    w->form1->Import1->trigger();
    ASSERT_EQ(host.Texts(Kind::Error).size(), 1U);
    // The first letter is left out so that the phrase matches at the start of a sentence or inside
    // one.
    EXPECT_TRUE(host.Texts(Kind::Error).front().contains("othing was imported"))
        << host.Texts(Kind::Error).front().toStdString();
    EXPECT_TRUE(host.Texts(Kind::Confirm).empty());
    EXPECT_EQ(Store(), start);
}

TEST_F(TransferCommands, ExportWritesTheFormatOfTheFilterAndAsksBeforeReplacingAFile) {
    Start({{"mail", "me@example.org", "m41l!"}, {"Caf\xE9", "", "x,y"}});
    const std::string target = files / "out.csv";
    // This is not the dialog's first filter, so the output shows that the chosen filter decides
    // the format, not a default or the .csv ending that several formats share.
    host.scripts.push_back(Choose(target, "Bitwarden CSV (*.csv)"));
    w->form1->Export1->trigger();
    // Lines end in CR LF, text is UTF-8, and only the field holding a comma is quoted. The second
    // account's empty user name stays an empty field.
    const std::string bitwarden =
        "folder,favorite,type,name,notes,fields,reprompt,login_uri,login_username,login_password,"
        "login_totp\r\n"
        ",,login,mail,,,,,me@example.org,m41l!,\r\n"
        ",,login,Caf\xC3\xA9,,,,,,\"x,y\",\r\n";
    EXPECT_EQ(ReadBytes(target), bitwarden);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    // The mask drops the file type bits. Only the owner may read or write the file, which holds
    // passwords in clear text.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(host.Texts(Kind::Dialog), Texts{"Export accounts to:"});
    ASSERT_EQ(host.Texts(Kind::Message).size(), 1U);
    EXPECT_TRUE(host.Texts(Kind::Message).front().contains("every password in clear text"));
    EXPECT_TRUE(host.Texts(Kind::Confirm).empty()) << "a new file needs no question";

    // The file is there: replaced only after Yes, the question's default being No.
    host.shown.clear();
    const QString question = QString::fromStdString(target) + " exists. Replace it?";
    host.scripts.push_back(Choose(target, "Orvane CSV (*.csv)"));
    host.answers.push_back(false);
    w->form1->Export1->trigger();
    // The answer was No, so the first export must still be there byte for byte.
    EXPECT_EQ(ReadBytes(target), bitwarden);
    host.scripts.push_back(Choose(target, "Orvane CSV (*.csv)"));
    host.answers.push_back(true);
    w->form1->Export1->trigger();
    EXPECT_EQ(ReadBytes(target),
              "name,account,password\r\nmail,me@example.org,m41l!\r\n"
              "Caf\xC3\xA9,,\"x,y\"\r\n");
    // The record was not cleared between the two attempts, so it holds one question for the No and
    // one for the Yes.
    EXPECT_EQ(host.Texts(Kind::Confirm), (Texts{question, question}));
    EXPECT_EQ(host.defaults,
              (std::vector<ModalHost::Default>{ModalHost::Default::No, ModalHost::Default::No}));

    // One filter per format, in the order of orvane-cli's --format, then the KeePass database.
    EXPECT_EQ(w->form1->ExportDialog1().nameFilters(),
              (QStringList{"Orvane CSV (*.csv)", "KeePassXC CSV (*.csv)", "Bitwarden CSV (*.csv)",
                           "Chrome CSV (*.csv)", "KeePass database (*.kdbx)"}));
}

// The real message boxes, for what only they show: what a box holds is looked at and answered
// once it is up; the dialogs stay scripted.
class RealBoxes : public ScriptedModalHost {
public:
    struct Seen {
        QString text;
        bool plain = false;  // the box and its label take the text as plain text
        int width = 0;
        int titleWidth = 0;
    };
    void ShowMessage(QWidget* parent, const QString& text) override {
        AnswerWhenUp(QMessageBox::Ok);
        real_.ShowMessage(parent, text);
    }
    bool Confirm(QWidget* parent, const QString& caption, const QString& text,
                 Default byDefault) override {
        AnswerWhenUp(QMessageBox::Yes);
        return real_.Confirm(parent, caption, text, byDefault);
    }
    std::vector<Seen> seen;

private:
    void AnswerWhenUp(const QMessageBox::StandardButton answer) {
        QTimer::singleShot(0, [this, answer] {
            auto* const box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                ADD_FAILURE() << "no box is up";
                return;
            }
            const auto* const label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            seen.push_back({box->text(),
                            box->textFormat() == Qt::PlainText && label != nullptr &&
                                label->textFormat() == Qt::PlainText,
                            box->width(),
                            box->fontMetrics().horizontalAdvance(box->windowTitle())});
            box->button(answer)->click();
        });
    }
    QtModalHost real_;
};

// Bounds this process's data to what it has plus room: a box that took the name for markup
// would read /dev/zero until the machine's memory ran out; bounded, the read fails at once.
class ScopedDataLimit {
public:
    explicit ScopedDataLimit(const rlim_t room) {
        std::ifstream status("/proc/self/status");
        rlim_t dataKiB = 0;
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmData:", 0) == 0) {
                dataKiB = std::stoull(line.substr(7));
            }
        }
        ::getrlimit(RLIMIT_DATA, &previous_);
        rlimit bounded = previous_;
        bounded.rlim_cur = dataKiB * 1024 + room;
        ::setrlimit(RLIMIT_DATA, &bounded);
    }
    ~ScopedDataLimit() { ::setrlimit(RLIMIT_DATA, &previous_); }
    ScopedDataLimit(const ScopedDataLimit&) = delete;
    ScopedDataLimit& operator=(const ScopedDataLimit&) = delete;

private:
    rlimit previous_{};
};

// Names are text: an imported name that reads as markup (an image of /dev/zero, bold) is shown
// as it is in the real Delete question, and the account is deleted.
TEST_F(TransferCommands, NamesThatLookLikeMarkupAreShownAsTheyAre) {
    Start({{"mail", "me@example.org", "m41l!"}});
    const std::string csv = files / "markup.csv";
    WriteBytes(csv,
               "name,account,password\n\"<img src=\"\"/dev/zero\"\">\",a,p\n<b>Bold</b>,b,q\n");
    host.scripts.push_back(Choose(csv));
    w->form1->Import1->trigger();
    ASSERT_EQ(Store().size(), 3U);

    RealBoxes real;
    const ScopedDataLimit limit(1024ULL * 1024 * 1024);
    for (const char* name : {"<img src=\"/dev/zero\">", "<b>Bold</b>"}) {
        SCOPED_TRACE(name);
        real.seen.clear();
        const QString caption = QString::fromLatin1(name);
        for (int row = 0; row < w->form1->Accounts->Count(); ++row) {
            if (w->form1->Accounts->CaptionAt(row) == caption) {
                w->form1->ListView1->setCurrentIndex(w->form1->Accounts->index(row));
            }
        }
        ASSERT_EQ(SelectedCaption(), caption);
        for (auto& script : SignInWith(QString::fromLatin1(kMaster))) {
            real.scripts.push_back(script);
        }
        w->form1->Deleteaccount1->trigger();
        ASSERT_EQ(real.seen.size(), 1U);
        EXPECT_EQ(real.seen[0].text, "You are about to delete " + caption + ", are you sure?");
        EXPECT_TRUE(real.seen[0].plain);
        // Its title and the title bar's buttons fit.
        EXPECT_GE(real.seen[0].width, real.seen[0].titleWidth + 150);
    }
    EXPECT_EQ(Store(), (Accounts{{"mail", "me@example.org", "m41l!"}}));
}

// Export and Backup onto what the store owns, by any name: refused before any question, with a
// message naming the file; the store and the settings stay byte for byte.
TEST_F(TransferCommands, ExportAndBackupRefuseWhatTheStoreOwns) {
    const Accounts start = {{"mail", "me@example.org", "m41l!"}};
    Start(start);
    const std::string before = ReadBytes(StorePath());
    const std::string settings = SettingsFilePath();
    const std::optional<std::string> settingsBefore = TryReadBytes(settings);
    const std::string link = files / "link.csv";
    const std::string hardLink = files / "hard.csv";
    std::filesystem::create_symlink(StorePath(), link);
    std::filesystem::create_hard_link(StorePath(), hardLink);
    const struct {
        std::string target;
        QString message;
    } cases[] = {
        {StorePath(), "data.dat is the store itself: choose another file. Nothing was exported."},
        {w->Folder() + "/./data.dat",
         "data.dat is the store itself: choose another file. Nothing was exported."},
        {link, "link.csv is the store itself: choose another file. Nothing was exported."},
        {hardLink, "hard.csv is the store itself: choose another file. Nothing was exported."},
        {w->Folder() + "/hey.dat",
         "hey.dat is a file the store keeps beside it: choose another file. Nothing was "
         "exported."},
        {settings,
         "pro.conf is the settings file that holds the master password's check: choose another "
         "file. Nothing was exported."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        host.shown.clear();
        host.scripts.push_back(Choose(c.target));
        w->form1->Export1->trigger();
        EXPECT_EQ(host.Texts(Kind::Message), Texts{c.message});
        EXPECT_TRUE(host.Texts(Kind::Confirm).empty()) << "refused before the question";
        EXPECT_TRUE(host.Texts(Kind::Error).empty());
        EXPECT_EQ(ReadBytes(StorePath()), before);
        EXPECT_EQ(TryReadBytes(settings), settingsBefore);
    }
    // Backup's dialog asks itself before a file is replaced: names that hold no file yet.
    for (const char* name : {"hey.dat", "hey.sde"}) {
        SCOPED_TRACE(name);
        host.shown.clear();
        host.scripts.push_back(Choose(w->Folder() + "/" + name));
        w->form1->Backupdatabase1->trigger();
        EXPECT_EQ(host.Texts(Kind::Message),
                  Texts{QString::fromLatin1(name) +
                        " is a file the store keeps beside it: choose another file. Nothing was "
                        "backed up."});
        EXPECT_FALSE(TryReadBytes(w->Folder() + "/" + name));
    }
    EXPECT_EQ(Store(), start);
}

}  // namespace
}  // namespace orvane::test
