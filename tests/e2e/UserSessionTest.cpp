// SPDX-License-Identifier: GPL-3.0-or-later
// The real program as a user drives it: the built `orvane`, copied into a private folder with
// its own settings folder, on a private X display, driven only through X11 keys and the X11
// clipboard. After every step the files on disk are read back with the Botan oracle
// (tests/oracle), never with the program's own code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "StoreOracle.h"
#include "Support.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"

namespace orvane::e2e {
namespace {

using test::ReferenceAccount;
using test::ReferenceKeyText;
using test::ReferenceUnpackStore;
using test::ReferenceVerifier;
using test::TryReadBytes;

// Generous: the machine may be busy with a build or other tests.
constexpr milliseconds kWindowTimeout(15000);
constexpr milliseconds kFileTimeout(10000);
constexpr milliseconds kEndTimeout(10000);

constexpr const char* kFirstPassword = "Blue-Harbor7";
constexpr const char* kSecondPassword = "Quiet#Lantern42";

// Added in this order; the list shows alpha, Beta, Gamma (lower case before upper case of the
// same letter, otherwise alphabetical).
const ReferenceAccount kGamma{"Gamma", "gamma.user@example.org", "g4mma-Secret!"};
const ReferenceAccount kAlpha{"alpha", "al", "Alpha pass 1"};
const ReferenceAccount kBeta{"Beta", "beta_login", "b3ta/PW=x"};
const ReferenceAccount kDelta{"Delta", "delta@example.net", "D-new-99"};
const ReferenceAccount kEpsilon{"Epsilon", "eps", "e-only-in-the-store"};

std::string ScreensFolder() {
    return FromEnvironment("ORVANE_E2E_SCREENS",
                           (std::filesystem::current_path() / "e2e-screens").string());
}

std::string Describe(const std::vector<ReferenceAccount>& accounts) {
    std::string text = "[";
    for (const ReferenceAccount& a : accounts) {
        text += (text.size() > 1 ? ", " : "") + a.name + " | " + a.account + " | " + a.password;
    }
    return text + "]";
}

void ClearFolder(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::filesystem::create_directories(folder);
}

class UserSession : public ::testing::Test {
protected:
    // Each test has a folder of its own: ctest runs them side by side.
    UserSession()
        : screens_(ScreensFolder() + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        ClearFolder(screens_);
        desk_ = std::make_unique<Desktop>(root_.path(), screens_, kWindowTimeout);
        const std::string built = FromEnvironment("ORVANE_E2E_PROGRAM", "");
        if (built.empty()) {
            throw Failure("ORVANE_E2E_PROGRAM does not name the built orvane executable");
        }
        std::filesystem::create_directories(appFolder_);
        std::filesystem::copy_file(built, program_);
    }

    Desktop& Desk() { return *desk_; }

    void StartProgram(const Environment& extra = {}) {
        Environment env = desk_->Env();
        env.insert(env.end(), extra.begin(), extra.end());
        app_ = std::make_unique<Process>(std::vector<std::string>{program_}, env,
                                         screens_ + "/orvane.log");
    }

    // Waits for a window of the running program (failing at once when it has ended).
    std::string WaitFor(const std::string& title) {
        return desk_->WaitForWindow(title, app_.get());
    }

    void TypeAndEnter(const std::string& text) {
        desk_->Type(text);
        desk_->Keys({"Return"});
    }

    void SignIn(const std::string& password) {
        WaitFor(kPasswordDialog);
        TypeAndEnter(password);
        WaitFor(kMain);
    }

    // The first sign-in for a user registers the password, typed twice.
    void Register(const std::string& password) {
        WaitFor(kPasswordDialog);
        TypeAndEnter(password);
        WaitFor(kConfirmPasswordDialog);
        TypeAndEnter(password);
        WaitFor(kMain);
    }

    // The list has the focus in every step (the sign-in gives it, and dialogs give it back):
    // Home selects the top name, each Down the next one.
    void SelectRow(const int row) {
        WaitFor(kMain);
        std::vector<std::string> keys = {"Home"};
        keys.insert(keys.end(), static_cast<std::size_t>(row), "Down");
        desk_->Keys(keys);
    }

    // Alt+F opens the File menu, two steps right is the Database menu; letter picks its entry.
    void DatabaseMenu(const std::string& letter) {
        WaitFor(kMain);
        desk_->Keys({"alt+f", "Right", "Right"});
        desk_->Screenshot("database menu");
        desk_->Keys({letter});
    }

