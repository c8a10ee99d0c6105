// SPDX-License-Identifier: GPL-3.0-or-later
// scripts/run.sh where there is no display, as a user meets it: started with no DISPLAY on a
// free port, it serves Orvane through VNC; a real VNC viewer (TigerVNC, on a display of the
// suite's own with openbox) connects to 127.0.0.1, and everything after that goes through the
// viewer: keys typed into it, its screen read by OCR, its clipboard. The files are checked with
// the oracle. Also: only loopback addresses listen on the port, another address of the machine
// is refused, and the command ends within two seconds of Orvane, its VNC server with it.
//
// "Another address" is 127.0.0.2: a loopback address like 127.0.0.1 but not it, so a server
// bound to every address would take it. The machine's network addresses are not dialled: tests
// talk to loopback only. The listening check covers them: a socket bound to 127.0.0.1 or ::1
// alone takes nothing else.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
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

constexpr milliseconds kWindowTimeout(20000);
// run.sh checks the packages first; x11vnc takes a few seconds to listen.
constexpr milliseconds kServeTimeout(60000);
constexpr milliseconds kEndTimeout(20000);

constexpr const char* kPassword = "Slate-Fox#31";
const ReferenceAccount kAccount{"Mail", "me@example.org", "Tide-Pool 88"};

// A port nothing listens on now, as the kernel picks one.
int FreePort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
                    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0;
    close(fd);
    if (!ok) {
        throw Failure("no free port");
    }
    return ntohs(address.sin_port);
}

// The local addresses with a socket listening on port, as ss shows them ("127.0.0.1:5900").
std::set<std::string> ListeningOn(const int port, const Environment& env) {
    const RunResult ss = Run({"ss", "-Hltn", "sport = :" + std::to_string(port)}, env);
    if (ss.status != 0) {
        throw Failure("ss failed: " + ss.err);
    }
    std::set<std::string> addresses;
    std::istringstream lines(ss.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string state, received, sent, local;
        if (fields >> state >> received >> sent >> local) {
            addresses.insert(local);
        }
    }
    return addresses;
}

// True when a connection to address:port is refused outright.
bool Refused(const char* address, const int port) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &target.sin_addr);
    const bool refused = connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0 &&
                         errno == ECONNREFUSED;
    close(fd);
    return refused;
}

// True once the process pid has ended: gone, or a zombie its parent has yet to reap.
bool Ended(const pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    return !(stat >> number >> name >> state) || state == "Z";
}

// When each of two processes ended, noted by a thread of its own that looks every 5 ms: a key
// press or a screenshot on the test's own thread would blur the times.
class EndTimes {
public:
    EndTimes(const pid_t first, const pid_t second) : pids_{first, second} {
        thread_ = std::thread([this] { Watch(); });
    }
    ~EndTimes() {
        stop_ = true;
        thread_.join();
    }
    EndTimes(const EndTimes&) = delete;
    EndTimes& operator=(const EndTimes&) = delete;

    // When the process (0: first, 1: second) ended, waiting up to timeout for it.
    std::optional<Clock::time_point> Of(const int which, const milliseconds timeout) const {
        const auto deadline = Clock::now() + timeout;
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (ends_[which] || Clock::now() >= deadline) {
                    return ends_[which];
                }
            }
            std::this_thread::sleep_for(milliseconds(20));
        }
    }

