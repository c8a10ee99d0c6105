// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/ExitStatus.h"
#include "crypto/Wipe.h"
#include "front/Charset.h"
#include "front/FieldRules.h"
#include "front/Wording.h"
#include "system/Descriptor.h"
#include "system/SignalErase.h"

namespace orvane::cli {

namespace {

// The controlling terminal, opened for one question and closed after it.
class TerminalDevice {
public:
    TerminalDevice() : fd_(OpenDescriptor("/dev/tty", O_RDWR | O_NOCTTY)) {}
    ~TerminalDevice() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    TerminalDevice(const TerminalDevice&) = delete;
    TerminalDevice& operator=(const TerminalDevice&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

// The terminal in a mode of the program's own, for the signal handler to put back.
struct Kept {
    int fd = -1;
    termios saved{};
    const char* leave = "";
};
Kept kept;
volatile std::sig_atomic_t keptActive = 0;
// SIGINT cancels the command that asks, and it came.
volatile std::sig_atomic_t interruptCancels = 0;
volatile std::sig_atomic_t interrupted = 0;

// The signals that end a run waiting at a prompt.
constexpr std::array<int, 4> kEndingSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// A signal that ends the run while the terminal is in a mode of the program's own: the
// terminal's settings come back and the prompt's line ends, then the run ends as the signal asks
// (for Ctrl+C, the status a shell shows as 130).
extern "C" void RestoreTerminalAndEnd(const int signal) {
    if (signal == SIGINT && interruptCancels != 0) {
        interrupted = 1;
        return;
    }
    if (keptActive != 0) {
        ::tcsetattr(kept.fd, TCSANOW, &kept.saved);
        const ssize_t left = WriteOnce(kept.fd, kept.leave, std::strlen(kept.leave));
        const ssize_t written = WriteOnce(kept.fd, "\n", 1);
        static_cast<void>(left);
        static_cast<void>(written);
    }
    EndAsTheSignalAsks(signal);
}

// True once for each Ctrl+C that came while InterruptCancels was on.
bool TakeInterrupt() {
    if (interrupted == 0) {
        return false;
    }
    interrupted = 0;
    return true;
}

// Echo off while the object lives; the terminal's settings come back on every path: the end of
// the scope, a failure, and a signal that ends the run.
class NoEcho {
public:
    explicit NoEcho(const int fd) : fd_(fd), restore_(fd, "") {
        active_ = restore_.Saved(saved_);
        if (!active_) {
            return;
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL;
        ::tcsetattr(fd_, TCSAFLUSH, &quiet);
    }
    ~NoEcho() {
        if (active_) {
            ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        }
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    int fd_;
    RestoreOnSignal restore_;
    termios saved_{};
    bool active_ = false;
};

// Waits until fd has something to read: true then, false when a signal came first (the
// caller looks at it and waits again). Throws IdleEnd at the deadline.
bool Ready(const int fd, const std::chrono::steady_clock::time_point deadline,
           const std::chrono::milliseconds idle) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd watched{fd, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&watched, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) {
        return false;
    }
    if (ready == 0) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(idle).count();
        throw IdleEnd(kUsage,
                      QStringLiteral("Nothing was typed for %1 %2; nothing was done.")
                          .arg(seconds)
                          .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds"))
                          .toStdString());
    }
    return true;
}

// An answer that ended without a line feed (Ctrl+D) leaves the cursor on the prompt's line:
// what is said next starts a line of its own.
void EndPromptLine(const int fd, const LineReader& reader) {
    if (reader.Ended()) {
        const ssize_t written = WriteOnce(fd, "\n", 1);
        static_cast<void>(written);
    }
}

// The Windows-1252 bytes of a typed UTF-8 password, or the reason they cannot be had: for an
// account's password (fieldName given) the field's rules, for the master password the
// character set alone. The typed copies are wiped.
SecretText ToPasswordBytes(std::string& typed, const char* fieldName) {
    const ScopedTextWipe wipeTyped(typed);
    QString text = QString::fromUtf8(typed.data(), static_cast<qsizetype>(typed.size()));
    const QString refusal =
        fieldName != nullptr  ? FieldRefusal(QString::fromLatin1(fieldName), text, true)
        : IsWindows1252(text) ? QString()
                              : QString::fromLatin1(kMasterPasswordCharsetMessage);
    SecretText bytes(refusal.isEmpty() ? ToWindows1252(text) : std::string());
    text.fill(QChar(u'\0'));
    if (!refusal.isEmpty()) {
        throw CliFailure(kUsage, refusal.toStdString());
    }
    return bytes;
}

}  // namespace

RestoreOnSignal::RestoreOnSignal(const int fd, const char* leave)
    : fd_(fd),
      previousFd_(kept.fd),
      previousSaved_(kept.saved),
      previousLeave_(kept.leave),
      previousActive_(keptActive) {
    active_ = ::tcgetattr(fd_, &saved_) == 0;
    if (active_) {
        keptActive = 0;
        kept.fd = fd_;
        kept.saved = saved_;
        kept.leave = leave;
        keptActive = 1;
    }
    struct sigaction handler {};
    handler.sa_handler = RestoreTerminalAndEnd;
    ::sigemptyset(&handler.sa_mask);
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &handler, &previousHandlers_[i]);
    }
}

RestoreOnSignal::~RestoreOnSignal() {
    keptActive = 0;
    kept.fd = previousFd_;
    kept.saved = previousSaved_;
    kept.leave = previousLeave_;
    keptActive = previousActive_;
    for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
        ::sigaction(kEndingSignals[i], &previousHandlers_[i], nullptr);
    }
}

