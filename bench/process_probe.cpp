// SPDX-License-Identifier: GPL-3.0-or-later
// One measured run of a whole program on the X display named by DISPLAY (bench/process_bench.sh
// runs it many times and takes medians):
//
//   process_probe startup TITLE -- PROGRAM [ARG...]
//       From the fork to the map of the first window titled TITLE: wall time, then the program
//       is killed and its processor time (user + system) and peak resident memory are taken
//       from wait4. Prints "wall_ms cpu_ms peak_kib".
//   process_probe open PASSWORD SIGNIN MAIN -- PROGRAM [ARG...]
//       Waits for the window SIGNIN, types PASSWORD, then measures from the Enter key to the
//       map of the window MAIN: wall time and the processor time of all the program's threads
//       (/proc schedstat, in nanoseconds), then its peak resident memory of the whole run.
//       Prints "open_ms open_cpu_ms peak_kib".
//   process_probe register PASSWORD SIGNIN CONFIRM MAIN -- PROGRAM [ARG...]
//       The first sign-in of a user, as the user makes it: PASSWORD typed in SIGNIN, then again
//       in CONFIRM, and the window MAIN waited for. Measures nothing (a warm-up).
//   process_probe read FILE
//       The time this process takes to read FILE whole from the page cache (it reads it once
//       before to bring it there; the best of five reads). Prints "read_ms".
//
// The map is seen as it happens, from the X server's own notification: no polling interval is
// added to either side of a comparison.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto kWindowTimeout = 60s;

// A window may go between its notification and the question asked about it (a frame the window
// manager drops, a window Qt makes and destroys): such errors leave the answer empty.
int IgnoreXError(Display*, XErrorEvent*) {
    return 0;
}

