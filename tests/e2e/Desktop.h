// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Process.h"

// A private X display for the end-to-end suite: Xvfb on a display number it picks itself
// (no TCP), openbox as the window manager (it gives the focus to new windows and back to the
// owner when a dialog closes, as a desktop does) or none at all, and the tools a user's hands
// and eyes stand for: xdotool for keys and windows, xclip for the clipboard, ImageMagick's
// import for screenshots and tesseract to read a message box.
namespace orvane::e2e {

// What the suite reports when the program does not do what a user expects.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class WindowManager { Openbox, None };

class Desktop {
public:
    // root: a private folder for the session (its settings and home live there); screens:
    // where screenshots and the logs of the display, the window manager and xclip go.
    Desktop(std::string root, std::string screens, milliseconds windowTimeout,
            WindowManager manager = WindowManager::Openbox);
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // The environment every child gets: this display, the session's own XDG_CONFIG_HOME and
    // HOME, and the parent's PATH.
    const Environment& Env() const { return env_; }
    const std::string& ConfigFolder() const { return config_; }

    // Names the step for screenshots and messages.
    void Step(const std::string& name);
    const std::string& CurrentStep() const { return step_; }

    // Waits until a window whose title is exactly title is shown and has the focus (the
    // window manager's active window; the X input focus where there is none); its id.
    // Takes a screenshot of it. On timeout (or when watched ends first) throws a Failure that
    // names the window, the visible windows and the path of a screenshot of the screen.
    std::string WaitForWindow(const std::string& title, Process* watched = nullptr);
    // Waits until no window with that exact title is shown.
    void WaitForWindowGone(const std::string& title);
    std::vector<std::string> VisibleWindowTitles();

    // Screenshot of the whole screen, or of one window; the file's path.
    std::string Screenshot(const std::string& label);
    std::string ScreenshotOf(const std::string& window, const std::string& label);
    const std::string& LastScreenshot() const { return lastScreenshot_; }
    // The text tesseract reads in a picture, spaces and line breaks folded to single spaces.
    std::string ReadText(const std::string& picture);

    // Keys and typing, sent to the window that has the focus.
    void Type(const std::string& text);
    void Keys(const std::vector<std::string>& keys);
    // Gives window the focus, as a click on its title bar would.
    void Activate(const std::string& window);
    // The window under the mouse pointer at x, y (relative to window) gets a left click.
    void Click(const std::string& window, int x, int y);
    struct Geometry {
        int x = 0, y = 0, width = 0, height = 0;
    };
    Geometry GeometryOf(const std::string& window);

    // The text on the CLIPBOARD selection, or nothing when no program offers one.
    std::optional<std::string> Clipboard();
    // Another program takes the clipboard with text (xclip, kept running until it loses it).
    Process& OfferClipboard(const std::string& text);

    // Throws a Failure with message, the step and the last screenshot's path.
    [[noreturn]] void Fail(const std::string& message);

private:
    std::string Xdotool(const std::vector<std::string>& args, bool mayFail = false);
    std::vector<std::string> FindVisible(const std::string& title);
    std::string ActiveWindow();
    std::string ShotPath(const std::string& label);

    std::string root_;
    std::string screens_;
    std::string config_;
    milliseconds windowTimeout_;
    WindowManager manager_;
    Environment env_;
    std::string display_;
    std::unique_ptr<Process> server_;
    std::unique_ptr<Process> windowManager_;
    std::vector<std::unique_ptr<Process>> helpers_;
    std::string step_ = "start";
    int shots_ = 0;
    std::string lastScreenshot_ = "(none taken yet)";
};

}  // namespace orvane::e2e
