// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli beside the windows, on a private X display: an account added by the one is listed
// by the other, each refuses the store while the other holds it, and copy puts a password on
// the X11 clipboard, marked secret, and empties it after the time given, unless another
// program has taken the clipboard meanwhile. The files are read back with the oracle.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "StoreOracle.h"
#include "Support.h"
#include "tests/support/Files.h"

namespace orvane::e2e {
namespace {

using test::ReferenceAccount;
using test::ReferenceKeyText;
using test::ReferenceVerifier;

// Runs copies of both executables in one folder on a private X display and checks them through the
// clipboard, exit statuses, logs and the store file. The fixture builds the desktop and the
// folder; its helpers start the command line with passwords on descriptor 3, or drive the windows
// by key strokes. Both programs work on the same data.dat, so the windows have to be ended before
// a command that should succeed on that store. ExpectRowPassword and EndWindows need StartWindows
// first, and StartWindows types one password, so it needs a store that already exists under
// kPassword.
constexpr milliseconds kWindowTimeout(15000);
// Upper bound for a process to end, the clipboard to change or the store to reach its content. The
// copy test relies on it being shorter than the 30 s given to --clear-after.
constexpr milliseconds kWait(15000);

constexpr const char* kPassword = "Blue-Harbor7";

// The case of the names matters: in byte order "Gamma" (G is 0x47) would come before "alpha" (a is
// 0x61), so a list that starts with alpha shows that case is ignored.
const ReferenceAccount kGamma{"Gamma", "gamma.user", "g4mma-Secret!"};
const ReferenceAccount kAlpha{"alpha", "al", "Alpha pass 1"};
const ReferenceAccount kBeta{"Beta", "beta_login", "b3ta/PW=x"};

// A file of password lines, open for the child under descriptor 3.
class PasswordLines {
public:
    // Each password gets its own newline, so {"a", "b"} becomes "a\nb\n". The file is written
    // first and then opened afresh, which puts the read position at its start.
    PasswordLines(const std::string& path, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines) {
            text += line + "\n";
        }
        test::WriteBytes(path, text);
        // Close-on-exec keeps this descriptor number out of programs started later; the child is
        // meant to know the file as descriptor 3.
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) {
            throw Failure("cannot open " + path);
        }
    }
    // In StartCli this runs on return, once the Process has been constructed with the descriptor.
    ~PasswordLines() { ::close(fd_); }
    // A copy would close the same descriptor a second time, by then perhaps one that belongs to
    // something else.
    PasswordLines(const PasswordLines&) = delete;
    PasswordLines& operator=(const PasswordLines&) = delete;
    // First the number in this process, then the number the child sees.
    std::pair<int, int> AsDescriptor3() const { return {fd_, 3}; }

private:
    int fd_ = -1;
};

class CliBeside : public ::testing::Test {
protected:
    // The folder for pictures and logs carries the test's name, so the tests do not overwrite each
    // other's. An exception thrown here makes the test fail before its body runs.
    CliBeside()
        : screens_(FromEnvironment("ORVANE_E2E_SCREENS",
                                   (std::filesystem::current_path() / "e2e-screens").string()) +
                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
        // Clears what an earlier run left. An error is ignored here because create_directories on
        // the next line throws if the folder cannot be had.
        std::error_code ignored;
        std::filesystem::remove_all(screens_, ignored);
        std::filesystem::create_directories(screens_);
        desk_ = std::make_unique<Desktop>(root_.path(), screens_, kWindowTimeout);
        std::filesystem::create_directories(app_);
        // The executables are copied into a fresh folder, so each test starts without a data.dat
        // beside them. The copies keep their file names, and the helpers start "orvane" and
        // "orvane-cli", so the variables have to name files called that.
        for (const char* variable : {"ORVANE_E2E_PROGRAM", "ORVANE_E2E_CLI"}) {
            const std::string built = FromEnvironment(variable);
            if (built.empty()) {
                throw Failure(std::string(variable) + " does not name a built executable");
            }
            std::filesystem::copy_file(
                built, app_ + "/" + std::filesystem::path(built).filename().string());
        }
    }

