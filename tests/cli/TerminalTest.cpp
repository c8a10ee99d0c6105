// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli at a terminal: the built program on a pseudo-terminal of the test's own, the keys
// typed into it and the terminal's settings read back from its other end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPassword = "Blue-Harbor7";

// The program running on a terminal of its own; the test holds both ends.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& args, const std::string& configHome) {
        if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return;
        }
        ::tcgetattr(slave_, &before_);
        const std::string program = CliProgram();
        const std::string config = "XDG_CONFIG_HOME=" + configHome;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(master_);
            ::login_tty(slave_);  // its own session, the terminal its controlling one
            ::putenv(const_cast<char*>(config.c_str()));
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
    }
    ~OnTerminal() {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
        ::close(slave_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    // Waits (at most 10 s) until the program has shown text; false when it has not.
    bool WaitFor(const std::string& text) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (shown_.find(text, seen_) == std::string::npos) {
            if (std::chrono::steady_clock::now() > until) {
                return false;
            }
            ReadSome(100);
        }
        seen_ = shown_.find(text, seen_) + text.size();
        return true;
    }
    void Type(const std::string& keys) const {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    void Signal(const int signal) const { ::kill(pid_, signal); }
    // The wait status once the program ended (at most 10 s), and what it showed meanwhile.
    int End() {
        int status = -1;
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                break;
            }
            ReadSome(100);
        }
        while (ReadSome(50)) {
        }
        return status;
    }
    bool EchoOn() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return (now.c_lflag & ECHO) != 0;
    }
    // True when the terminal's settings are those it had before the program ran.
    bool AsBefore() const {
        termios now{};
        ::tcgetattr(slave_, &now);
        return now.c_lflag == before_.c_lflag && now.c_iflag == before_.c_iflag &&
               now.c_oflag == before_.c_oflag && now.c_cflag == before_.c_cflag;
    }
    const std::string& Shown() const { return shown_; }

private:
    bool ReadSome(const int ms) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, ms) <= 0) {
            return false;
        }
        char buffer[512];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        shown_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int slave_ = -1;
    termios before_{};
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string shown_;
    std::size_t seen_ = 0;
};

// One kind of prompt: the command that reaches it and the prompts answered on the way.
struct Prompt {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> before;  // prompt, then what is typed
    std::string prompt;
    bool echoOff;
    int statusAtEnd;   // the exit status when the input ends there
    std::string next;  // at the end of the input the command goes on to this prompt, if any
};

class Terminal : public ::testing::Test {
protected:
    Terminal() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
        const std::string keyText = ReferenceKeyText(kPassword);
        WriteBytes(folder_ + "/data.dat", ReferencePackStore({{"Mail", "me", "pw"}}, keyText));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(keyText) + "\"\n");
    }

    std::vector<Prompt> Prompts() const {
        const std::string master = "Master password: ";
        const std::vector<std::string> store = {"--store", folder_};
        const auto with = [&store](std::vector<std::string> args) {
            args.insert(args.begin(), store.begin(), store.end());
            return args;
        };
        const std::pair<std::string, std::string> signIn{master, std::string(kPassword) + "\n"};
        return {
            {"the master password", with({"list"}), {}, master, true, 1, ""},
            {"the master password on --password-fd 0, a terminal",
             with({"--password-fd", "0", "list"}),
             {},
             master,
             true,
             1,
             ""},
            {"an account's password",
             with({"add", "Forum", "--account", "me"}),
             {signIn},
             "Password: ",
             true,
             1,
             ""},
            {"a question", with({"rm", "Mail"}), {signIn}, "are you sure? [y/N] ", false, 1, ""},
            {"a field that is no secret",
             with({"add", "Forum"}),
             {signIn},
             "Account: ",
             false,
             1,
             "Password: "},
        };
    }

    TempFolder root_{"orvane-cli-terminal"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
};

// Every way out of every prompt leaves the terminal as it was; a signal ends the run as that
// signal does (a shell shows 128 + its number: 130 for Ctrl+C), and nothing is changed.
TEST_F(Terminal, EveryWayOutOfAPromptLeavesTheTerminalAsItWas) {
    const std::string store = ReadBytes(folder_ + "/data.dat");
    struct Way {
        const char* what;
        std::string keys;  // typed at the prompt, or nothing: sent as signal
        int signal;
    };
    const Way ways[] = {
        {"Ctrl+C", "\x03", SIGINT},
        {"SIGTERM", "", SIGTERM},
        {"SIGHUP", "", SIGHUP},
        {"Ctrl+\\", "\x1c", SIGQUIT},
    };
    for (const Prompt& prompt : Prompts()) {
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(prompt.what) + ", " + way.what);
            OnTerminal run(prompt.args, config_);
            for (const auto& [shown, typed] : prompt.before) {
                ASSERT_TRUE(run.WaitFor(shown)) << run.Shown();
                run.Type(typed);
            }
            ASSERT_TRUE(run.WaitFor(prompt.prompt)) << run.Shown();
            EXPECT_EQ(run.EchoOn(), !prompt.echoOff);
            if (way.keys.empty()) {
                run.Signal(way.signal);
            } else {
                run.Type(way.keys);
            }
            const int status = run.End();
            ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << run.Shown();
            EXPECT_EQ(WTERMSIG(status), way.signal);
            EXPECT_TRUE(run.AsBefore());
            EXPECT_EQ(ReadBytes(folder_ + "/data.dat"), store);
        }
    }
}

