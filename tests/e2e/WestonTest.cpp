// SPDX-License-Identifier: GPL-3.0-or-later
// The real windows under Wayland: weston (its X11 backend inside the suite's Xvfb gives a seat
// with a keyboard) runs the program as a Wayland client; keys go to weston's window through
// xdotool, the screen is read with tesseract and the clipboard with wl-paste (wl-clipboard).
// weston keeps its own copy of a selection its owner cleared, so an emptied password can still be
// pasted: the windows must say so.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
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

constexpr milliseconds kTimeout(20000);
constexpr const char* kPassword = "Tide-Lamp-31";
const ReferenceAccount kMail{"Mail", "me@example.org", "Sand-Lantern-19"};
constexpr const char* kSocket = "wayland-orvane-e2e";

class UnderWeston : public ::testing::Test {
protected:
    UnderWeston() {
        const std::string screens =
            FromEnvironment("ORVANE_E2E_SCREENS",
                            (std::filesystem::current_path() / "e2e-screens").string()) +
            "-weston-" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(screens);
        desk_ = std::make_unique<Desktop>(root_.path(), screens, kTimeout, WindowManager::None);
        screens_ = screens;
        // No panel (its launchers would take clicks and keys), no idle time of its own.
        test::WriteBytes(root_.path() + "/weston.ini",
                         "[core]\nidle-time=0\n[shell]\npanel-position=none\n");
        Environment env = desk_->Env();
        env.push_back("DISPLAY=" + Display());
        weston_ = std::make_unique<Process>(
            std::vector<std::string>{"weston", "--backend=x11-backend.so",
                                     std::string("--socket=") + kSocket, "--width=800",
                                     "--height=600", "--config=" + root_.path() + "/weston.ini"},
            env, screens_ + "/weston.log");
        const std::string socket = Runtime() + "/" + kSocket;
        if (!Eventually([&] { return std::filesystem::exists(socket); }, kTimeout)) {
            throw Failure("weston did not open " + socket);
        }
        std::string said;
        const bool shown = Eventually(
            [&] {
                const RunResult found = e2e::Run({"xwininfo", "-root", "-tree"}, desk_->Env());
                said = found.err + found.out;
                const std::size_t at = found.out.find("\"Weston Compositor");
                if (at == std::string::npos) {
                    return false;
                }
                const std::size_t start = found.out.rfind("0x", at);
                westonWindow_ = found.out.substr(start, found.out.find(' ', start) - start);
                return found.status == 0 && !westonWindow_.empty();
            },
            kTimeout);
        if (!shown) {
            throw Failure("weston's window did not appear: " + said);
        }
    }

    std::string Display() const {
        for (const std::string& entry : desk_->Env()) {
            if (entry.rfind("DISPLAY=", 0) == 0) {
                return entry.substr(8);
            }
        }
        return {};
    }
    std::string Runtime() const { return root_.path() + "/runtime"; }