bool RestoreOnSignal::Saved(termios& saved) const {
    saved = saved_;
    return active_;
}

InterruptCancels::InterruptCancels() {
    interrupted = 0;
    interruptCancels = 1;
    struct sigaction handler {};
    handler.sa_handler = RestoreTerminalAndEnd;
    ::sigemptyset(&handler.sa_mask);
    // No SA_RESTART: the read that waits for the answer returns, and the command ends there.
    ::sigaction(SIGINT, &handler, &previous_);
}

InterruptCancels::~InterruptCancels() {
    ::sigaction(SIGINT, &previous_, nullptr);
    interruptCancels = 0;
    interrupted = 0;
}

LineReader::~LineReader() {
    WipeBytes(buffer_.data(), buffer_.size());
}

// The line of length bytes at start_, followed by skip bytes of line end; both wiped from the
// buffer as they are taken.
std::optional<std::string> LineReader::Take(const std::size_t length, const std::size_t skip) {
    std::string line;
    // Room for the longest line, so that nothing grows and leaves a copy behind.
    line.reserve(kMaxLineBytes + 1);
    line.assign(buffer_.data() + start_, length);
    if (!line.empty() && line.back() == '\r') {
        line.back() = '\0';
        line.pop_back();
    }
    WipeBytes(buffer_.data() + start_, length + skip);
    start_ += length + skip;
    return line;
}