    // Runs orvane-cli (in the program's folder, so on its store) to its end; its status and
    // what it printed.
    std::pair<int, std::string> Cli(const std::vector<std::string>& args,
                                    const std::vector<std::string>& passwords = {kPassword}) {
        // The log is read after the process has ended, so it holds the complete output. On a
        // timeout Fail throws, so the status is never dereferenced while empty.
        std::unique_ptr<Process> cli = StartCli(args, passwords);
        const std::optional<int> status = cli->WaitFor(kWait);
        if (!status) {
            desk_->Fail("orvane-cli " + Describe(args) + " did not end");
        }
        return {*status, test::TryReadBytes(CliLog()).value_or("")};
    }

    // Returns while the program is still running, which lets the copy tests look at the clipboard
    // in the meantime. The caller has to keep the returned Process for as long as the program is
    // needed.
    std::unique_ptr<Process> StartCli(std::vector<std::string> args,
                                      const std::vector<std::string>& passwords) {
        // The log has one fixed path. Removing it first means that a text found there later cannot
        // stem from an earlier command, which the checks for a missing "Clipboard emptied." depend
        // on.
        std::filesystem::remove(CliLog());
        // The counter gives each run its own file: passwords-1, passwords-2 and so on.
        const PasswordLines lines(root_ / ("passwords-" + std::to_string(++runs_)), passwords);
        // {"list"} becomes orvane-cli --password-fd 3 list, with the options ahead of the command.
        args.insert(args.begin(), {app_ + "/orvane-cli", "--password-fd", "3"});
        return std::make_unique<Process>(args, desk_->Env(), CliLog(), lines.AsDescriptor3());
    }
    std::string CliLog() const { return screens_ + "/orvane-cli.log"; }

    void StartWindows() {
        windows_ = std::make_unique<Process>(std::vector<std::string>{app_ + "/orvane"},
                                             desk_->Env(), screens_ + "/orvane.log");
        // Passing the process makes the wait fail as soon as the program ends, instead of after
        // the full timeout.
        desk_->WaitForWindow(kPasswordDialog, windows_.get());
        desk_->Type(kPassword);
        desk_->Keys({"Return"});
        // Returns once the main window has the focus, so keys sent next go to it and not to the
        // password dialog.
        desk_->WaitForWindow(kMain, windows_.get());
    }
    void EndWindows() {
        // Escape goes to whichever window has the focus, so the main window must have it back from
        // any dialog first. Just the end of the program is checked, not its status.
        desk_->WaitForWindow(kMain, windows_.get());
        desk_->Keys({"Escape"});
        if (!windows_->WaitFor(kWait)) {
            desk_->Fail("the windows did not end after Escape");
        }
    }
    // The list's row (Home, then Down row times) has its password copied by Ctrl+C.
    void ExpectRowPassword(const int row, const std::string& password) {
        desk_->WaitForWindow(kMain, windows_.get());
        // Home makes the row count independent of the current selection. Row 1 gives the keys
        // Home, Down, ctrl+c.
        std::vector<std::string> keys = {"Home"};
        keys.insert(keys.end(), static_cast<std::size_t>(row), "Down");
        keys.push_back("ctrl+c");
        desk_->Keys(keys);
        // The copy is followed by a message box, which must be gone before more keys are meant for
        // the main window.
        desk_->WaitForWindow(kMessage, windows_.get());
        desk_->Keys({"Return"});
        desk_->WaitForWindowGone(kMessage);
        ExpectClipboard(password);
    }
    // nullopt stands for a clipboard that cannot be read as text, which is how an emptied one
    // shows.
    void ExpectClipboard(const std::optional<std::string>& expected) {
        if (!Eventually([&] { return desk_->Clipboard() == expected; }, kWait)) {
            // Read once more for the report, so it may differ from the last value compared.
            const std::optional<std::string> now = desk_->Clipboard();
            desk_->Fail("the clipboard should hold " + expected.value_or("nothing") +
                        ", it holds " + now.value_or("nothing"));
        }
    }
    bool StoreIs(const std::vector<ReferenceAccount>& expected) {
        // Waits rather than looks once, because the windows save in their own time after a key
        // stroke.
        return StoreHolds(app_ + "/data.dat", expected, kPassword, kWait);
    }