private:
    void Watch() {
        while (!stop_) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                for (int i = 0; i < 2; ++i) {
                    if (!ends_[i] && Ended(pids_[i])) {
                        ends_[i] = Clock::now();
                    }
                }
                if (ends_[0] && ends_[1]) {
                    return;
                }
            }
            std::this_thread::sleep_for(milliseconds(5));
        }
    }

    const pid_t pids_[2];
    mutable std::mutex mutex_;
    std::optional<Clock::time_point> ends_[2];
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class NoDisplay : public ::testing::Test {
protected:
    NoDisplay()
        : screens_(FromEnvironment("ORVANE_E2E_SCREENS", "e2e-screens") + "-vnc"),
          source_(FromEnvironment("ORVANE_SOURCE_DIR")) {
        std::filesystem::remove_all(screens_);
        desk_.emplace(root_.path(), screens_, kWindowTimeout);
        const std::string built = FromEnvironment("ORVANE_E2E_PROGRAM");
        if (built.empty() || source_.empty()) {
            throw Failure(
                "ORVANE_E2E_PROGRAM and ORVANE_SOURCE_DIR must name the built orvane "
                "and the source tree");
        }
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(built, folder_ + "/orvane");
    }

    // The environment of run.sh: the desktop's (home, settings, sanitizer options), without
    // its DISPLAY.
    Environment WithoutDisplay(const int port) const {
        Environment env;
        for (const std::string& entry : desk_->Env()) {
            if (entry.rfind("DISPLAY=", 0) != 0) {
                env.push_back(entry);
            }
        }
        env.push_back("ORVANE_PROGRAM=" + folder_ + "/orvane");
        env.push_back("ORVANE_VNC_PORT=" + std::to_string(port));
        return env;
    }

    // Waits until the viewer shows text (read by OCR from a screenshot of it), or no longer
    // shows it when shown is false.
    void WaitForText(const std::string& text, const bool shown = true) {
        const auto deadline = Clock::now() + kWindowTimeout;
        for (;;) {
            const std::string shot = desk_->ScreenshotOf(viewerWindow_, text);
            // Enlarged twice, the windows' small print reads reliably.
            const std::string enlarged = shot.substr(0, shot.size() - 4) + "-2x.png";
            e2e::Run({"convert", shot, "-resize", "200%", enlarged}, desk_->Env());
            const std::string read = desk_->ReadText(enlarged);
            if ((read.find(text) != std::string::npos) == shown) {
                return;
            }
            if (!served_->Running()) {
                desk_->Fail("run.sh ended (status " +
                            std::to_string(served_->Status().value_or(-1)) +
                            ") while the viewer was to show \"" + text + "\"");
            }
            if (Clock::now() >= deadline) {
                desk_->Fail(std::string("the viewer ") + (shown ? "does not show" : "still shows") +
                            " \"" + text + "\"; OCR read \"" + read + "\"");
            }
            std::this_thread::sleep_for(milliseconds(300));
        }
    }

    const test::TempFolder root_{"orvane-e2e"};
    std::string screens_;
    std::string source_;
    std::string folder_ = root_.path() + "/app";
    std::optional<Desktop> desk_;
    std::optional<Process> served_;
    std::string viewerWindow_;
};

