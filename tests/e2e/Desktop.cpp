// SPDX-License-Identifier: GPL-3.0-or-later
#include "Desktop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/Files.h"

namespace orvane::e2e {
namespace {

// Sets up a private X server, with a window manager if wanted, and works it through command-line
// tools: xdotool for windows and input, import for pictures, tesseract for reading them and xclip
// for the clipboard. The constructor builds env_ step by step, and the tools find the display
// through the DISPLAY entry added once the server has reported its number. Input goes to the
// window with the focus, so callers use WaitForWindow before Type or Keys. Step names the current
// phase, which then appears in picture names and in the message that Fail throws.
constexpr milliseconds kPoll(100);
// Allowed once for Xvfb and then anew for openbox.
constexpr milliseconds kStartTimeout(20000);

// For messages: 15000 ms gives "15 s", 1500 ms gives "1.5 s".
std::string Seconds(const milliseconds span) {
    std::ostringstream text;
    text << static_cast<double>(span.count()) / 1000.0 << " s";
    return text.str();
}

// xdotool matches titles with an extended regular expression.
std::string ExactTitle(const std::string& title) {
    // The anchors keep a title from matching longer ones that contain it, and the backslash makes
    // special characters literal: "Import..." becomes "^Import\.\.\.$".
    std::string pattern = "^";
    for (const char c : title) {
        if (std::strchr(".[]()*+?^$|\\{}", c) != nullptr) {
            pattern += '\\';
        }
        pattern += c;
    }
    return pattern + "$";
}

// Blank lines are dropped, so empty output gives an empty list, which the callers take as "no
// window".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

// Makes a text fit for a file name: "File > Import..." becomes "file-import". A run of other
// characters gives one dash, and none is left at either end. A text without letters or digits
// gives an empty label.
std::string FileLabel(const std::string& text) {
    std::string label;
    for (const char c : text) {
        const bool keep = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (keep) {
            label += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (!label.empty() && label.back() != '-') {
            label += '-';
        }
    }
    while (!label.empty() && label.back() == '-') {
        label.pop_back();
    }
    return label;
}

std::string Joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "\"" : ", \"") + item + "\"";
    }
    return text.empty() ? "none" : text;
}

// The display number Xvfb writes to its -displayfd descriptor once it accepts clients.
std::string ReadDisplayNumber(const int fd, Process& server) {
    // Read byte by byte up to the newline, because the digits may arrive in pieces: "1" alone
    // could be the start of "12". Each poll lasts at most 100 ms, so a server that has died is
    // noticed long before the deadline.
    std::string number;
    const auto deadline = Clock::now() + kStartTimeout;
    while (Clock::now() < deadline) {
        pollfd wait = {fd, POLLIN, 0};
        if (poll(&wait, 1, static_cast<int>(kPoll.count())) > 0) {
            char c = 0;
            // No byte despite a ready descriptor means end of file or an error; no number can
            // follow.
            if (read(fd, &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                return number;
            }
            number += c;
        }
        if (!server.Running()) {
            break;
        }
    }
    throw Failure("Xvfb did not start (no display number within " + Seconds(kStartTimeout) + ")");
}

}  // namespace

Desktop::Desktop(std::string root, std::string screens, const milliseconds windowTimeout,
                 const WindowManager manager)
    : root_(std::move(root)),
      screens_(std::move(screens)),
      config_(root_ + "/config"),
      windowTimeout_(windowTimeout),
      manager_(manager) {
    // config_ is made from the member root_, as the parameter of that name has been moved from;
    // root_ therefore has to be declared before config_.
    std::filesystem::create_directories(config_);
    std::filesystem::create_directories(root_ + "/home");
    std::filesystem::create_directories(root_ + "/runtime");
    // The XDG rules ask for a runtime folder that only its owner can access.
    std::filesystem::permissions(root_ + "/runtime", std::filesystem::perms::owner_all);
    std::filesystem::create_directories(screens_);

    const char* const path = std::getenv("PATH");
    // Built from scratch: of the caller's environment, PATH and the sanitizer options enter the
    // list, so the caller's own DISPLAY, HOME and settings folder are not in it.
    env_ = {std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"),
            "HOME=" + root_ + "/home", "XDG_CONFIG_HOME=" + config_,
            "XDG_RUNTIME_DIR=" + root_ + "/runtime", "LANG=C.UTF-8"};
    // In the sanitizer build the program reports through these.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* const value = std::getenv(name); value != nullptr) {
            env_.push_back(std::string(name) + "=" + value);
        }
    }

    int fds[2] = {-1, -1};
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw Failure("pipe failed");
    }
    // Handed to Xvfb as descriptor 3; moved up first so that dup2 never meets itself.
    const int writeEnd = fcntl(fds[1], F_DUPFD_CLOEXEC, 10);
    close(fds[1]);
    // The destructor does not run for an object whose constructor throws, so the descriptors are
    // closed by hand on the way out.
    try {
        server_ = std::make_unique<Process>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                                     "-screen", "0", "1024x768x24"},
            env_, screens_ + "/xvfb.log", std::pair{writeEnd, 3});
    } catch (...) {
        close(fds[0]);
        close(writeEnd);
        throw;
    }
    // With this copy closed, Xvfb holds the write end, and its death shows as end of file in
    // ReadDisplayNumber. Left open here, the pipe would never report that.
    close(writeEnd);
    try {
        display_ = ":" + ReadDisplayNumber(fds[0], *server_);
    } catch (...) {
        close(fds[0]);
        throw;
    }
    close(fds[0]);
    // From here on the tools find the server; a Run of an X program before this line would have no
    // display.
    env_.push_back("DISPLAY=" + display_);
    // The pointer rests in a corner, away from every window (no hover, no tooltip).
    Run({"xdotool", "mousemove", "1020", "764"}, env_);
    if (manager_ == WindowManager::None) {
        return;
    }

    windowManager_ = std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable"},
                                               env_, screens_ + "/openbox.log");
    // The manager is in charge once it has announced itself on the root window.
    const auto deadline = Clock::now() + kStartTimeout;
    // Until the manager sets this property, xprop's answer has no "window id" in it. Going on
    // earlier could open windows that nobody manages or gives the focus.
    while (Run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, env_).out.find("window id") ==
           std::string::npos) {
        if (Clock::now() >= deadline || !windowManager_->Running()) {
            throw Failure("openbox did not start on " + display_ + " within " +
                          Seconds(kStartTimeout) + " (see " + screens_ + "/openbox.log)");
        }
        std::this_thread::sleep_for(kPoll);
    }
}