    void FillEntryDialog(const ReferenceAccount& account) {
        WaitFor(kEntryDialog);
        for (const std::string* field : {&account.name, &account.account, &account.password}) {
            if (field != &account.name) {
                desk_->Keys({"Tab"});
            }
            desk_->Keys({"ctrl+a"});
            desk_->Type(*field);
        }
        desk_->Screenshot("entry filled");
        desk_->Keys({"Return"});
        desk_->WaitForWindowGone(kEntryDialog);
    }

    void AddAccount(const ReferenceAccount& account) {
        WaitFor(kMain);
        desk_->Keys({"ctrl+a"});
        FillEntryDialog(account);
    }

    void TypeFileName(const std::string& dialog, const std::string& path) {
        WaitFor(dialog);
        desk_->Keys({"ctrl+a"});
        TypeAndEnter(path);
        desk_->WaitForWindowGone(dialog);
    }

    // Reads the message box in focus (OCR of its own screenshot) and closes it with Enter.
    void ExpectMessageAndClose(const std::string& text) {
        const std::string box = WaitFor(kMessage);
        const std::string shot = desk_->ScreenshotOf(box, "message");
        const std::string read = desk_->ReadText(shot);
        EXPECT_TRUE(read.find(text) != std::string::npos)
            << "step " << desk_->CurrentStep() << ": the message box should say \"" << text
            << "\"; tesseract read \"" << read << "\" in " << shot;
        desk_->Keys({"Return"});
        desk_->WaitForWindowGone(kMessage);
    }

    void ExpectProgramEnds(const std::string& why) {
        const std::optional<int> status = app_->WaitFor(kEndTimeout);
        if (!status) {
            desk_->Screenshot("still running");
            desk_->Fail("the program did not end within 10 s after " + why);
        }
        EXPECT_EQ(*status, 0) << "exit status after " << why;
        EXPECT_EQ(std::vector<std::string>{}, TitlesOfProgramWindows())
            << "windows left after " << why;
    }

    std::vector<std::string> TitlesOfProgramWindows() {
        std::vector<std::string> titles;
        for (const std::string& title : desk_->VisibleWindowTitles()) {
            if (title.rfind("Orvane", 0) == 0 || title == kPasswordDialog) {
                titles.push_back(title);
            }
        }
        return titles;
    }

    // --- The files, read with the oracle ---

    std::optional<std::string> StoreBytes() const { return TryReadBytes(storePath_); }

