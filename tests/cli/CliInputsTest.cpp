// SPDX-License-Identifier: GPL-3.0-or-later
// What orvane-cli takes in and gives out beyond the store: a terminal (a pseudo-terminal driven
// by the test), descriptors it was or was not handed, inputs that never end or are too large,
// export targets that are no files, standard output, and an export killed while it writes.
// Stores are written by the independent oracle and read back with it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;
using Clock = std::chrono::steady_clock;

constexpr const char* kPassword = "Blue-Harbor7";
constexpr const char* kNoDescriptorMessage = "--password-fd names no open descriptor.";

// A name that clears the screen and moves the cursor home, an account with a bell and a C1
// byte (0x9D, shown as U+009D), a password with a DEL.
const Accounts kTricky = {
    {"evil\x1b[2J\x1b[H", "bell\x07here\x9D", "del\x7Fpw"},
    {"plain", "me", "pw"},
};

// Runs fn until it is true or the time is up; true when it became true.
template <typename Fn>
bool Eventually(Fn fn, std::chrono::milliseconds within) {
    const auto end = Clock::now() + within;
    while (!fn()) {
        if (Clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class CliInputs : public ::testing::Test {
protected:
    CliInputs() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
    }

    void Start(const Accounts& accounts) {
        WriteBytes(store_, ReferencePackStore(accounts, ReferenceKeyText(kPassword)));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
    }
    Accounts StoreNow() const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(kPassword));
    }
    std::vector<std::string> Env() const { return {"XDG_CONFIG_HOME=" + config_}; }

    // Through the runner: passwords on descriptor 3 (none: no descriptor at all).
    CliResult Run(
        std::vector<std::string> args,
        std::optional<std::vector<std::string>> passwords = std::vector<std::string>{kPassword},
        const std::string& input = {}) {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli({args, passwords, input, Env()});
    }

    // The program's argv on top of --store, with the passwords on descriptor 3 when given.
    std::vector<std::string> Argv(const std::vector<std::string>& args, bool passwordFd3) const {
        std::vector<std::string> argv = {CliProgram(), "--store", folder_};
        if (passwordFd3) {
            argv.insert(argv.end(), {"--password-fd", "3"});
        }
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }

    TempFolder root_{"orvane-cli-inputs"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

// Replaces the child's process image by argv with the test's settings folder; never returns.
[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::string& config) {
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
}

// orvane-cli on a pseudo-terminal of its own (its controlling terminal and descriptors 0 to 2);
// descriptor 3, when given a file, holds password lines.
class OnTerminal {
public:
    OnTerminal(const std::vector<std::string>& argv, const std::string& config,
               const std::optional<std::string>& passwordFile) {
        pid_ = ::forkpty(&master_, nullptr, nullptr, nullptr);
        if (pid_ < 0) {
            throw std::runtime_error("forkpty failed");
        }
        if (pid_ == 0) {
            if (passwordFile) {
                const int fd = ::open(passwordFile->c_str(), O_RDONLY);
                ::dup2(fd, 3);
            }
            Exec(argv, config);
        }
    }
    ~OnTerminal() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(master_);
    }
    OnTerminal(const OnTerminal&) = delete;
    OnTerminal& operator=(const OnTerminal&) = delete;

    // Reads what the terminal shows until it holds text (true) or 20 s pass.
    bool WaitFor(const std::string& text) {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (shown_.find(text) == std::string::npos) {
            if (Clock::now() >= end || !ReadSome(100)) {
                if (Clock::now() >= end) {
                    return false;
                }
            }
        }
        return true;
    }
    void Type(const std::string& text) const {
        if (::write(master_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            throw std::runtime_error("cannot type on the terminal");
        }
    }
    bool EchoOn() const {
        termios settings{};
        ::tcgetattr(master_, &settings);
        return (settings.c_lflag & ECHO) != 0;
    }
    // Reads to the end of the output and the exit status (-1 when it did not end in 20 s).
    int End() {
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            ReadSome(50);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                while (ReadSome(50)) {
                }
                status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return status_;
            }
        }
        return -1;
    }
    const std::string& Shown() const { return shown_; }

private:
    // False when nothing came within ms milliseconds, or the terminal is closed.
    bool ReadSome(int ms) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, ms) <= 0) {
            return false;
        }
        char bytes[4096];
        const ssize_t got = ::read(master_, bytes, sizeof bytes);
        if (got <= 0) {
            return false;
        }
        shown_.append(bytes, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    int status_ = -1;
    std::string shown_;
};

