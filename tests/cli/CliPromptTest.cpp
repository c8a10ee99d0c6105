// The prompt of open, typed at through a pseudo-terminal as a person types: one sign-in for many
// commands, the lock held meanwhile, Ctrl+C, Ctrl+D, quit and the idle end; and no line typed
// ever reaches the disk. No display: copy is left to the end-to-end tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Accounts = std::vector<ReferenceAccount>;

constexpr const char* kPassword = "Blue-Harbor7";

const Accounts kStore = {
    {"Mail", "me@example.org", "m41l"},
    {"alpha", "al", "alpha pass"},
    {"Beta", "b\xE9ta", "b3ta/PW=x"},
};

// orvane-cli on the slave side of a pseudo-terminal, its controlling terminal; what it writes
// is read from the master side, what is typed written to it.
class TerminalRun {
public:
    TerminalRun(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv = {CliProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envp = env;
        const std::vector<char*> a = ExecPointers(argv);
        const std::vector<char*> e = ExecPointers(envp);
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            ::execve(a[0], a.data(), e.data());
            ::_exit(127);
        }
    }
    ~TerminalRun() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) {
            ::close(master_);
        }
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool Started() const { return pid_ > 0; }

    void Type(const std::string& keys) {
        ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }
    // What the program wrote up to and including the next needle, line ends as "\n"; what it
    // wrote before, when the needle does not come within the time.
    std::string Until(const std::string& needle, const std::chrono::seconds within = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            const std::size_t at = pending_.find(needle);
            if (at != std::string::npos) {
                std::string seen = pending_.substr(0, at + needle.size());
                pending_.erase(0, at + needle.size());
                return seen;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) {
                ADD_FAILURE() << "no \"" << needle << "\" in: " << pending_;
                return std::exchange(pending_, {});
            }
        }
    }
    // The exit status, or -1 when the program is still running after the time.
    int Wait(const std::chrono::seconds within = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            ReadSome(50);  // a full terminal buffer would hold the program up
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return *status_;
            }
        }
        return -1;
    }
    const std::string& Transcript() const { return transcript_; }

private:
    bool ReadSome(const int ms) {
        pollfd watched{master_, POLLIN, 0};
        if (::poll(&watched, 1, ms) <= 0) {
            return ms > 0 && (watched.revents & (POLLHUP | POLLERR)) == 0;
        }
        char buffer[4096];
        const ssize_t got = ::read(master_, buffer, sizeof buffer);
        if (got <= 0) {
            return false;
        }
        for (ssize_t i = 0; i < got; ++i) {
            if (buffer[i] != '\r') {
                pending_ += buffer[i];
                transcript_ += buffer[i];
            }
        }
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string pending_;
    std::string transcript_;
};

// Every regular file under folder, by path.
std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory()) {
            files.insert(entry.path().string());
        }
    }
    return files;
}

std::size_t Count(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (std::size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + 1)) {
        ++count;
    }
    return count;
}

class CliPrompt : public ::testing::Test {
protected:
    CliPrompt() {
        for (const std::string& folder : {folder_, config_, home_}) {
            fs::create_directories(folder);
        }
        fs::create_directories(config_ + "/tovik");
        WriteBytes(store_, ReferencePackStore(kStore, ReferenceKeyText(kPassword)));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    }

    // Home and every XDG folder inside the test's folder; no display.
    std::vector<std::string> Environment() const {
        return EnvironmentWith({"HOME=" + home_, "XDG_CONFIG_HOME=" + config_,
                                "XDG_DATA_HOME=" + home_ + "/.local/share",
                                "XDG_STATE_HOME=" + home_ + "/.local/state",
                                "XDG_CACHE_HOME=" + home_ + "/.cache",
                                "XDG_RUNTIME_DIR=" + home_ + "/run",
                                "DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "TERM=xterm"});
    }
    std::unique_ptr<TerminalRun> Open(std::vector<std::string> args = {}) {
        args.insert(args.begin(), {"--store", folder_, "open"});
        auto run = std::make_unique<TerminalRun>(args, Environment());
        EXPECT_TRUE(run->Started());
        return run;
    }
    // Signs in at the prompt of run and waits for the first orvane> .
    static void SignIn(TerminalRun& run) {
        run.Until("Master password: ");
        run.Type(std::string(kPassword) + "\r");
        run.Until("orvane> ");
    }
    // A command typed, and what it printed up to the next prompt.
    static std::string Command(TerminalRun& run, const std::string& line) {
        run.Type(line + "\r");
        return run.Until("orvane> ");
    }
    Accounts Stored() const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(kPassword));
    }