Desktop::~Desktop() {
    // The helpers and the window manager are clients of the server, so they go first and the
    // server last.
    helpers_.clear();
    windowManager_.reset();
    server_.reset();
}

void Desktop::Step(const std::string& name) {
    step_ = name;
}

// With mayFail a failed command gives an empty string, the same as a command that printed nothing;
// without it, Fail throws.
std::string Desktop::Xdotool(const std::vector<std::string>& args, const bool mayFail) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const RunResult result = Run(argv, env_);
    if (result.status != 0 && !mayFail) {
        Fail(Describe(argv) + " failed (status " + std::to_string(result.status) +
             "): " + result.err);
    }
    return result.status == 0 ? result.out : std::string();
}

// xdotool search ends with an error status when nothing matches, which is an ordinary answer here,
// hence mayFail.
std::vector<std::string> Desktop::FindVisible(const std::string& title) {
    return Lines(Xdotool({"search", "--onlyvisible", "--name", ExactTitle(title)}, true));
}

std::string Desktop::ActiveWindow() {
    // getactivewindow relies on a property that a window manager keeps. Without one, the X input
    // focus is asked for instead.
    const std::vector<std::string> lines = Lines(
        Xdotool({manager_ == WindowManager::None ? "getwindowfocus" : "getactivewindow"}, true));
    return lines.empty() ? std::string() : lines.front();
}

// The pattern "." matches any title that is not empty, and %@ applies getwindowname to all the
// windows found.
std::vector<std::string> Desktop::VisibleWindowTitles() {
    return Lines(Xdotool({"search", "--onlyvisible", "--name", ".", "getwindowname", "%@"}, true));
}