// orvane-cli started in the background: standard input and descriptor 3 from files, standard
// output and error into files of the folder work.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::string& config, const std::string& work,
          const std::string& input, const std::optional<std::string>& fd3)
        : out_(work + "/child-out"), err_(work + "/child-err") {
        pid_ = ::fork();
        if (pid_ < 0) {
            throw std::runtime_error("fork failed");
        }
        if (pid_ == 0) {
            ::setsid();
            ::dup2(::open(input.c_str(), O_RDONLY), 0);
            ::dup2(::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            ::dup2(::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
            if (fd3) {
                ::dup2(::open(fd3->c_str(), O_RDONLY), 3);
            }
            for (int fd = fd3 ? 4 : 3; fd < 256; ++fd) {
                ::close(fd);
            }
            Exec(argv, config);
        }
    }
    ~Child() {
        if (status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t pid() const { return pid_; }
    // The exit status, 128 + the signal that ended it, or -1 when it is still running.
    int Wait(std::chrono::milliseconds within) {
        Eventually(
            [&] {
                int status = 0;
                if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                }
                return status_ >= 0;
            },
            within);
        return status_;
    }
    std::string Err() const { return TryReadBytes(err_).value_or(""); }

private:
    std::string out_;
    std::string err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

// --- The terminal ---

TEST_F(CliInputs, PasswordFdOnATerminalAsksWithoutEchoAsThePromptDoes) {
    Start(kTricky);
    // Descriptor 0 is the terminal; the prompt is written there, echo goes off first.
    OnTerminal terminal(Argv({"--password-fd", "0", "list"}, false), config_, std::nullopt);
    ASSERT_TRUE(terminal.WaitFor("Master password: ")) << terminal.Shown();
    EXPECT_FALSE(terminal.EchoOn()) << "the password would show as it is typed";
    terminal.Type(std::string(kPassword) + "\n");
    EXPECT_EQ(terminal.End(), 0) << terminal.Shown();
    EXPECT_EQ(terminal.Shown().find(kPassword), std::string::npos)
        << "the password was echoed: " << terminal.Shown();
    EXPECT_NE(terminal.Shown().find("plain"), std::string::npos) << terminal.Shown();
    EXPECT_TRUE(terminal.EchoOn()) << "echo not given back";
}

TEST_F(CliInputs, ControlCharactersInStoredTextAreEscapedOnlyOnATerminal) {
    Start(kTricky);
    const std::string passwords = root_ / "passwords";
    WriteBytes(passwords, std::string(kPassword) + "\n");
    const std::string escapedName = "evil\\x1b[2J\\x1b[H";
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> shown;  // on a terminal
        std::vector<std::string> raw;    // into a file
    } cases[] = {
        {{"list"}, {escapedName + "\r\nplain"}, {std::string(kTricky[0].name) + "\nplain\n"}},
        {{"show", "plain", "--reveal"}, {"Name: plain"}, {"Name: plain\n"}},
        {{"show", kTricky[0].name, "--reveal"},
         {"Name: " + escapedName, "Account: bell\\x07here\\x9d", "Password: del\\x7fpw"},
         {"Name: " + kTricky[0].name + "\n", "Account: bell\x07here\xC2\x9D\n",
          "Password: del\x7Fpw\n"}},
    };
    for (const auto& c : cases) {
        OnTerminal terminal(Argv(c.args, true), config_, passwords);
        EXPECT_EQ(terminal.End(), 0) << c.args[0] << ": " << terminal.Shown();
        EXPECT_EQ(terminal.Shown().find('\x1b'), std::string::npos)
            << c.args[0] << ": an escape sequence reached the terminal: " << terminal.Shown();
        for (const std::string& part : c.shown) {
            EXPECT_NE(terminal.Shown().find(part), std::string::npos)
                << part << " in " << terminal.Shown();
        }
        const CliResult piped = Run(c.args);
        EXPECT_EQ(piped.status, 0) << piped.err;
        for (const std::string& part : c.raw) {
            EXPECT_NE(piped.out.find(part), std::string::npos) << part << " in " << piped.out;
        }
    }
    // JSON escapes them itself: raw on a terminal as well.
    OnTerminal json(Argv({"list", "--json"}, true), config_, passwords);
    EXPECT_EQ(json.End(), 0) << json.Shown();
    EXPECT_NE(json.Shown().find("\"evil\\u001b[2J\\u001b[H\""), std::string::npos) << json.Shown();
}

// --- Descriptors ---

TEST_F(CliInputs, DescriptorsTheCallerDidNotOpenAreRefused) {
    Start(kTricky);
    const std::string before = ReadBytes(store_);
    // 3 is the toolkit's own (an eventfd) when the caller leaves it free; 4, 9 and 200 are
    // closed.
    for (const char* fd : {"3", "4", "9", "200", "-1", "x"}) {
        const CliResult result = Run({"--password-fd", fd, "list"}, std::nullopt);
        EXPECT_EQ(result.status, 1) << fd << ": " << result.err;
        EXPECT_EQ(result.err, std::string(kNoDescriptorMessage) + "\n") << fd;
        EXPECT_EQ(result.out, "") << fd;
    }
    EXPECT_EQ(ReadBytes(store_), before);
}

TEST_F(CliInputs, PasswordLinesAreBoundedAndTheRestIsKeptForTheNextQuestion) {
    Start({{"plain", "me", "pw"}});
    // No line end ever comes: refused once the line is longer than 4096 bytes (a run that
    // reads on is stopped after 20 s, with no status).
    Child zero(Argv({"list"}, true), config_, root_.path(), "/dev/null", "/dev/zero");
    const int status = zero.Wait(std::chrono::seconds(20));
    EXPECT_EQ(status, 1) << zero.Err();
    EXPECT_NE(zero.Err().find("An input line is longer than 4096 bytes"), std::string::npos)
        << zero.Err();

    const CliResult longLine = Run({"list"}, std::vector<std::string>{std::string(4097, 'p')});
    EXPECT_EQ(longLine.status, 1) << longLine.err;
    EXPECT_NE(longLine.err.find("longer than 4096 bytes"), std::string::npos) << longLine.err;
    // 4096 bytes are a line like any other: here a wrong password.
    EXPECT_EQ(Run({"list"}, std::vector<std::string>{std::string(4096, 'p')}).status, 2);

    // The master password, the account (a field of standard input) and the account's password
    // all on descriptor 0: each read takes a block, and what follows a line waits for the next.
    const CliResult add = Run({"--password-fd", "0", "add", "Forum"}, std::nullopt,
                              std::string(kPassword) + "\nforum-user\nf0rum pass\n");
    EXPECT_EQ(add.status, 0) << add.err;
    EXPECT_EQ(StoreNow(), (Accounts{{"plain", "me", "pw"}, {"Forum", "forum-user", "f0rum pass"}}));
}

// --- Questions ---

TEST_F(CliInputs, AQuestionAnsweredByYesIsStillPrinted) {
    Start({{"plain", "me", "pw"}, {"other", "o", "po"}});
    const CliResult removed = Run({"rm", "plain", "--yes"});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_NE(removed.err.find("You are about to delete plain, are you sure? yes (--yes)\n"),
              std::string::npos)
        << removed.err;
    EXPECT_EQ(StoreNow(), (Accounts{{"other", "o", "po"}}));
}

// --- CSV in ---

// A record of a million empty fields is refused at the field past the widest layout's room: its
// memory stays that of a small file (once it took a kilobyte a field, a gigabyte in all).
TEST_F(CliInputs, ARecordOfAMillionFieldsIsRefusedBeforeItTakesMemory) {
    Start({{"kept", "k", "k"}});
    const std::string before = ReadBytes(store_);
    const std::string small = root_ / "small.csv";
    WriteBytes(small, "name,account,password\n,,,\n");
    const CliResult baseline = Run({"import", "--csv", small}, std::vector<std::string>{});
    const std::string commas = root_ / "commas.csv";
    WriteBytes(commas, "name,account,password\n" + std::string(1'000'000, ',') + "\n");
    const CliResult result = Run({"import", "--csv", commas}, std::vector<std::string>{});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("line 2: a record has more than 64 fields"), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(commas + ": "), std::string::npos)
        << "the file named: " << result.err;
    ASSERT_GT(baseline.peakKiB, 0);
    // The file is 1 MB; a few of it on top of what a small file takes.
    EXPECT_LT(result.peakKiB, baseline.peakKiB + 8 * 1024)
        << "peak " << result.peakKiB << " KiB, a small file's " << baseline.peakKiB << " KiB";
    EXPECT_EQ(ReadBytes(store_), before);
}

// A failed export names its file and says what was left: no file, or the one there as it was.
// The write fails for real: the file size limit (SIGXFSZ ignored, so write says EFBIG).
TEST_F(CliInputs, AFailedExportNamesItsFileAndWhatWasLeft) {
    Start({{"one", std::string(189, 'a'), std::string(189, 'p')}});
    const std::string csv = root_ / "out.csv";
    const CliResult written = Run({"export", "--csv", csv});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.err.find("1 account exported to " + csv + "."), std::string::npos)
        << written.err;
    const std::string before = ReadBytes(csv);
    const std::string fresh = root_ / "fresh.csv";

    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit small = limit;
    small.rlim_cur = 300;  // room for its messages, not for the file
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const CliResult replacing = Run({"export", "--csv", csv, "--force"});
    const CliResult creating = Run({"export", "--csv", fresh});
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_EQ(replacing.status, 5) << replacing.err;
    EXPECT_EQ(replacing.err.rfind("Export to " + csv + " failed: "), 0U) << replacing.err;
    EXPECT_NE(replacing.err.find(csv + " is as it was."), std::string::npos) << replacing.err;
    EXPECT_EQ(ReadBytes(csv), before);
    EXPECT_EQ(creating.status, 5) << creating.err;
    EXPECT_EQ(creating.err.rfind("Export to " + fresh + " failed: "), 0U) << creating.err;
    EXPECT_NE(creating.err.find("No file was written."), std::string::npos) << creating.err;
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(CliInputs, ImportRefusesEndlessHugeAndWriterlessInputsWithoutAsking) {
    Start({{"plain", "me", "pw"}});
    const std::string before = ReadBytes(store_);
    const std::string fifo = root_ / "no-writer.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = root_ / "huge.csv";
    {
        // Sparse: one byte over 100 MB, nothing on the disk.
        const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_EQ(::ftruncate(fd, 100'000'001), 0);
        ::close(fd);
    }
    const std::string longField = root_ / "long-field.csv";
    WriteBytes(longField,
               "name,account,password\nshort,me," + std::string(64 * 1024 + 1, 'p') + "\n");
    const std::string fitting = root_ / "fitting.csv";
    WriteBytes(fitting, "name,account,password\n\"" + std::string(64 * 1024, 'n') + "\",me,pw\n");
    const struct {
        std::string file;
        int status;
        std::string message;
    } cases[] = {
        {"/dev/zero", 1, "a field is longer than 64 KiB"},
        {fifo, 1, "The CSV file is empty"},
        {huge, 1, "The CSV file is larger than 100 MB; nothing was imported."},
        {longField, 1, "line 2: a field is longer than 64 KiB"},
        // A field of 64 KiB is read; the store then refuses the row as too long.
        {fitting, 1, "Row 2 (line 2) left out"},
    };
    for (const auto& c : cases) {
        // The runner stops a run that hangs (status -1). No password line: a file that cannot be
        // used asks for none.
        const CliResult result =
            Run({"import", "--csv", c.file}, c.file == fitting ? std::vector<std::string>{kPassword}
                                                               : std::vector<std::string>{});
        EXPECT_EQ(result.status, c.status) << c.file << ": " << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << c.file << ": " << result.err;
        EXPECT_EQ(ReadBytes(store_), before) << c.file;
    }
}

// Accounts kept compactly until the one rewrite: every length from 0 to 189, in order, also
// from a pipe, whose size is not known beforehand (the room then grows as rows come).
TEST_F(CliInputs, ImportFromAPipeTakesEveryRowOfEveryLengthInOrder) {
    Start({{"kept", "k", "k"}});
    Accounts rows;
    std::string csv = "name,account,password\n";
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::string name = std::to_string(i) + std::string(i % 186, 'n');
        const std::string account(i * 7 % 190, 'a');
        const std::string password = std::string(1 + i * 13 % 189, 'p');
        rows.push_back({name, account, password});
        csv += name + "," + account + "," + password + "\n";
    }
    const std::string file = root_ / "rows.csv";
    WriteBytes(file, csv);
    const std::string passwords = root_ / "passwords";
    WriteBytes(passwords, std::string(kPassword) + "\n");
    const std::string command =
        "cat '" + file + "' | XDG_CONFIG_HOME='" + config_ + "' '" + CliProgram() + "' --store '" +
        folder_ + "' --password-fd 3 import --csv /dev/stdin 3<'" + passwords + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
    Accounts expected = {{"kept", "k", "k"}};
    expected.insert(expected.end(), rows.begin(), rows.end());
    EXPECT_EQ(StoreNow(), expected);
}