    // Declared first and so destroyed last: windows_ goes before desk_, which ends the program
    // before its display, and the folder goes after both.
    const test::TempFolder root_{"orvane-e2e-cli"};
    std::string screens_;
    std::unique_ptr<Desktop> desk_;
    std::string app_ = root_.path() + "/app";
    std::unique_ptr<Process> windows_;
    int runs_ = 0;
};

TEST_F(CliBeside, AnAccountAddedByEitherIsListedByTheOther) {
    desk_->Step("first use from the command line");
    // A new store takes three lines: the master password, its repetition and the account's
    // password. The later add to the existing store takes two.
    const auto [added, addLog] =
        Cli({"add", kGamma.name, "--account", kGamma.account},
            {kPassword, kPassword, kGamma.password});  // a first password is typed twice
    ASSERT_EQ(added, 0) << addLog;
    ASSERT_TRUE(StoreIs({kGamma}));

    desk_->Step("the windows list it");
    StartWindows();
    ExpectRowPassword(0, kGamma.password);

    desk_->Step("the command line waits its turn");
    // The windows are still open here and hold the store, so the command has to give up with
    // status 3 instead of waiting.
    const auto [busy, busyLog] = Cli({"list"});
    EXPECT_EQ(busy, 3) << busyLog;
    EXPECT_NE(busyLog.find("Orvane is already running for this store."), std::string::npos)
        << busyLog;

    desk_->Step("the windows add one");
    desk_->WaitForWindow(kMain, windows_.get());
    desk_->Keys({"ctrl+a"});
    desk_->WaitForWindow(kEntryDialog, windows_.get());
    TypeAccount(*desk_, kAlpha);
    desk_->Keys({"Return"});
    desk_->WaitForWindowGone(kEntryDialog);
    // Checked before the windows end, so the account must be in the file at once and not just
    // saved on exit.
    ASSERT_TRUE(StoreIs({kGamma, kAlpha}));
    EndWindows();

    desk_->Step("the command line lists it");
    const auto [listed, listLog] = Cli({"list"});
    EXPECT_EQ(listed, 0) << listLog;
    // alpha was added second yet is listed first: the list is sorted, while the store has Gamma
    // first.
    EXPECT_EQ(listLog, "alpha\nGamma\n");
    const auto [shown, showLog] = Cli({"show", "alpha", "--reveal"});
    EXPECT_EQ(shown, 0) << showLog;
    EXPECT_NE(showLog.find("Password: " + kAlpha.password), std::string::npos) << showLog;

    desk_->Step("one more from the command line, between the two in the list");
    const auto [again, againLog] =
        Cli({"add", kBeta.name, "--account", kBeta.account}, {kPassword, kBeta.password});
    ASSERT_EQ(again, 0) << againLog;
    StartWindows();
    // The rows are now alpha 0, Beta 1, Gamma 2.
    ExpectRowPassword(1, kBeta.password);
    EndWindows();
    EXPECT_TRUE(StoreIs({kGamma, kAlpha, kBeta}));
}

