// SPDX-License-Identifier: GPL-3.0-or-later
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
    // The terminal has kColumns columns and kRows rows.
    static constexpr int kColumns = 80;
    static constexpr int kRows = 24;

    TerminalRun(const std::vector<std::string>& args, const std::vector<std::string>& env) {
        std::vector<std::string> argv = {CliProgram()};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::string> envp = env;
        const std::vector<char*> a = ExecPointers(argv);
        const std::vector<char*> e = ExecPointers(envp);
        winsize size{};
        size.ws_row = kRows;
        size.ws_col = kColumns;
        pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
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
    // Many bytes at once, as a paste gives them: written in pieces while what the program shows
    // meanwhile is read, so that neither side waits for the other.
    void Paste(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            pollfd watched{master_, POLLOUT, 0};
            if (::poll(&watched, 1, 50) > 0 && (watched.revents & POLLOUT) != 0) {
                const ssize_t put = ::write(master_, bytes.data() + at,
                                            std::min<std::size_t>(512, bytes.size() - at));
                ASSERT_GT(put, 0);
                at += static_cast<std::size_t>(put);
            }
            while (ReadSome(0)) {
            }
        }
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
    // Reads until the program has shown nothing more for a while: its drawing is done.
    void Settle() {
        for (;;) {
            pollfd watched{master_, POLLIN, 0};
            if (::poll(&watched, 1, 300) <= 0 || !ReadSome(0)) {
                return;
            }
        }
    }
    const std::string& Transcript() const { return transcript_; }
    // Every byte the program wrote, escape sequences and all.
    const std::string& Raw() const { return raw_; }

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
        raw_.append(buffer, static_cast<std::size_t>(got));
        carry_.append(buffer, static_cast<std::size_t>(got));
        // The text as the tests read it: no carriage returns, and without the switches of
        // bracketed paste that readline sends around every line.
        std::size_t i = 0;
        for (; i < carry_.size(); ++i) {
            if (carry_[i] == '\x1b') {
                const std::string rest = carry_.substr(i, 8);
                if (rest == "\x1b[?2004h" || rest == "\x1b[?2004l") {
                    i += 7;
                    continue;
                }
                if (rest.size() < 8 && (std::string("\x1b[?2004h").rfind(rest, 0) == 0)) {
                    break;  // perhaps one, cut by the read: the next read tells
                }
            }
            if (carry_[i] != '\r') {
                pending_ += carry_[i];
                transcript_ += carry_[i];
            }
        }
        carry_.erase(0, i);
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::string pending_;
    std::string transcript_;
    std::string raw_;
    std::string carry_;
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

// What a terminal shows after bytes: drawn by pyte, a terminal emulator, on a screen of
// TerminalRun's size.
struct Screen {
    std::vector<std::string> rows;
    int cursorColumn = -1;
    int cursorRow = -1;
    // The last row that starts with text, or -1.
    int LastRowStarting(const std::string& text) const {
        for (int row = static_cast<int>(rows.size()) - 1; row >= 0; --row) {
            if (rows[static_cast<std::size_t>(row)].rfind(text, 0) == 0) {
                return row;
            }
        }
        return -1;
    }
};

Screen Drawn(const std::string& bytes) {
    const TempFolder folder{"orvane-cli-screen"};
    const std::string input = folder.path() + "/screen.in";
    WriteBytes(input, bytes);
    const std::string command = std::string("/usr/bin/python3 ") + ORVANE_SCREEN_SCRIPT + " " +
                                std::to_string(TerminalRun::kColumns) + " " +
                                std::to_string(TerminalRun::kRows) + " < " + input;
    Screen screen;
    FILE* const drawn = ::popen(command.c_str(), "r");
    if (drawn == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return screen;
    }
    std::string text;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, drawn)) > 0;) {
        text.append(buffer, got);
    }
    EXPECT_EQ(::pclose(drawn), 0) << command;
    std::size_t from = 0;
    for (std::size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1) {
        const std::string line = text.substr(from, end - from);
        if (line.rfind("cursor ", 0) == 0) {
            std::sscanf(line.c_str(), "cursor %d %d", &screen.cursorColumn, &screen.cursorRow);
        } else {
            screen.rows.push_back(line);
        }
    }
    EXPECT_EQ(screen.rows.size(), static_cast<std::size_t>(TerminalRun::kRows)) << text;
    return screen;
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
    // Up brings the last line back: the terminal shows it after the prompt.
    run->Type("\x1b[A");
    run->Settle();
    const Screen up = Drawn(run->Raw());
    ASSERT_GE(up.cursorRow, 0);
    EXPECT_EQ(up.rows[static_cast<std::size_t>(up.cursorRow)], "orvane> search B\xC3\x89TA");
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

// --- the line editing, as a terminal shows it ---