// Being visible is not enough: the window must have the focus too, or the keys sent next would go
// elsewhere. Returns the window's id and leaves a picture of the screen.
std::string Desktop::WaitForWindow(const std::string& title, Process* const watched) {
    const auto deadline = Clock::now() + windowTimeout_;
    for (;;) {
        const std::vector<std::string> ids = FindVisible(title);
        if (!ids.empty()) {
            const std::string active = ActiveWindow();
            if (std::find(ids.begin(), ids.end(), active) != ids.end()) {
                Screenshot(title);
                return active;
            }
        }
        // Looked at after the search, so a window found in this round still counts even if the
        // program ends right then. A status that is not known is reported as -1.
        if (watched != nullptr && !watched->Running()) {
            Screenshot("ended-waiting-for-" + title);
            Fail("the program ended (status " + std::to_string(watched->Status().value_or(-1)) +
                 ") while the suite waited for the window \"" + title +
                 "\"; visible windows: " + Joined(VisibleWindowTitles()));
        }
        // Tested after a search, so there is at least one look however short the timeout is.
        if (Clock::now() >= deadline) {
            const std::vector<std::string> visible = VisibleWindowTitles();
            // Taken before Fail, whose message names the last picture.
            Screenshot("timeout-waiting-for-" + title);
            Fail("the window \"" + title + "\" did not appear with the focus within " +
                 Seconds(windowTimeout_) + (ids.empty() ? "" : " (it is shown but not focused)") +
                 "; visible windows: " + Joined(visible));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

void Desktop::WaitForWindowGone(const std::string& title) {
    const auto deadline = Clock::now() + windowTimeout_;
    // A window that is merely hidden counts as gone, because the search covers visible ones.
    while (!FindVisible(title).empty()) {
        if (Clock::now() >= deadline) {
            Screenshot("still-shown-" + title);
            Fail("the window \"" + title + "\" was still shown after " + Seconds(windowTimeout_));
        }
        std::this_thread::sleep_for(kPoll);
    }
}

std::string Desktop::ShotPath(const std::string& label) {
    char number[16];
    // The two-digit number keeps the pictures in the order they were taken. The third, in step
    // "File > Import..." with label "Import accounts from:", is
    // 03-file-import-import-accounts-from.png.
    std::snprintf(number, sizeof number, "%02d", ++shots_);
    return screens_ + "/" + number + "-" + FileLabel(step_) + "-" + FileLabel(label) + ".png";
}

std::string Desktop::Screenshot(const std::string& label) {
    const std::string path = ShotPath(label);
    const RunResult result = Run({"import", "-window", "root", path}, env_);
    if (result.status != 0) {
        throw Failure("import could not take a screenshot: " + result.err);
    }
    // Set on success alone, so a failure message never points to a picture that was not taken.
    lastScreenshot_ = path;
    return path;
}

std::string Desktop::ScreenshotOf(const std::string& window, const std::string& label) {
    const std::string path = ShotPath(label);
    const RunResult result = Run({"import", "-window", window, path}, env_);
    if (result.status != 0) {
        Fail("import could not take a screenshot of window " + window + ": " + result.err);
    }
    lastScreenshot_ = path;
    return path;
}

std::string Desktop::ReadText(const std::string& picture) {
    const RunResult result = Run({"tesseract", picture, "stdout"}, env_, milliseconds(30000));
    if (result.status != 0) {
        Fail("tesseract could not read " + picture + ": " + result.err);
    }
    // Runs of blanks and line breaks become one space, so a phrase can be found even where the
    // picture wraps it: "a\n\n b" gives "a b".
    std::string text;
    for (const char c : result.out) {
        const bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (!space) {
            text += c;
        } else if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The pause of 40 ms between characters gives the program time to take each one.
void Desktop::Type(const std::string& text) {
    Xdotool({"type", "--delay", "40", text});
}

void Desktop::Keys(const std::vector<std::string>& keys) {
    // Each item is one stroke or chord, pressed in turn: {"alt+f", "i"} opens a menu and then
    // picks from it.
    std::vector<std::string> args = {"key", "--delay", "150"};
    args.insert(args.end(), keys.begin(), keys.end());
    Xdotool(args);
}

void Desktop::Activate(const std::string& window) {
    // A failure is ignored, so a caller that needs the focus has to check for it, as WaitForWindow
    // does.
    Xdotool({"windowactivate", "--sync", window}, true);
}

void Desktop::Click(const std::string& window, const int x, const int y) {
    // x and y count from the window's own corner, not from the screen's.
    Xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
}

Desktop::Geometry Desktop::GeometryOf(const std::string& window) {
    Geometry geometry;
    for (const std::string& line : Lines(Xdotool({"getwindowgeometry", "--shell", window}))) {
        // In "WIDTH=640" the sign is at 5, so the key is "WIDTH" and the number starts at 6. Other
        // keys are passed over, and a missing one leaves the field as Geometry sets it.
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const int value = std::atoi(line.c_str() + equals + 1);
        if (key == "X") {
            geometry.x = value;
        } else if (key == "Y") {
            geometry.y = value;
        } else if (key == "WIDTH") {
            geometry.width = value;
        } else if (key == "HEIGHT") {
            geometry.height = value;
        }
    }
    return geometry;
}

std::optional<std::string> Desktop::Clipboard() {
    const RunResult result =
        Run({"xclip", "-o", "-selection", "clipboard"}, env_, milliseconds(10000));
    // xclip fails when nobody owns the clipboard or the owner offers no text. That gives nullopt,
    // which differs from an empty text.
    if (result.status != 0) {
        return std::nullopt;
    }
    return result.out;
}

Process& Desktop::OfferClipboard(const std::string& text) {
    // The count of helpers so far names the file: offered-0.txt, then offered-1.txt.
    const std::string file = root_ + "/offered-" + std::to_string(helpers_.size()) + ".txt";
    test::WriteBytes(file, text);
    // -quiet keeps xclip in the foreground, so the Process kept here is the one that owns the
    // clipboard. The call does not wait for the takeover; callers poll for it.
    helpers_.push_back(std::make_unique<Process>(
        std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", file}, env_,
        screens_ + "/xclip.log"));
    // The reference stays valid when more helpers are added, since the vector holds pointers, and
    // ends with the Desktop.
    return *helpers_.back();
}

void Desktop::Fail(const std::string& message) {
    throw Failure(message + "\n  step: " + step_ + "\n  last screenshot: " + lastScreenshot_);
}

}  // namespace orvane::e2e