    // Waits until data.dat unpacks, under password's key text, to exactly expected.
    void WaitForStore(const std::vector<ReferenceAccount>& expected, const std::string& password) {
        const std::string keyText = ReferenceKeyText(password);
        const auto deadline = Clock::now() + kFileTimeout;
        std::string found;
        for (;;) {
            const std::optional<std::string> bytes = StoreBytes();
            if (!bytes) {
                found = "no data.dat";
            } else {
                try {
                    const std::vector<ReferenceAccount> accounts =
                        ReferenceUnpackStore(*bytes, keyText);
                    if (accounts == expected) {
                        return;
                    }
                    found = Describe(accounts);
                } catch (const std::exception& e) {
                    found = std::string("unreadable data.dat: ") + e.what();
                }
            }
            if (Clock::now() >= deadline) {
                desk_->Fail("data.dat should hold " + Describe(expected) + " under the password " +
                            password + ", found " + found);
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }

    void WaitForFileBytes(const std::string& path, const std::string& expected) {
        const auto deadline = Clock::now() + kFileTimeout;
        while (TryReadBytes(path) != expected) {
            if (Clock::now() >= deadline) {
                const std::optional<std::string> now = TryReadBytes(path);
                desk_->Fail(path + " should hold the " + std::to_string(expected.size()) +
                            " bytes expected; it " +
                            (now ? "holds " + std::to_string(now->size()) + " other bytes"
                                 : std::string("does not exist")));
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
    }

    // The verifier in pro.conf, as QSettings writes it (quoted when it holds "=" or "+").
    std::optional<std::string> StoredVerifier() const {
        const std::optional<std::string> conf =
            TryReadBytes(test::SettingsFilePath(desk_->ConfigFolder()));
        if (!conf) {
            return std::nullopt;
        }
        std::istringstream lines(*conf);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("Butt=", 0) == 0) {
                std::string value = line.substr(5);
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                    value = value.substr(1, value.size() - 2);
                }
                return value;
            }
        }
        return std::nullopt;
    }

    void ExpectVerifierOf(const std::string& password) {
        const std::string expected = ReferenceVerifier(ReferenceKeyText(password));
        EXPECT_EQ(StoredVerifier().value_or("(no verifier)"), expected)
            << "step " << desk_->CurrentStep() << ": pro.conf should verify " << password;
    }

    // Polls the clipboard until it holds expected (or nothing, for an empty optional).
    void WaitForClipboard(const std::optional<std::string>& expected) {
        const auto deadline = Clock::now() + kFileTimeout;
        std::optional<std::string> now;
        while ((now = desk_->Clipboard()) != expected) {
            if (Clock::now() >= deadline) {
                desk_->Fail("the clipboard should hold " +
                            (expected ? "\"" + *expected + "\"" : std::string("nothing")) +
                            ", it holds " + (now ? "\"" + *now + "\"" : std::string("nothing")));
            }
            std::this_thread::sleep_for(milliseconds(100));
        }
    }

    void ExpectNoTemporaryFiles() {
        for (const char* name : {"hey.dat", "hey.sde"}) {
            EXPECT_FALSE(std::filesystem::exists(appFolder_ + "/" + name))
                << "step " << desk_->CurrentStep() << ": " << name << " left behind";
        }
    }

    const test::TempFolder root_{"orvane-e2e"};
    std::string screens_;
    std::unique_ptr<Desktop> desk_;
    std::string appFolder_ = root_.path() + "/app";
    std::string program_ = appFolder_ + "/orvane";
    std::string storePath_ = appFolder_ + "/data.dat";
    std::string backupPath_ = root_.path() + "/before-epsilon.bak";
    std::unique_ptr<Process> app_;
};

TEST_F(UserSession, EveryCommandThroughKeysTheClipboardAndTheFiles) {
    Desk().Step("first sign-in");
    StartProgram();
    Register(kFirstPassword);
    ExpectVerifierOf(kFirstPassword);
    EXPECT_FALSE(StoreBytes()) << "the first sign-in must not create data.dat";

    Desk().Step("add three accounts");
    AddAccount(kGamma);
    WaitForStore({kGamma}, kFirstPassword);
    AddAccount(kAlpha);
    AddAccount(kBeta);
    WaitForStore({kGamma, kAlpha, kBeta}, kFirstPassword);
    Desk().Screenshot("three accounts");
    const std::string threeAccounts = StoreBytes().value();

    Desk().Step("view");
    SelectRow(1);  // Beta
    Desk().Keys({"F3"});
    WaitFor(kInfoDialog);
    // "Copy to Clipbo&ard" copies the Account field: what the dialog shows for Beta.
    Desk().Keys({"alt+a"});
    WaitForClipboard(kBeta.account);
    Desk().Keys({"Escape"});
    Desk().WaitForWindowGone(kInfoDialog);
    EXPECT_EQ(StoreBytes(), threeAccounts) << "View must not write";

    Desk().Step("copy password");
    WaitFor(kMain);
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);

    Desk().Step("empty clipboard");
    WaitFor(kMain);
    Desk().Keys({"F2"});
    WaitForClipboard(std::nullopt);
    // Emptying takes the clipboard from any program that holds it.
    Process& other = Desk().OfferClipboard("text of another program");
    WaitForClipboard("text of another program");
    WaitFor(kMain);
    Desk().Keys({"F2"});
    WaitForClipboard(std::nullopt);
    EXPECT_TRUE(other.WaitFor(kEndTimeout)) << "xclip should have lost the clipboard";
    EXPECT_EQ(StoreBytes(), threeAccounts);

    Desk().Step("edit");
    SelectRow(2);  // Gamma
    Desk().Keys({"ctrl+e"});
    FillEntryDialog(kDelta);
    // Every record of Gamma goes; the edited one comes last.
    WaitForStore({kAlpha, kBeta, kDelta}, kFirstPassword);
    ExpectNoTemporaryFiles();
    WaitFor(kMain);

    Desk().Step("delete");
    SelectRow(0);  // alpha
    Desk().Keys({"ctrl+d"});
    const std::string question = WaitFor(kConfirm);
    const std::string read = Desk().ReadText(Desk().ScreenshotOf(question, "question"));
    EXPECT_TRUE(read.find("You are about to delete alpha, are you sure?") != std::string::npos)
        << "tesseract read \"" << read << "\"";
    Desk().Keys({"alt+y"});
    // The store is rewritten before the new sign-in asks for the password.
    WaitFor(kPasswordDialog);
    WaitForStore({kBeta, kDelta}, kFirstPassword);
    ExpectNoTemporaryFiles();
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);
    const std::string afterDelete = StoreBytes().value();