// File > Import... reads another manager's export into the store after the question; File >
// Export... writes a file that orvane-cli imports into an empty store, giving the same accounts.
TEST_F(CliBeside, ImportAndExportThroughTheFileMenu) {
    // The store and the verifier in pro.conf come from the same key text, so the one password fits
    // both and the windows open without a first-use step.
    test::WriteBytes(app_ + "/data.dat",
                     test::ReferencePackStore({kGamma}, ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(desk_->ConfigFolder() + "/tovik");
    test::WriteBytes(
        desk_->ConfigFolder() + "/tovik/pro.conf",
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    const ReferenceAccount bank{"Bank", "banker", "B4nk-pw"};
    const ReferenceAccount forum{"forum.example.net", "jo", "F0rum!"};
    const std::string csv = root_ / "passwords.csv";
    // Bank is taken as it stands. The second row has no name and is expected under the host of its
    // address, forum.example.net. "Empty" has neither user nor password and is expected to be left
    // out.
    test::WriteBytes(csv,
                     "name,url,username,password,note\n"
                     "Bank,https://bank.example,banker,B4nk-pw,\n"
                     ",https://forum.example.net/login,jo,F0rum!,\n"
                     "Empty,https://empty.example,,,\n");
    StartWindows();

    desk_->Step("File > Import...");
    desk_->Keys({"alt+f", "i"});
    desk_->WaitForWindow("Import accounts from:", windows_.get());
    // Selects the path already in the field, so the typed one replaces it instead of being added
    // to it.
    desk_->Keys({"ctrl+a"});
    desk_->Type(csv);
    desk_->Keys({"Return"});
    desk_->WaitForWindowGone("Import accounts from:");
    desk_->Step("the question names what is added");
    desk_->WaitForWindow(kConfirm, windows_.get());
    desk_->Keys({"alt+y"});
    desk_->WaitForWindowGone(kConfirm);
    // Checked while the summary has yet to be dismissed: the accounts are stored without waiting
    // for that.
    ASSERT_TRUE(StoreIs({kGamma, bank, forum}));
    desk_->Step("the summary names what was not kept: the web addresses");
    desk_->WaitForWindow(kMessage, windows_.get());
    desk_->Keys({"Return"});
    desk_->WaitForWindowGone(kMessage);
    desk_->Step("the list holds them: Bank, forum.example.net, Gamma");
    ExpectRowPassword(0, bank.password);
    ExpectRowPassword(1, forum.password);

    desk_->Step("File > Export...");
    const std::string exported = root_ / "exported.csv";
    desk_->Keys({"alt+f", "p"});
    desk_->WaitForWindow("Export accounts to:", windows_.get());
    desk_->Keys({"ctrl+a"});
    desk_->Type(exported);
    desk_->Keys({"Return"});
    desk_->WaitForWindowGone("Export accounts to:");
    desk_->Step("the warning that the file holds the passwords in clear");
    desk_->WaitForWindow(kMessage, windows_.get());
    desk_->Keys({"Return"});
    desk_->WaitForWindowGone(kMessage);
    EndWindows();

    desk_->Step("orvane-cli imports the export into an empty store");
    // Just the store goes; pro.conf with its verifier stays, and the import is given the password
    // once.
    std::filesystem::remove(app_ + "/data.dat");
    const auto [imported, importLog] = Cli({"import", "--csv", exported});
    EXPECT_EQ(imported, 0) << importLog;
    EXPECT_TRUE(StoreIs({kGamma, bank, forum})) << importLog;
}

TEST_F(CliBeside, CopyPutsThePasswordOnTheClipboardAndEmptiesItAfterTheTimeGiven) {
    test::WriteBytes(app_ + "/data.dat",
                     test::ReferencePackStore({kGamma, kBeta}, ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(desk_->ConfigFolder() + "/tovik");
    test::WriteBytes(
        desk_->ConfigFolder() + "/tovik/pro.conf",
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");

    desk_->Step("copied, then emptied");
    std::unique_ptr<Process> copy =
        StartCli({"copy", kBeta.name, "--clear-after", "3"}, {kPassword});
    ExpectClipboard(kBeta.password);
    // An X11 clipboard is served by the program that owns it, so the formats have to be asked for
    // while copy still runs, within its 3 seconds.
    const RunResult targets =
        e2e::Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}, desk_->Env());
    EXPECT_NE(targets.out.find("x-kde-passwordManagerHint"), std::string::npos)
        << "the clipboard offers " << targets.out;
    const std::optional<int> status = copy->WaitFor(kWait);
    ASSERT_TRUE(status) << "copy did not end after its time";
    EXPECT_EQ(*status, 0) << test::TryReadBytes(CliLog()).value_or("");
    EXPECT_NE(test::TryReadBytes(CliLog()).value_or("").find("Clipboard emptied."),
              std::string::npos);
    ExpectClipboard(std::nullopt);

    desk_->Step("another program's text is left alone");
    // 30 s is longer than the 15 s of kWait, so an end within the wait can only come from losing
    // the clipboard, not from the time running out.
    std::unique_ptr<Process> second =
        StartCli({"copy", kGamma.name, "--clear-after", "30"}, {kPassword});
    ExpectClipboard(kGamma.password);
    desk_->OfferClipboard("text of another program");
    ExpectClipboard("text of another program");
    const std::optional<int> ended = second->WaitFor(kWait);
    ASSERT_TRUE(ended) << "copy should end when another program takes the clipboard";
    EXPECT_EQ(*ended, 0);
    EXPECT_EQ(test::TryReadBytes(CliLog()).value_or("").find("Clipboard emptied."),
              std::string::npos);
    // Looked at again after copy has ended, to catch an emptying on its way out.
    ExpectClipboard("text of another program");
}

// copy --account: the account (user name) in place of the password, emptied by the same rule.
TEST_F(CliBeside, CopyAccountCopiesTheUserNameAndEmptiesItAfterTheTimeGiven) {
    test::WriteBytes(app_ + "/data.dat",
                     test::ReferencePackStore({kGamma, kBeta}, ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(desk_->ConfigFolder() + "/tovik");
    test::WriteBytes(
        desk_->ConfigFolder() + "/tovik/pro.conf",
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");

    desk_->Step("account copied, then emptied");
    std::unique_ptr<Process> copy =
        StartCli({"copy", kGamma.name, "--account", "--clear-after", "3"}, {kPassword});
    ExpectClipboard(kGamma.account);
    const std::optional<int> status = copy->WaitFor(kWait);
    ASSERT_TRUE(status) << "copy did not end after its time";
    const std::string log = test::TryReadBytes(CliLog()).value_or("");
    EXPECT_EQ(*status, 0) << log;
    EXPECT_NE(log.find("Account copied to clipboard."), std::string::npos) << log;
    EXPECT_NE(log.find("Clipboard emptied."), std::string::npos) << log;
    ExpectClipboard(std::nullopt);

    desk_->Step("found by a term, another program's text left alone");
    // The term differs in case from beta_login, and the name "Beta" has no underscore, so the
    // match must come from the account.
    std::unique_ptr<Process> second =
        StartCli({"copy", "--search", "BETA_", "--account", "--clear-after", "30"}, {kPassword});
    ExpectClipboard(kBeta.account);
    desk_->OfferClipboard("text of another program");
    const std::optional<int> ended = second->WaitFor(kWait);
    ASSERT_TRUE(ended) << "copy should end when another program takes the clipboard";
    EXPECT_EQ(*ended, 0);
    ExpectClipboard("text of another program");
}

// A clipboard manager that keeps the clipboard from going empty: it takes it over again with
// the last text it saw. copy reads the clipboard back after emptying it and says so.
TEST_F(CliBeside, CopySaysSoWhenAClipboardManagerPutsThePasswordBack) {
    test::WriteBytes(app_ + "/data.dat",
                     test::ReferencePackStore({kBeta}, ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(desk_->ConfigFolder() + "/tovik");
    test::WriteBytes(
        desk_->ConfigFolder() + "/tovik/pro.conf",
        "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");

    desk_->Step("copied");
    std::unique_ptr<Process> copy =
        StartCli({"copy", kBeta.name, "--clear-after", "2"}, {kPassword});
    ExpectClipboard(kBeta.password);

    desk_->Step("emptied, and the manager puts the password back");
    // The password may be offered again only after the clipboard was seen empty. Offered earlier,
    // it would look like another program taking over, and copy would end as in the tests above.
    if (!Eventually([&] { return !desk_->Clipboard(); }, kWait)) {
        desk_->Fail("copy did not empty the clipboard");
    }
    desk_->OfferClipboard(kBeta.password);
    const std::optional<int> status = copy->WaitFor(kWait);
    ASSERT_TRUE(status) << "copy did not end";
    const std::string log = test::TryReadBytes(CliLog()).value_or("");
    // Status 5 sets this outcome apart from the 0 of a clipboard that stayed empty or was taken by
    // another program.
    EXPECT_EQ(*status, 5) << log;
    EXPECT_NE(log.find("a clipboard manager put the password back on it"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Clipboard emptied."), std::string::npos) << log;
}

}  // namespace
}  // namespace orvane::e2e