std::optional<std::string> LineReader::Next(const std::optional<std::chrono::milliseconds> idle) {
    auto deadline = std::chrono::steady_clock::now() + idle.value_or(std::chrono::milliseconds(0));
    for (;;) {
        const char* const from = buffer_.data() + start_;
        const std::size_t held = fill_ - start_;
        const void* const end = std::memchr(from, '\n', held);
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - from) : held;
        if (length > kMaxLineBytes) {
            throw CliFailure(kUsage, "An input line is longer than 4096 bytes; nothing was done.");
        }
        if (end != nullptr) {
            return Take(length, 1);
        }
        if (ended_) {
            return held == 0 ? std::nullopt : Take(held, 0);
        }
        // What is left of the buffer moves to its start; at least kMaxLineBytes are free then.
        if (start_ > 0) {
            std::memmove(buffer_.data(), from, held);
            WipeBytes(buffer_.data() + held, fill_ - held);
            start_ = 0;
            fill_ = held;
        }
        if (TakeInterrupt()) {
            throw Interrupted(kInterrupted, "Cancelled; nothing was done.");
        }
        if (idle && !Ready(fd_, deadline, *idle)) {
            continue;
        }
        const ssize_t got = ReadOnce(fd_, buffer_.data() + fill_, buffer_.size() - fill_);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (idle) {
            deadline = std::chrono::steady_clock::now() + *idle;  // from the last key
        }
        if (got < 0) {
            throw CliFailure(kFileError,
                             std::string("Cannot read the password: ") + std::strerror(errno));
        }
        fill_ += static_cast<std::size_t>(got);
        ended_ = got == 0;
    }
}

namespace {

// The descriptors open at the start of main, in increasing order.
std::optional<std::vector<int>>& StartDescriptors() {
    static std::optional<std::vector<int>> open;
    return open;
}

}  // namespace

void NoteOpenDescriptors() {
    std::vector<int> open;
    if (FileExists("/proc/self/fd")) {
        for (const std::string& name : NamesIn("/proc/self/fd")) {
            char* end = nullptr;
            const long fd = std::strtol(name.c_str(), &end, 10);
            // The listing's own descriptor is closed by now.
            if (end != name.c_str() && *end == '\0' &&
                ::fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
                open.push_back(static_cast<int>(fd));
            }
        }
    } else {
        // No /proc: every descriptor below the usual limit is asked.
        for (int fd = 0; fd < 1024; ++fd) {
            if (::fcntl(fd, F_GETFD) >= 0) {
                open.push_back(fd);
            }
        }
    }
    std::sort(open.begin(), open.end());
    StartDescriptors() = std::move(open);
}

bool WasOpenAtStart(const int fd) {
    if (fd < 0 || ::fcntl(fd, F_GETFD) < 0) {
        return false;
    }
    const std::optional<std::vector<int>>& open = StartDescriptors();
    return !open || std::binary_search(open->begin(), open->end(), fd);
}

QString EscapeControls(const QString& text, const bool keepLineEnds) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool lineEnd = u == u'\n' || u == u'\r';
        if ((u < 0x20 || (u >= 0x7F && u <= 0x9F)) && !(keepLineEnds && lineEnd)) {
            shown += QStringLiteral("\\x%1").arg(static_cast<unsigned>(u), 2, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    return shown;
}

QString ForOutput(const int fd, const QString& text) {
    return ::isatty(fd) ? EscapeControls(text) : text;
}

bool WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            WriteOnce(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += written;
    }
    return true;
}

void Say(const QString& text) {
    WriteAll(STDERR_FILENO, (text + QLatin1Char('\n')).toUtf8());
}

Terminal::Terminal(const std::optional<int> passwordFd, const bool yes)
    : passwordFd_(passwordFd), yes_(yes) {}

LineReader& Terminal::ReaderOf(const int fd) {
    return readers_.try_emplace(fd, fd).first->second;
}

// Echo goes off before the prompt shows: whoever sees the prompt may type at once.
std::optional<std::string> Terminal::AskOn(const int fd, const QString& prompt) {
    const NoEcho quiet(fd);
    // A terminal handed over for reading alone takes no prompt; standard error then does.
    const bool onFd = WriteAll(fd, prompt.toUtf8());
    if (!onFd) {
        WriteAll(STDERR_FILENO, prompt.toUtf8());
    }
    return Answer(ReaderOf(fd), onFd ? fd : STDERR_FILENO);
}