    Desk().Step("backup");
    DatabaseMenu("b");
    TypeFileName(kBackupDialog, backupPath_);
    WaitForFileBytes(backupPath_, afterDelete);
    EXPECT_EQ(StoreBytes(), afterDelete) << "Backup must not write the store";

    Desk().Step("restore");
    AddAccount(kEpsilon);
    WaitForStore({kBeta, kDelta, kEpsilon}, kFirstPassword);
    DatabaseMenu("r");
    TypeFileName(kRestoreDialog, backupPath_);
    WaitFor(kConfirm);
    Desk().Keys({"alt+y"});
    WaitFor(kPasswordDialog);
    WaitForFileBytes(storePath_, afterDelete);
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);
    WaitForStore({kBeta, kDelta}, kFirstPassword);

    Desk().Step("change database password");
    DatabaseMenu("c");
    WaitFor(kPasswordDialog);
    TypeAndEnter(kSecondPassword);
    WaitFor("Confirm New Password");
    TypeAndEnter(kSecondPassword);
    ExpectMessageAndClose("Password changed and database updated.");
    WaitForStore({kBeta, kDelta}, kSecondPassword);
    ExpectVerifierOf(kSecondPassword);
    ExpectNoTemporaryFiles();
    const std::string resealed = StoreBytes().value();

    Desk().Step("about");
    WaitFor(kMain);
    Desk().Keys({"alt+h", "a"});
    WaitFor(kAbout);
    Desk().Keys({"Escape"});
    Desk().WaitForWindowGone(kAbout);

    Desk().Step("exit");
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");
    EXPECT_EQ(StoreBytes(), resealed);

    Desk().Step("start with the new password");
    StartProgram();
    SignIn(kSecondPassword);
    // The sign-in selects the top name; its password comes from the re-sealed store.
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");

    Desk().Step("wrong password");
    StartProgram();
    WaitFor(kPasswordDialog);
    TypeAndEnter(kFirstPassword);
    WaitFor(kMessage);
    EXPECT_EQ(std::vector<std::string>{kMessage}, TitlesOfProgramWindows())
        << "only the message may be shown: the main window never appears";
    ExpectMessageAndClose("Wrong password. Terminating...");
    ExpectProgramEnds("the wrong password's message");
    EXPECT_EQ(StoreBytes(), resealed);
    ExpectVerifierOf(kSecondPassword);
    // Of all that, the verifier is the one thing kept in the settings folder.
    EXPECT_EQ(FilesBelow(Desk().ConfigFolder()), std::vector<std::string>{"tovik/pro.conf"});
}

// A second start on the same folder (from the menu, say) while the first run is open says so
// and ends by itself, touching neither the store nor the settings; the first run goes on.
TEST_F(UserSession, ASecondRunOnTheSameStoreSaysSoAndEnds) {
    Desk().Step("first run");
    StartProgram();
    Register(kFirstPassword);
    AddAccount(kGamma);
    WaitForStore({kGamma}, kFirstPassword);
    const std::string store = StoreBytes().value();
    const std::string settingsPath = test::SettingsFilePath(Desk().ConfigFolder());
    const std::optional<std::string> settings = TryReadBytes(settingsPath);
    ASSERT_TRUE(settings) << "the first sign-in registers the verifier";

    Desk().Step("second run");
    std::unique_ptr<Process> first = std::move(app_);
    app_ = std::make_unique<Process>(std::vector<std::string>{program_}, Desk().Env(),
                                     screens_ + "/orvane-second.log");
    WaitFor(kMessage);
    std::vector<std::string> shown = TitlesOfProgramWindows();
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ((std::vector<std::string>{kMessage, kMain}), shown)
        << "beside the first run's window, the second may show its message alone";
    ExpectMessageAndClose("Orvane is already running for this store.");
    const std::optional<int> status = app_->WaitFor(kEndTimeout);
    ASSERT_TRUE(status) << "the second run did not end after its message";
    EXPECT_EQ(*status, 0);
    EXPECT_EQ(StoreBytes(), store) << "the second run wrote the store";
    EXPECT_EQ(TryReadBytes(settingsPath), settings) << "the second run wrote the settings";
    ExpectNoTemporaryFiles();
    app_ = std::move(first);

    Desk().Step("first run goes on");
    ASSERT_TRUE(app_->Running());
    AddAccount(kAlpha);
    WaitForStore({kGamma, kAlpha}, kFirstPassword);
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");

    Desk().Step("a run after the first ended");
    StartProgram();
    SignIn(kFirstPassword);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");
    WaitForStore({kGamma, kAlpha}, kFirstPassword);
}