// --- CSV out ---

TEST_F(CliInputs, ExportRefusesTargetsThatAreNoRegularFilesEvenWithForce) {
    Start({{"plain", "me", "pw"}});
    const std::string fifo = root_ / "pipe.csv";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = root_ / "a-folder";
    fs::create_directories(folder);
    const std::string linkToFifo = root_ / "link.csv";
    fs::create_symlink(fifo, linkToFifo);
    for (const std::string& target : {fifo, folder, linkToFifo, std::string("/dev/null")}) {
        for (const bool force : {false, true}) {
            std::vector<std::string> args = {"export", "--csv", target};
            if (force) {
                args.push_back("--force");
            }
            const CliResult result = Run(args);
            EXPECT_EQ(result.status, 1) << target << force << ": " << result.err;
            EXPECT_NE(result.err.find("is not a regular file"), std::string::npos) << result.err;
        }
    }
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the pipe was replaced";
    ASSERT_EQ(::lstat(linkToFifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link was replaced";
    EXPECT_TRUE(fs::is_empty(folder));
    EXPECT_EQ(FileNames(root_.path()),
              (std::vector<std::string>{"a-folder", "app", "config", "link.csv", "pipe.csv"}));
}

// Python's csv module reads what export writes to standard output; each field comes back in
// hexadecimal, a row a line.
std::string PythonCsvRows(const std::string& file) {
    const std::string command =
        "python3 -c 'import csv,sys\n"
        "for row in csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")):\n"
        "    print(\" \".join(f.encode(\"utf-8\").hex() for f in row))' " +
        file;
    FILE* const pipe = ::popen(command.c_str(), "r");
    std::string rows;
    char bytes[4096];
    for (std::size_t got; (got = std::fread(bytes, 1, sizeof bytes, pipe)) > 0;) {
        rows.append(bytes, got);
    }
    ::pclose(pipe);
    return rows;
}