// The end of the input (Ctrl+D) at a prompt: the prompt's line ends before anything more is
// said, the terminal is as it was, and the command ends with its status or goes on to ask the
// next thing.
TEST_F(Terminal, TheEndOfTheInputEndsThePromptsLine) {
    for (const Prompt& prompt : Prompts()) {
        SCOPED_TRACE(prompt.what);
        OnTerminal run(prompt.args, config_);
        for (const auto& [shown, typed] : prompt.before) {
            ASSERT_TRUE(run.WaitFor(shown)) << run.Shown();
            run.Type(typed);
        }
        ASSERT_TRUE(run.WaitFor(prompt.prompt)) << run.Shown();
        run.Type("\x04");
        if (!prompt.next.empty()) {
            ASSERT_TRUE(run.WaitFor(prompt.next)) << run.Shown();
            EXPECT_NE(run.Shown().find(prompt.prompt + "\r\n" + prompt.next), std::string::npos)
                << run.Shown();
            run.Type("\x04");
        }
        const int status = run.End();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << ": " << run.Shown();
        EXPECT_EQ(WEXITSTATUS(status), prompt.statusAtEnd) << run.Shown();
        const std::string& last = prompt.next.empty() ? prompt.prompt : prompt.next;
        const std::size_t at = run.Shown().rfind(last);
        ASSERT_NE(at, std::string::npos) << run.Shown();
        EXPECT_EQ(run.Shown().substr(at + last.size(), 2), "\r\n") << run.Shown();
        EXPECT_TRUE(run.AsBefore());
    }
}

// A signal sent from outside while open's prompt edits a line (the terminal in readline's mode,
// bracketed paste on) ends the run as that signal does, the terminal's settings put back and
// bracketed paste switched off again.
TEST_F(Terminal, ASignalFromOutsideAtTheOpenPromptLeavesTheTerminalAsItWas) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(signal);
        OnTerminal run({"--store", folder_, "open"}, config_);
        ASSERT_TRUE(run.WaitFor("Master password: ")) << run.Shown();
        run.Type(std::string(kPassword) + "\n");
        ASSERT_TRUE(run.WaitFor("orvane> ")) << run.Shown();
        run.Type("lis");
        ASSERT_TRUE(run.WaitFor("lis")) << run.Shown();
        EXPECT_FALSE(run.AsBefore());
        run.Signal(signal);
        const int status = run.End();
        ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << ": " << run.Shown();
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_TRUE(run.AsBefore());
        const std::string& shown = run.Shown();
        const std::size_t on = shown.rfind("\x1b[?2004h");
        ASSERT_NE(on, std::string::npos) << shown;
        EXPECT_NE(shown.find("\x1b[?2004l", on), std::string::npos) << shown;
    }
}

// A name the user typed is echoed with its control characters escaped on a terminal, as list
// shows stored names: the terminal shows it and does not obey it.
TEST_F(Terminal, ANameEchoedToTheTerminalIsEscaped) {
    OnTerminal run({"--store", folder_, "add", "N\x1b[5mblink", "--account", "a"}, config_);
    ASSERT_TRUE(run.WaitFor("Master password: ")) << run.Shown();
    run.Type(std::string(kPassword) + "\n");
    ASSERT_TRUE(run.WaitFor("Password: ")) << run.Shown();
    run.Type("pw\n");
    ASSERT_TRUE(run.WaitFor("Again: ")) << run.Shown();
    run.Type("pw\n");
    const int status = run.End();
    ASSERT_TRUE(WIFEXITED(status)) << run.Shown();
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.Shown();
    EXPECT_NE(run.Shown().find("Account \"N\\x1b[5mblink\" added."), std::string::npos)
        << run.Shown();
    EXPECT_EQ(run.Shown().find('\x1b'), std::string::npos) << run.Shown();
}

}  // namespace
}  // namespace orvane::test