// A copied password leaves the clipboard 45 seconds after the copy, and when the program ends;
// each time only while the clipboard still holds it: text another program copied after it
// stays, through the 45 seconds and through the end.
TEST_F(UserSession, ACopiedPasswordLeavesTheClipboardAfter45SecondsAndAtTheEnd) {
    test::WriteBytes(storePath_,
                     test::ReferencePackStore({kBeta}, ReferenceKeyText(kFirstPassword)));
    std::filesystem::create_directories(Desk().ConfigFolder() + "/tovik");
    test::WriteBytes(
        test::SettingsFilePath(Desk().ConfigFolder()),
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kFirstPassword)) + "\"\n");

    // The sign-in selects the top name, and the selection stays through every copy.
    Desk().Step("copied, then left for 45 seconds");
    StartProgram();
    SignIn(kFirstPassword);
    const auto copied = Clock::now();
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);
    std::this_thread::sleep_until(copied + std::chrono::seconds(40));
    EXPECT_EQ(Desk().Clipboard(), kBeta.password) << "emptied before its 45 seconds";
    std::this_thread::sleep_until(copied + std::chrono::seconds(45));
    WaitForClipboard(std::nullopt);
    EXPECT_LT(Clock::now() - copied, std::chrono::seconds(55));

    Desk().Step("copied, then another program copies");
    WaitFor(kMain);
    const auto again = Clock::now();
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);
    Desk().OfferClipboard("text of another program");
    WaitForClipboard("text of another program");
    std::this_thread::sleep_until(again + std::chrono::seconds(48));
    EXPECT_EQ(Desk().Clipboard(), "text of another program") << "another program's text went";

    Desk().Step("copied, then the program ends");
    WaitFor(kMain);
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");
    WaitForClipboard(std::nullopt);

    Desk().Step("copied, another program copies, then the program ends");
    StartProgram();
    SignIn(kFirstPassword);
    Desk().Keys({"ctrl+c"});
    ExpectMessageAndClose("Password copied to clipboard.");
    WaitForClipboard(kBeta.password);
    Desk().OfferClipboard("copied after the password");
    WaitForClipboard("copied after the password");
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");
    EXPECT_EQ(Desk().Clipboard(), "copied after the password");

    // The info dialog's own button: its copy goes too. From the Name field, Tab goes through
    // Account, Password, Show Password and the account's button to the password's.
    Desk().Step("the info dialog's password button, then 45 seconds");
    StartProgram();
    SignIn(kFirstPassword);
    Desk().Keys({"F3"});
    WaitFor(kInfoDialog);
    Desk().Keys({"Tab", "Tab", "Tab", "Tab", "Tab", "space"});
    const auto fromInfo = Clock::now();
    WaitForClipboard(kBeta.password);
    Desk().Keys({"Escape"});
    Desk().WaitForWindowGone(kInfoDialog);
    std::this_thread::sleep_until(fromInfo + std::chrono::seconds(40));
    EXPECT_EQ(Desk().Clipboard(), kBeta.password) << "emptied before its 45 seconds";
    std::this_thread::sleep_until(fromInfo + std::chrono::seconds(45));
    WaitForClipboard(std::nullopt);
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape in the main window");
}