double Milliseconds(const Clock::duration elapsed) {
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

// The program under measurement, started by fork and exec; killed and reaped on every path.
class Child {
public:
    explicit Child(const std::vector<std::string>& command) : started_(Clock::now()) {
        pid_ = fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            dup2(2, 1);  // the probe's standard output carries the figures alone
            std::vector<char*> argv;
            for (const std::string& word : command) {
                argv.push_back(const_cast<char*>(word.c_str()));
            }
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            std::perror(argv[0]);
            _exit(127);
        }
    }
    ~Child() {
        if (!reaped_) {
            Kill();
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    Clock::time_point Started() const { return started_; }
    bool Ended() const {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid_;
    }
    // Kills the program and reaps it; what it used over its whole run.
    rusage Kill() {
        kill(pid_, SIGKILL);
        rusage usage{};
        int status = 0;
        wait4(pid_, &status, 0, &usage);
        reaped_ = true;
        return usage;
    }

private:
    Clock::time_point started_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// The processor time of every thread of a running process so far, in nanoseconds.
std::uint64_t ThreadsCpuNanoseconds(const pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(tasks.c_str()), &closedir);
    if (!folder) {
        throw std::runtime_error("cannot list " + tasks);
    }
    std::uint64_t total = 0;
    while (const dirent* entry = readdir(folder.get())) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        std::uint64_t onCpu = 0;
        if (stat >> onCpu) {
            total += onCpu;
        }
    }
    return total;
}

double CpuMilliseconds(const rusage& usage) {
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The X server's notifications of windows made and mapped, and the keyboard of a user.
class Screen {
public:
    Screen() : display_(XOpenDisplay(nullptr)) {
        XSetErrorHandler(&IgnoreXError);
        if (display_ == nullptr) {
            throw std::runtime_error("cannot open the X display (DISPLAY)");
        }
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            throw std::runtime_error("the X server lacks the XTEST extension");
        }
        netWmName_ = XInternAtom(display_, "_NET_WM_NAME", False);
        utf8_ = XInternAtom(display_, "UTF8_STRING", False);
        // Every window made at the top learns to tell this client when it is mapped.
        XSelectInput(display_, XDefaultRootWindow(display_), SubstructureNotifyMask);
        XSync(display_, False);
    }
    ~Screen() { XCloseDisplay(display_); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // Blocks until a window titled title is mapped; the moment it was seen. Throws when the
    // program ends first or nothing comes within the time-out.
    Clock::time_point WaitForMap(const std::string& title, const Child& child) {
        const Clock::time_point deadline = Clock::now() + kWindowTimeout;
        for (;;) {
            while (XPending(display_) > 0) {
                XEvent event;
                XNextEvent(display_, &event);
                const Clock::time_point seen = Clock::now();
                if (event.type == CreateNotify) {
                    Watch(event.xcreatewindow.window);
                    if (Shown(event.xcreatewindow.window) &&
                        Title(event.xcreatewindow.window) == title) {
                        return seen;  // mapped before this client could watch it
                    }
                } else if (event.type == MapNotify && event.xmap.event == event.xmap.window &&
                           Title(event.xmap.window) == title) {
                    return seen;
                }
            }
            if (child.Ended()) {
                throw std::runtime_error("the program ended before showing \"" + title + "\"");
            }
            if (Clock::now() > deadline) {
                throw std::runtime_error("no window \"" + title + "\" within a minute");
            }
            pollfd connection{XConnectionNumber(display_), POLLIN, 0};
            poll(&connection, 1, 20);
        }
    }

    // Presses and releases the key of each character (lower-case letters and digits), as a
    // keyboard does, to whichever window has the focus.
    void Type(const std::string& text) {
        for (const char c : text) {
            Key(XStringToKeysym(std::string(1, c).c_str()));
        }
    }
    void Key(const KeySym symbol) {
        const KeyCode code = XKeysymToKeycode(display_, symbol);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        XSync(display_, False);
    }

private:
    void Watch(const Window window) {
        XSelectInput(display_, window, StructureNotifyMask);
        XSync(display_, False);
    }
    bool Shown(const Window window) {
        XWindowAttributes attributes{};
        return XGetWindowAttributes(display_, window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    }
    std::string Title(const Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::string title;
        if (XGetWindowProperty(display_, window, netWmName_, 0, 1024, False, utf8_, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            title.assign(reinterpret_cast<const char*>(data), count);
        }
        if (data != nullptr) {
            XFree(data);
        }
        return title;
    }

    Display* display_;
    Atom netWmName_ = None;
    Atom utf8_ = None;
};

int Startup(const std::string& title, const std::vector<std::string>& command) {
    Screen screen;
    Child child(command);
    const Clock::time_point mapped = screen.WaitForMap(title, child);
    const rusage usage = child.Kill();
    std::printf("%.3f %.3f %ld\n", Milliseconds(mapped - child.Started()), CpuMilliseconds(usage),
                usage.ru_maxrss);
    return 0;
}

int Open(const std::string& password, const std::string& signIn, const std::string& main,
         const std::vector<std::string>& command) {
    Screen screen;
    Child child(command);
    screen.WaitForMap(signIn, child);
    // The dialog settles (focus, first paint) and takes the typed characters before the
    // measured part begins.
    std::this_thread::sleep_for(500ms);
    screen.Type(password);
    std::this_thread::sleep_for(300ms);
    const std::uint64_t cpuBefore = ThreadsCpuNanoseconds(child.Pid());
    const Clock::time_point enter = Clock::now();
    screen.Key(XK_Return);
    const Clock::time_point mapped = screen.WaitForMap(main, child);
    const std::uint64_t cpuAfter = ThreadsCpuNanoseconds(child.Pid());
    const rusage usage = child.Kill();
    std::printf("%.3f %.3f %ld\n", Milliseconds(mapped - enter),
                static_cast<double>(cpuAfter - cpuBefore) / 1e6, usage.ru_maxrss);
    return 0;
}

int Register(const std::string& password, const std::string& signIn, const std::string& confirm,
             const std::string& main, const std::vector<std::string>& command) {
    Screen screen;
    Child child(command);
    for (const std::string& title : {signIn, confirm}) {
        screen.WaitForMap(title, child);
        std::this_thread::sleep_for(500ms);  // focus and first paint, as in Open
        screen.Type(password);
        screen.Key(XK_Return);
    }
    screen.WaitForMap(main, child);
    child.Kill();
    return 0;
}

void ReadWhole(const std::string& path, std::vector<char>& buffer) {
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        throw std::runtime_error("cannot open " + path);
    }
    ssize_t got = 0;
    while ((got = read(file, buffer.data(), buffer.size())) > 0) {
    }
    close(file);
    if (got < 0) {
        throw std::runtime_error("cannot read " + path);
    }
}

// The best of a few reads: on a busy machine a single read may wait for the processor, and the
// figure stands for what reading costs, not for the wait.
int Read(const std::string& path) {
    std::vector<char> buffer(1 << 20);
    ReadWhole(path, buffer);
    Clock::duration best = Clock::duration::max();
    for (int i = 0; i < 5; ++i) {
        const Clock::time_point start = Clock::now();
        ReadWhole(path, buffer);
        best = std::min(best, Clock::now() - start);
    }
    std::printf("%.3f\n", Milliseconds(best));
    return 0;
}

// The words after "--".
std::vector<std::string> CommandAfterSeparator(const int argc, char** argv, const int from) {
    if (from >= argc || std::string(argv[from]) != "--" || from + 1 >= argc) {
        throw std::invalid_argument("the program to run follows \"--\"");
    }
    return {argv + from + 1, argv + argc};
}

}  // namespace

int main(int argc, char** argv) try {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "startup" && argc > 3) {
        return Startup(argv[2], CommandAfterSeparator(argc, argv, 3));
    }
    if (mode == "open" && argc > 5) {
        return Open(argv[2], argv[3], argv[4], CommandAfterSeparator(argc, argv, 5));
    }
    if (mode == "register" && argc > 6) {
        return Register(argv[2], argv[3], argv[4], argv[5], CommandAfterSeparator(argc, argv, 6));
    }
    if (mode == "read" && argc == 3) {
        return Read(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: process_probe startup TITLE -- PROGRAM [ARG...]\n"
                 "       process_probe open PASSWORD SIGNIN MAIN -- PROGRAM [ARG...]\n"
                 "       process_probe register PASSWORD SIGNIN CONFIRM MAIN -- PROGRAM [ARG...]\n"
                 "       process_probe read FILE\n");
    return 2;
} catch (const std::exception& failure) {
    std::fprintf(stderr, "process_probe: %s\n", failure.what());
    return 1;
}