std::optional<std::string> Terminal::ReadTerminal(const QString& prompt) {
    const TerminalDevice tty;
    if (tty.fd() < 0) {
        throw CliFailure(kUsage,
                         "There is no terminal to ask on: give the password with --password-fd N");
    }
    const NoEcho quiet(tty.fd());
    WriteAll(tty.fd(), prompt.toUtf8());
    // The device is opened for this question alone: a reader of its own, gone with it.
    LineReader reader(tty.fd());
    return Answer(reader, tty.fd());
}

std::optional<std::string> Terminal::Answer(LineReader& reader, const int shownOn) const {
    std::optional<std::string> line;
    try {
        line = reader.Next(idle_);
    } catch (const CliFailure&) {
        // Given up or cancelled: what is said next starts a line of its own.
        WriteAll(shownOn, "\n");
        throw;
    }
    EndPromptLine(shownOn, reader);
    return line;
}

bool Terminal::Interactive() const {
    return !passwordFd_ || ::isatty(*passwordFd_);
}

std::optional<std::string> Terminal::ReadSecret(const QString& prompt) {
    if (!passwordFd_) {
        return ReadTerminal(prompt);
    }
    if (::isatty(*passwordFd_)) {
        return AskOn(*passwordFd_, prompt);
    }
    return ReaderOf(*passwordFd_).Next();
}

std::optional<SecretText> Terminal::Password(const QString& prompt) {
    std::optional<std::string> typed = ReadSecret(prompt);
    if (!typed) {
        return std::nullopt;
    }
    return ToPasswordBytes(*typed, nullptr);
}

std::optional<SecretText> Terminal::ForeignPassword(const QString& prompt) {
    std::optional<std::string> typed = ReadSecret(prompt);
    if (!typed) {
        return std::nullopt;
    }
    SecretText password(std::move(*typed));
    WipeText(*typed);
    return password;
}

std::optional<SecretText> Terminal::NewPassword(const QString& prompt) {
    std::optional<std::string> first = ReadSecret(prompt);
    if (!first) {
        return std::nullopt;
    }
    if (Interactive()) {
        std::optional<std::string> again;
        try {
            again = ReadSecret(QStringLiteral("Again: "));
        } catch (...) {
            WipeText(*first);
            throw;
        }
        const bool same = again && *again == *first;
        if (again) {
            WipeText(*again);
        }
        if (!same) {
            WipeText(*first);
            throw CliFailure(kUsage, kPasswordsDifferMessage);
        }
    }
    return ToPasswordBytes(*first, "Password");
}

bool Terminal::Confirm(const QString& question) {
    if (yes_) {
        // A script's log still tells what was agreed to.
        Say(question + QStringLiteral(" yes (--yes)"));
        return true;
    }
    const TerminalDevice tty;
    if (tty.fd() < 0 || !::isatty(tty.fd())) {
        Say(question + QStringLiteral(" No terminal to answer on: give --yes to go on."));
        return false;
    }
    WriteAll(tty.fd(), (question + QStringLiteral(" [y/N] ")).toUtf8());
    LineReader reader(tty.fd());
    const std::optional<std::string> answer = Answer(reader, tty.fd());
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

QString Terminal::Line(const QString& prompt) {
    const bool atTerminal = ::isatty(STDIN_FILENO) != 0;
    if (atTerminal) {
        WriteAll(STDERR_FILENO, prompt.toUtf8());
    }
    LineReader& reader = ReaderOf(STDIN_FILENO);
    const std::optional<std::string> line =
        atTerminal ? Answer(reader, STDERR_FILENO) : reader.Next();
    return line ? QString::fromUtf8(line->data(), static_cast<qsizetype>(line->size())) : QString();
}

std::optional<QString> Terminal::InputLine() {
    std::optional<std::string> line = ReaderOf(STDIN_FILENO).Next();
    if (!line) {
        return std::nullopt;
    }
    const ScopedTextWipe wipe(*line);
    return QString::fromUtf8(line->data(), static_cast<qsizetype>(line->size()));
}

}  // namespace orvane::cli