// The lock of the real program: Ctrl+L, a screen saver that starts (ActiveChanged(true) sent by
// dbus-send on a session bus of the test's own), the idle time of pro.conf; a dialog open at the
// lock is cancelled with nothing written; the store stays held while locked; a wrong password at
// the lock's sign-in ends the program.
TEST_F(UserSession, TheWindowsLockAndSignInAgain) {
    test::WriteBytes(storePath_,
                     test::ReferencePackStore({kBeta}, ReferenceKeyText(kFirstPassword)));
    const std::string settings = test::SettingsFilePath(Desk().ConfigFolder());
    std::filesystem::create_directories(Desk().ConfigFolder() + "/tovik");
    const std::string verifier =
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kFirstPassword)) + "\"\n";
    test::WriteBytes(settings, verifier);
    const std::string store = *StoreBytes();

    const std::string bus = "unix:path=" + root_.path() + "/bus";
    Process daemon({"dbus-daemon", "--session", "--nofork", "--address=" + bus}, Desk().Env(),
                   screens_ + "/dbus.log");
    ASSERT_TRUE(
        Eventually([&] { return std::filesystem::exists(root_.path() + "/bus"); }, kFileTimeout));
    const std::string cli = FromEnvironment("ORVANE_E2E_CLI");
    ASSERT_FALSE(cli.empty()) << "ORVANE_E2E_CLI does not name orvane-cli";

    Desk().Step("Ctrl+L");
    StartProgram({"DBUS_SESSION_BUS_ADDRESS=" + bus});
    SignIn(kFirstPassword);
    Desk().Keys({"ctrl+l"});
    WaitFor(kPasswordDialog);
    Desk().WaitForWindowGone(kMain);
    const RunResult list = e2e::Run({cli, "--store", appFolder_, "list"}, Desk().Env());
    EXPECT_EQ(list.status, 3) << "orvane-cli list while the windows are locked: " << list.err;
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);

    Desk().Step("the screen saver starts while the entry dialog is open");
    Desk().Keys({"ctrl+a"});
    WaitFor(kEntryDialog);
    TypeAccount(Desk(), kGamma);
    const RunResult saver =
        e2e::Run({"dbus-send", "--bus=" + bus, "--type=signal", "/org/freedesktop/ScreenSaver",
                  "org.freedesktop.ScreenSaver.ActiveChanged", "boolean:true"},
                 Desk().Env());
    ASSERT_EQ(saver.status, 0) << saver.err;
    WaitFor(kPasswordDialog);
    Desk().WaitForWindowGone(kEntryDialog);
    Desk().WaitForWindowGone(kMain);
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);
    EXPECT_EQ(StoreBytes(), store) << "the cancelled entry dialog wrote";

    Desk().Step("LockAfter=2, no input");
    test::WriteBytes(settings, verifier + "LockAfter=2\n");
    Desk().Keys({"ctrl+l"});  // the next sign-in reads the idle time
    WaitFor(kPasswordDialog);
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);
    WaitFor(kPasswordDialog);  // two seconds later, with no key pressed
    Desk().WaitForWindowGone(kMain);

    Desk().Step("a wrong password at the lock's sign-in");
    TypeAndEnter("not the password");
    ExpectMessageAndClose("Wrong password");
    ExpectProgramEnds("a wrong password after the lock");
    EXPECT_EQ(StoreBytes(), store);

    // No session bus at all: Ctrl+L still locks, and nothing is printed.
    Desk().Step("no session bus");
    test::WriteBytes(settings, verifier);
    StartProgram();
    SignIn(kFirstPassword);
    Desk().Keys({"ctrl+l"});
    WaitFor(kPasswordDialog);
    Desk().WaitForWindowGone(kMain);
    TypeAndEnter(kFirstPassword);
    WaitFor(kMain);
    Desk().Keys({"Escape"});
    ExpectProgramEnds("Escape after the lock");
    // A sanitized program prints the sanitizers' own report at its end.
    if (FromEnvironment("ASAN_OPTIONS").empty()) {
        EXPECT_EQ(test::TryReadBytes(screens_ + "/orvane.log").value_or("(no log)"), "")
            << "the windows printed something";
    }
}

// The suite's own failure: a window that never comes is named, with a screenshot of the screen.
TEST(EndToEndHarness, AMissingWindowIsNamedWithTheLastScreenshot) {
    const test::TempFolder root("orvane-e2e");
    const std::string screens = ScreensFolder() + "-harness";
    ClearFolder(screens);
    Desktop desk(root.path(), screens, milliseconds(1500));
    desk.Step("harness check");
    try {
        desk.WaitForWindow("No Such Window");
        FAIL() << "waiting for a window that never appears must fail";
    } catch (const Failure& failure) {
        const std::string message = failure.what();
        EXPECT_NE(message.find("\"No Such Window\" did not appear"), std::string::npos) << message;
        const std::string marker = "last screenshot: ";
        const std::size_t at = message.find(marker);
        ASSERT_NE(at, std::string::npos) << message;
        const std::string shot = message.substr(at + marker.size());
        EXPECT_TRUE(std::filesystem::is_regular_file(shot)) << message;
        EXPECT_GT(std::filesystem::file_size(shot), 0u) << message;
    }
}

}  // namespace
}  // namespace orvane::e2e