std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

TEST_F(CliInputs, ExportToStandardOutputIsCsvThatPythonReads) {
    Start({{"Caf\xE9, \"quoted\"", "line\r\nbreak", "p,w"}, {"plain", "me", "pw"}});
    const CliResult exported = Run({"export", "--csv", "-"});
    EXPECT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.err.find("in clear text"), std::string::npos) << exported.err;
    const std::string csv = root_ / "stdout.csv";
    WriteBytes(csv, exported.out);
    const std::vector<std::vector<std::string>> rows = {
        {"name", "account", "password"},
        {"Caf\xC3\xA9, \"quoted\"", "line\r\nbreak", "p,w"},
        {"plain", "me", "pw"},
    };
    std::string expected;
    for (const auto& row : rows) {
        expected += Hex(row[0]) + " " + Hex(row[1]) + " " + Hex(row[2]) + "\n";
    }
    EXPECT_EQ(PythonCsvRows(csv), expected) << exported.out;
    EXPECT_EQ(FileNames(folder_), std::vector<std::string>{"data.dat"});
}

// A store large enough that its export takes a while: one set of records repeated (every field
// is sealed on its own, so a record means the same at any place).
void WriteLargeStore(const std::string& path, const std::string& password, int copies) {
    Accounts set;
    for (int i = 0; i < 50; ++i) {
        set.push_back({"name " + std::to_string(i), "account " + std::to_string(i),
                       "secret password " + std::to_string(i)});
    }
    const std::string once = ReferencePackStore(set, ReferenceKeyText(password));
    std::string bytes;
    bytes.reserve(once.size() * static_cast<std::size_t>(copies));
    for (int i = 0; i < copies; ++i) {
        bytes += once;
    }
    WriteBytes(path, bytes);
}