// A line of 300 characters on a terminal of 80 columns wraps over four rows; the arrows move
// through it and an edit in its middle leaves every row as the line now reads; the command
// gets the line as edited.
TEST_F(CliPrompt, ALongLineWrapsAndIsEditedInPlace) {
    const auto run = Open();
    SignIn(*run);
    std::string line = "bogus";
    for (int i = 0; line.size() < 300; ++i) {
        line += static_cast<char>('a' + i % 26);
    }
    run->Type(line);
    for (int i = 0; i < 120; ++i) {
        run->Type("\x1b[D");  // Left
    }
    run->Type("XY");
    for (int i = 0; i < 10; ++i) {
        run->Type("\x1b[C");  // Right
    }
    run->Type("\x7f");  // Backspace
    std::size_t cursor = line.size() - 120;
    line.insert(cursor, "XY");
    cursor += 2 + 10;
    line.erase(--cursor, 1);
    run->Settle();

    const Screen screen = Drawn(run->Raw());
    const std::string shown = "orvane> " + line;
    const int top = screen.LastRowStarting("orvane> bogus");
    ASSERT_GE(top, 0) << run->Transcript();
    for (std::size_t row = 0; row * TerminalRun::kColumns < shown.size(); ++row) {
        EXPECT_EQ(screen.rows.at(static_cast<std::size_t>(top) + row),
                  shown.substr(row * TerminalRun::kColumns, TerminalRun::kColumns))
            << "row " << row;
    }
    const std::size_t at = std::string("orvane> ").size() + cursor;
    EXPECT_EQ(screen.cursorRow, top + static_cast<int>(at / TerminalRun::kColumns));
    EXPECT_EQ(screen.cursorColumn, static_cast<int>(at % TerminalRun::kColumns));

    run->Type("\r");
    EXPECT_NE(run->Until("orvane> ").find("Unknown command \"" + line + "\""), std::string::npos);
    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
}

// A character of two columns (CJK) or of four UTF-8 bytes (an emoji) is one key for Backspace
// and the arrows: the cursor stands where the terminal shows the character's end, and the
// command gets whole characters, never a part of one.
// The same under a UTF-8 locale and under the C locale: the terminal speaks UTF-8 either way.
TEST_F(CliPrompt, WideCharactersAndEmojiAreWholeCharacters) {
    for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
        SCOPED_TRACE(locale);
        std::vector<std::string> env = Environment();
        env.push_back(locale);
        const auto run = std::make_unique<TerminalRun>(
            std::vector<std::string>{"--store", folder_, "open"}, env);
        SignIn(*run);
        const std::string cjk = "\xE4\xB8\xAD\xE6\x96\x87";  // U+4E2D U+6587, two columns each
        const std::string emoji = "\xF0\x9F\x98\x80";        // U+1F600, two columns
        run->Type("bogus" + cjk + emoji);
        run->Type("\x7f");    // the emoji goes
        run->Type("\x1b[D");  // Left, over U+6587
        run->Type("x");
        run->Settle();
        Screen screen = Drawn(run->Raw());
        ASSERT_GE(screen.cursorRow, 0);
        EXPECT_EQ(screen.rows[static_cast<std::size_t>(screen.cursorRow)],
                  "orvane> bogus\xE4\xB8\xADx\xE6\x96\x87");
        EXPECT_EQ(screen.cursorColumn, 8 + 5 + 2 + 1);

        run->Type("\x1b[F");  // End
        run->Type("\x7f\x7f\x7f");
        run->Type("ok");
        run->Settle();
        screen = Drawn(run->Raw());
        EXPECT_EQ(screen.rows[static_cast<std::size_t>(screen.cursorRow)], "orvane> bogusok");
        EXPECT_EQ(screen.cursorColumn, 8 + 7);
        run->Type("\r");
        EXPECT_NE(run->Until("orvane> ").find("Unknown command \"bogusok\""), std::string::npos);
        run->Type("quit\r");
        EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    }
}

// On a terminal that understands no escape sequences (TERM=dumb) the prompt sends none, and
// editing still works.
TEST_F(CliPrompt, ADumbTerminalGetsNoEscapeSequences) {
    std::vector<std::string> env = Environment();
    for (std::string& entry : env) {
        if (entry.rfind("TERM=", 0) == 0) {
            entry = "TERM=dumb";
        }
    }
    auto run =
        std::make_unique<TerminalRun>(std::vector<std::string>{"--store", folder_, "open"}, env);
    SignIn(*run);
    run->Type("lisx\x7ft\r");
    EXPECT_NE(run->Until("orvane> ").find("alpha\nBeta\nMail\n"), std::string::npos);
    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    EXPECT_EQ(run->Raw().find('\x1b'), std::string::npos) << run->Raw();
}

// 10,000 bytes pasted at the prompt reach the command whole: nothing is dropped.
TEST_F(CliPrompt, APastedLineOfTenThousandBytesArrivesWhole) {
    const auto run = Open();
    SignIn(*run);
    std::string word = "bogus";
    for (int i = 0; word.size() < 10000; ++i) {
        word += static_cast<char>('0' + i % 10);
    }
    run->Paste(word + "\r");
    const std::string shown = run->Until("orvane> ", 60s);
    EXPECT_NE(shown.find("Unknown command \"" + word + "\""), std::string::npos) << shown.size();
    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
}