    // The environment of a Wayland client of this weston, with no X display to fall back on.
    Environment WaylandEnv() const {
        Environment env;
        for (const std::string& entry : desk_->Env()) {
            if (entry.rfind("DISPLAY=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back(std::string("WAYLAND_DISPLAY=") + kSocket);
        env.push_back("QT_QPA_PLATFORM=wayland");
        return env;
    }

    // What weston's screen shows, as tesseract reads it, until it holds text. weston puts
    // windows where it likes, and tesseract's reading of a page misses a small window beside a
    // large one at some places; its reading of sparse text then finds it.
    void WaitForText(const std::string& text, const milliseconds timeout = kTimeout) {
        std::string read;
        const bool shown = Eventually(
            [&] {
                const std::string shot = desk_->ScreenshotOf(westonWindow_, desk_->CurrentStep());
                read = desk_->ReadText(shot);
                if (read.find(text) != std::string::npos) {
                    return true;
                }
                read += " | " + e2e::Run({"tesseract", shot, "stdout", "--psm", "11"}, desk_->Env(),
                                         milliseconds(30000))
                                    .out;
                return read.find(text) != std::string::npos;
            },
            timeout);
        if (!shown) {
            desk_->Fail("weston's screen should show \"" + text + "\"; tesseract read \"" + read +
                        "\"");
        }
    }

    // With no window manager, weston's window takes the X keyboard focus itself.
    void Focus() { e2e::Run({"xdotool", "windowfocus", "--sync", westonWindow_}, desk_->Env()); }
    void Keys(const std::vector<std::string>& keys) {
        Focus();
        desk_->Keys(keys);
    }
    void Type(const std::string& text) {
        Focus();
        desk_->Type(text);
    }

    // A click on the word of weston's screen that begins with word (its place as tesseract finds
    // it), as a user clicks a title bar to give that window the keyboard: weston hands it back
    // to no window when a dialog closes.
    void ClickOn(const std::string& word) {
        std::string shot;
        const bool clicked = Eventually(
            [&] {
                shot = desk_->ScreenshotOf(westonWindow_, desk_->CurrentStep());
                const RunResult boxes = e2e::Run({"tesseract", shot, "stdout", "tsv"}, desk_->Env(),
                                                 milliseconds(30000));
                std::istringstream lines(boxes.out);
                for (std::string line; std::getline(lines, line);) {
                    std::vector<std::string> fields;
                    std::istringstream cells(line);
                    for (std::string cell; std::getline(cells, cell, '\t');) {
                        fields.push_back(cell);
                    }
                    if (fields.size() == 12 && fields[11].rfind(word, 0) == 0) {
                        desk_->Click(westonWindow_, std::stoi(fields[6]) + std::stoi(fields[8]) / 2,
                                     std::stoi(fields[7]) + std::stoi(fields[9]) / 2);
                        return true;
                    }
                }
                return false;
            },
            kTimeout);
        if (!clicked) {
            desk_->Fail("tesseract finds no \"" + word + "\" on weston's screen in " + shot);
        }
    }

    // The clipboard as a Wayland client pastes it; nothing when none is offered.
    std::optional<std::string> Paste() {
        const RunResult paste =
            e2e::Run({"wl-paste", "--no-newline"}, WaylandEnv(), milliseconds(5000));
        if (paste.status != 0) {
            return std::nullopt;
        }
        return paste.out;
    }

    // The program beside its store of one account, and the settings' verifier of its password;
    // returns the program's folder.
    std::string Install() {
        const std::string app = root_.path() + "/app";
        std::filesystem::create_directories(app);
        std::filesystem::copy_file(FromEnvironment("ORVANE_E2E_PROGRAM"), app + "/orvane");
        test::WriteBytes(app + "/data.dat",
                         test::ReferencePackStore({kMail}, ReferenceKeyText(kPassword)));
        std::filesystem::create_directories(desk_->ConfigFolder() + "/tovik");
        test::WriteBytes(
            test::SettingsFilePath(desk_->ConfigFolder()),
            "[General]\nButt=\"" + test::ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
        return app;
    }

    // The sign-in after a lock, the list back, and the program's end by Escape.
    void SignInAgainAndEnd(Process& program) {
        WaitForText("Enter the database password");
        ClickOn("Enter");  // the sign-in's label, so that it has the keyboard again
        Type(kPassword);
        Keys({"Return"});
        WaitForText("Orvane v2.0");
        Keys({"Escape"});
        EXPECT_EQ(program.WaitFor(kTimeout), std::optional<int>(0));
    }

    const test::TempFolder root_{"orvane-weston"};
    std::string screens_;
    std::unique_ptr<Desktop> desk_;
    std::unique_ptr<Process> weston_;
    std::string westonWindow_;
};

TEST_F(UnderWeston, SignInListCopyForgetLockAndSignInAgain) {
    const std::string app = Install();

    desk_->Step("orvane-cli copy");
    {
        const std::string passwordFile = root_.path() + "/password";
        test::WriteBytes(passwordFile, std::string(kPassword) + "\n");
        const int passwords = ::open(passwordFile.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(passwords, 0);
        Process copy({FromEnvironment("ORVANE_E2E_CLI"), "--store", app, "--password-fd", "3",
                      "copy", "Mail", "--clear-after", "1"},
                     WaylandEnv(), screens_ + "/orvane-cli.log", std::pair{passwords, 3});
        ::close(passwords);
        EXPECT_EQ(copy.WaitFor(kTimeout), std::optional<int>(5));
        const std::string said = test::TryReadBytes(screens_ + "/orvane-cli.log").value_or("");
        EXPECT_EQ(said.find("Clipboard emptied."), std::string::npos) << said;
        EXPECT_NE(said.find("keeps a copy of the password"), std::string::npos) << said;
        EXPECT_EQ(Paste().value_or("(nothing)"), kMail.password) << "what copy said is not so";
    }

    desk_->Step("sign-in");
    Process program({app + "/orvane"}, WaylandEnv(), screens_ + "/orvane.log");
    WaitForText("Enter the database password");
    Type(kPassword);
    Keys({"Return"});

    desk_->Step("list");
    WaitForText("Orvane v2.0");  // the list is checked by what it copies

    // wl-paste takes the keyboard focus to read the clipboard (weston offers no other way), so
    // the clipboard is read once the windows have ended.
    desk_->Step("copy");
    Keys({"ctrl+c"});
    WaitForText("to clipboard.");
    Keys({"Return"});

    desk_->Step("lock");
    ClickOn("v2.0");  // the main window's title
    Keys({"ctrl+l"});
    WaitForText("Enter the database password");
    // The windows withdrew their copy at the lock, and weston offers its own copy of it: they
    // say so.
    WaitForText("keeps");
    Keys({"Return"});

    desk_->Step("sign-in again");
    SignInAgainAndEnd(program);
    // What the windows said: weston still pastes the password they withdrew.
    EXPECT_EQ(Paste().value_or("(nothing)"), kMail.password);
}

// The real 45 seconds after a copy: the windows withdraw it, weston offers its own copy, and the
// windows say so, once a run: the lock after it has nothing of theirs to withdraw and says
// nothing.
TEST_F(UnderWeston, ACopyIsWithdrawnAfterItsTimeAndTheKeptCopyIsSaidOnce) {
    const std::string app = Install();
    desk_->Step("sign-in");
    Process program({app + "/orvane"}, WaylandEnv(), screens_ + "/orvane.log");
    WaitForText("Enter the database password");
    Type(kPassword);
    Keys({"Return"});
    WaitForText("Orvane v2.0");

    desk_->Step("copy");
    Keys({"ctrl+c"});
    WaitForText("copied");
    Keys({"Return"});

    desk_->Step("45 seconds later");
    WaitForText("keeps",
                std::chrono::duration_cast<milliseconds>(std::chrono::seconds(45)) + kTimeout);
    Keys({"Return"});

    desk_->Step("lock");
    ClickOn("v2.0");
    Keys({"ctrl+l"});
    // Had the lock said the kept copy again, its message would have taken the password typed
    // and the list would not come back.
    SignInAgainAndEnd(program);
    EXPECT_EQ(Paste().value_or("(nothing)"), kMail.password);
}

}  // namespace
}  // namespace orvane::e2e