    TempFolder root_{"orvane-cli-prompt"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string home_ = root_ / "home";
    std::string store_ = folder_ + "/data.dat";
};

TEST_F(CliPrompt, OneSignInServesManyCommandsWhileTheStoreStaysLocked) {
    const std::set<std::string> before = FilesUnder(root_.path());
    const auto run = Open();
    SignIn(*run);

    EXPECT_NE(Command(*run, "list").find("list\nalpha\nBeta\nMail\n"), std::string::npos);
    run->Type("add \"New One\" --account someone\r");
    run->Until("Password: ");
    run->Type("acc-pass-1\r");
    run->Until("Again: ");
    run->Type("acc-pass-1\r");
    EXPECT_NE(run->Until("orvane> ").find("Account \"New One\" added."), std::string::npos);
    EXPECT_NE(Command(*run, "show 'New One' --reveal")
                  .find("Name: New One\nAccount: someone\nPassword: acc-pass-1\n"),
              std::string::npos);
    EXPECT_NE(Command(*run, "search B\xC3\x89TA").find("2. Beta (account \"b\xC3\xA9ta\")\n"),
              std::string::npos);
    // Up brings the last line back, drawn again after the prompt.
    run->Type("\x1b[A");
    run->Until("orvane> search B\xC3\x89TA");
    EXPECT_NE(Command(*run, "").find("2. Beta (account \"b\xC3\xA9ta\")\n"), std::string::npos);
    EXPECT_NE(Command(*run, "bogus").find("Unknown command \"bogus\""), std::string::npos);
    EXPECT_NE(Command(*run, "show \"unclosed").find("is not closed"), std::string::npos);

    // Meanwhile the store is held: another run is refused.
    const CliResult other = RunCli({{"--store", folder_, "list"},
                                    std::vector<std::string>{kPassword},
                                    {},
                                    {"XDG_CONFIG_HOME=" + config_}});
    EXPECT_EQ(other.status, 3) << other.err;

    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    EXPECT_EQ(Count(run->Transcript(), "Master password"), 1U) << run->Transcript();
    Accounts expected = kStore;
    expected.push_back({"New One", "someone", "acc-pass-1"});
    EXPECT_EQ(Stored(), expected);

    // Nothing of what was typed reached a file: the same files as before, the store and the
    // settings, and no other.
    EXPECT_EQ(FilesUnder(root_.path()), before);
    // The lock went with the program.
    EXPECT_EQ(RunCli({{"--store", folder_, "list"},
                      std::vector<std::string>{kPassword},
                      {},
                      {"XDG_CONFIG_HOME=" + config_}})
                  .status,
              0);
}

TEST_F(CliPrompt, AWrongPasswordEndsWithStatusTwo) {
    const auto run = Open();
    run->Until("Master password: ");
    run->Type("not-the-password\r");
    EXPECT_EQ(run->Wait(), 2) << run->Transcript();
    EXPECT_EQ(Count(run->Transcript(), "orvane> "), 0U);
}

TEST_F(CliPrompt, CtrlCDropsTheLineAndCtrlDEnds) {
    const auto run = Open();
    SignIn(*run);
    run->Type("rm alph\x03");
    EXPECT_NE(run->Until("orvane> ").find("^C"), std::string::npos);
    // The dropped words are gone: this line is list alone, and the program still answers.
    EXPECT_NE(Command(*run, "list").find("list\nalpha\nBeta\nMail\n"), std::string::npos);
    run->Type("\x04");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    EXPECT_EQ(Stored(), kStore);
}

TEST_F(CliPrompt, WithoutACommandItEndsByItselfAndLetsTheStoreGo) {
    const auto run = Open({"--idle", "1"});
    SignIn(*run);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
    EXPECT_NE(run->Transcript().find("No command for 1 second: the store is closed."),
              std::string::npos)
        << run->Transcript();
    EXPECT_EQ(RunCli({{"--store", folder_, "list"},
                      std::vector<std::string>{kPassword},
                      {},
                      {"XDG_CONFIG_HOME=" + config_}})
                  .status,
              0);
}

}  // namespace
}  // namespace orvane::test