// A line that starts with no command's name (a password typed at the wrong prompt) is not
// kept: Up brings back the command before it.
TEST_F(CliPrompt, UpDoesNotBringBackALineThatMayBeAPassword) {
    const auto run = Open();
    SignIn(*run);
    Command(*run, "list");
    // The hint names the prompt's own help.
    EXPECT_NE(
        Command(*run, kPassword)
            .find("Unknown command \"" + std::string(kPassword) + "\". 'help' lists the commands."),
        std::string::npos);
    run->Type("\x1b[A");
    run->Settle();
    Screen screen = Drawn(run->Raw());
    EXPECT_EQ(screen.rows[static_cast<std::size_t>(screen.cursorRow)], "orvane> list");
    run->Type("\x1b[A");  // nothing older
    run->Settle();
    screen = Drawn(run->Raw());
    EXPECT_EQ(screen.rows[static_cast<std::size_t>(screen.cursorRow)], "orvane> list");
    run->Type("\x03quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
}

// --- the idle time and Ctrl+C ---

// Nobody answers a command's password prompt or question: after --idle seconds the command is
// not done, open ends and the store is let go. The master password's prompt gives up alike.
TEST_F(CliPrompt, NobodyAtAPromptEndsOpenAndLetsTheStoreGo) {
    struct Case {
        const char* what;
        std::string line;  // typed at orvane> ; empty: the master password's prompt waits
        std::string prompt;
    };
    const Case cases[] = {
        {"an account's password", "add New --account a", "Password: "},
        {"a question", "rm Mail", "[y/N] "},
        {"the master password", "", "Master password: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto run = Open({"--idle", "2"});
        if (!c.line.empty()) {
            SignIn(*run);
            run->Type(c.line + "\r");
        }
        run->Until(c.prompt);
        EXPECT_EQ(run->Wait(), 1) << run->Transcript();
        EXPECT_NE(run->Transcript().find("Nothing was typed for 2 seconds; nothing was done."),
                  std::string::npos)
            << run->Transcript();
        EXPECT_EQ(Stored(), kStore);
        EXPECT_EQ(RunCli({{"--store", folder_, "list"},
                          std::vector<std::string>{kPassword},
                          {},
                          {"XDG_CONFIG_HOME=" + config_}})
                      .status,
                  0);
    }
}

// The idle time counts from the last key: a line typed slowly, over more than --idle seconds,
// is taken.
TEST_F(CliPrompt, TheIdleTimeCountsFromTheLastKey) {
    const auto run = Open({"--idle", "2"});
    SignIn(*run);
    for (const char key : std::string("list   ")) {
        run->Type(std::string(1, key));
        std::this_thread::sleep_for(700ms);
    }
    run->Type("\r");
    EXPECT_NE(run->Until("orvane> ").find("alpha\nBeta\nMail\n"), std::string::npos);
    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
}

// Ctrl+C at a command's question or password prompt ends that command, not open: nothing is
// changed and the prompt comes back.
TEST_F(CliPrompt, CtrlCAtAQuestionCancelsTheCommandOnly) {
    const auto run = Open();
    SignIn(*run);
    for (const auto& [line, prompt] : std::vector<std::pair<std::string, std::string>>{
             {"rm Mail", "[y/N] "}, {"add New --account a", "Password: "}}) {
        SCOPED_TRACE(line);
        run->Type(line + "\r");
        run->Until(prompt);
        run->Type("\x03");
        EXPECT_NE(run->Until("orvane> ").find("Cancelled; nothing was done."), std::string::npos);
    }
    EXPECT_NE(Command(*run, "list").find("alpha\nBeta\nMail\n"), std::string::npos);
    run->Type("quit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    EXPECT_EQ(Stored(), kStore);
}

// --- the words of a line ---

// ~, ~/ and $HOME stand for the home folder outside single quotes; exit ends as quit does.
TEST_F(CliPrompt, TheHomeFolderIsExpandedInFileArguments) {
    const auto run = Open();
    SignIn(*run);
    Command(*run, "export --csv ~/tilde.csv");
    Command(*run, "export --csv \"$HOME/dollar.csv\"");
    Command(*run, "export --csv $HOME/bare.csv");
    EXPECT_NE(Command(*run, "export --csv '~/quoted.csv'").find("~/quoted.csv"), std::string::npos);
    run->Type("exit\r");
    EXPECT_EQ(run->Wait(), 0) << run->Transcript();
    for (const char* name : {"tilde.csv", "dollar.csv", "bare.csv"}) {
        EXPECT_TRUE(fs::is_regular_file(home_ + "/" + name)) << name << run->Transcript();
    }
    EXPECT_FALSE(fs::exists(home_ + "/quoted.csv"));
}

}  // namespace
}  // namespace orvane::test