// True when pid has a file open in folder that has no name there (O_TMPFILE) or a hidden one.
bool WritesInto(pid_t pid, const std::string& folder) {
    std::error_code error;
    for (const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        const std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.rfind(folder + "/#", 0) == 0 || target.rfind(folder + "/.orvane-", 0) == 0) {
            return true;
        }
    }
    return false;
}

TEST_F(CliInputs, AnExportKilledWhileItWritesLeavesNoClearText) {
    Start({});
    WriteLargeStore(store_, kPassword, 1000);
    const std::string outFolder = root_ / "out";
    fs::create_directories(outFolder);
    const std::string passwords = root_ / "passwords";
    WriteBytes(passwords, std::string(kPassword) + "\n");
    for (const int signal : {SIGKILL, SIGTERM, SIGINT, SIGHUP}) {
        for (const bool force : {false, true}) {
            if (force) {
                WriteBytes(outFolder + "/accounts.csv", "older export\n");
            }
            std::vector<std::string> args = {"export", "--csv", outFolder + "/accounts.csv"};
            if (force) {
                args.push_back("--force");
            }
            Child child(Argv(args, true), config_, root_.path(), "/dev/null", passwords);
            ASSERT_TRUE(Eventually([&] { return WritesInto(child.pid(), outFolder); },
                                   std::chrono::seconds(20)))
                << "the export never wrote: " << child.Err();
            ::kill(child.pid(), signal);
            EXPECT_EQ(child.Wait(std::chrono::seconds(20)), 128 + signal)
                << "the export ended before the signal: " << child.Err();
            const std::vector<std::string> left = FileNames(outFolder);
            EXPECT_EQ(left,
                      force ? std::vector<std::string>{"accounts.csv"} : std::vector<std::string>{})
                << "signal " << signal;
            if (force) {
                EXPECT_EQ(ReadBytes(outFolder + "/accounts.csv"), "older export\n");
                fs::remove(outFolder + "/accounts.csv");
            }
        }
    }
}

}  // namespace
}  // namespace orvane::test