TEST_F(NoDisplay, ServedThroughVncOnLoopbackOnlyAndEndsWithTheProgram) {
    Desktop& desk = *desk_;
    const int port = FreePort();

    // The password is registered beforehand: a first password is typed twice, into two dialogs
    // whose texts differ only in their title bars, which the viewer's OCR does not read.
    std::filesystem::create_directories(desk.ConfigFolder() + "/tovik");
    test::WriteBytes(
        desk.ConfigFolder() + "/tovik/pro.conf",
        "[General]\nButt=\"" + test::ReferenceVerifier(test::ReferenceKeyText(kPassword)) + "\"\n");

    desk.Step("serve");
    served_.emplace(std::vector<std::string>{source_ + "/scripts/run.sh"}, WithoutDisplay(port),
                    screens_ + "/run.log");
    const bool listening =
        Eventually([&] { return !ListeningOn(port, desk.Env()).empty() || !served_->Running(); },
                   kServeTimeout);
    ASSERT_TRUE(listening && served_->Running())
        << "run.sh did not serve port " << port << " (see " << screens_ << "/run.log)";
    const std::string loopback4 = "127.0.0.1:" + std::to_string(port);
    const std::string loopback6 = "[::1]:" + std::to_string(port);
    const std::set<std::string> addresses = ListeningOn(port, desk.Env());
    EXPECT_TRUE(addresses.count(loopback4) == 1) << "nothing listens on " << loopback4;
    for (const std::string& address : addresses) {
        EXPECT_TRUE(address == loopback4 || address == loopback6)
            << "port " << port << " also listens on " << address;
    }
    EXPECT_TRUE(Refused("127.0.0.2", port)) << "127.0.0.2 should be refused";

    desk.Step("connect");
    Process viewer({"vncviewer", "127.0.0.1::" + std::to_string(port)}, desk.Env(),
                   screens_ + "/viewer.log");
    viewerWindow_ = desk.WaitForWindow("Orvane - TigerVNC", &viewer);

    desk.Step("sign-in");
    WaitForText("Enter the database password");
    desk.Type(kPassword);
    desk.Keys({"Return"});

    desk.Step("add");
    WaitForText("Database Help");  // the main window's menu bar
    desk.Keys({"ctrl+a"});
    WaitForText("Show Password");
    TypeAccount(desk, kAccount);
    desk.Keys({"Return"});
    EXPECT_TRUE(StoreHolds(folder_ + "/data.dat", {kAccount}, kPassword, kWindowTimeout))
        << "the account typed through the viewer should be stored";

    desk.Step("copy password");
    WaitForText("Show Password", false);
    desk.Keys({"space", "ctrl+c"});  // the added name is the current row; Space selects it
    WaitForText("Password copied to clipboard.");
    // The server hands the copied text to the viewer, which puts it on its own clipboard.
    EXPECT_TRUE(Eventually([&] { return desk.Clipboard() == kAccount.password; }, kWindowTimeout))
        << "the viewer's clipboard should receive the password";
    desk.Keys({"Return"});
    WaitForText("Password copied to clipboard.", false);
    desk.Screenshot("the viewer with the main window");

    desk.Step("exit");
    // Orvane's own process: the built program run.sh starts, by its whole command line.
    const std::string program = std::filesystem::canonical(folder_ + "/orvane").string();
    const RunResult found = e2e::Run({"pgrep", "-f", "^" + program + "$"}, desk.Env());
    ASSERT_EQ(found.status, 0) << "Orvane's process was not found";
    const pid_t orvane = static_cast<pid_t>(std::stol(found.out));
    // The main window takes the keys back once the message has gone; through the viewer that
    // can come after the key, and a user presses Escape again.
    const EndTimes ends(orvane, served_->Pid());
    std::optional<Clock::time_point> orvaneEnded;
    for (int press = 0; press < 4 && !orvaneEnded; ++press) {
        desk.Activate(viewerWindow_);
        desk.Keys({"Escape"});
        orvaneEnded = ends.Of(0, kEndTimeout / 4);
    }
    if (!orvaneEnded) {
        const std::string shot = desk.ScreenshotOf(viewerWindow_, "still running");
        FAIL() << "after Escape the viewer shows \"" << desk.ReadText(shot) << "\"; running: "
               << e2e::Run({"pgrep", "-af", folder_ + "/orvane"}, desk.Env()).out;
    }
    // run.sh ends within two seconds of Orvane, however busy the machine: its VNC server and
    // window manager get a second after TERM before KILL.
    const std::optional<Clock::time_point> runEnded = ends.Of(1, kEndTimeout);
    ASSERT_TRUE(runEnded) << "run.sh did not end after Orvane";
    const auto delay = std::chrono::duration_cast<milliseconds>(*runEnded - *orvaneEnded).count();
    std::cout << "run.sh ended " << delay << " ms after Orvane\n";
    EXPECT_LE(delay, 2000) << "run.sh should end within two seconds of Orvane";
    const std::optional<int> ended = served_->WaitFor(kEndTimeout);
    EXPECT_EQ(ended, std::optional<int>(0)) << "run.sh should end, with status 0, when Orvane ends";
    EXPECT_EQ(ListeningOn(port, desk.Env()), std::set<std::string>{})
        << "the VNC server should end with the command";
    EXPECT_EQ(e2e::Run({"pgrep", "-f", "rfbport " + std::to_string(port)}, desk.Env()).status, 1)
        << "a process of the command outlived it";
    EXPECT_TRUE(StoreHolds(folder_ + "/data.dat", {kAccount}, kPassword, kWindowTimeout));
    EXPECT_EQ(FilesBelow(desk.ConfigFolder()), std::vector<std::string>{"tovik/pro.conf"});
}

}  // namespace
}  // namespace orvane::e2e
