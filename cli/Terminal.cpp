#include "cli/Terminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/ExitStatus.h"
#include "crypto/Wipe.h"
#include "store/Charset.h"
#include "store/FieldRules.h"

namespace orvane::cli {

namespace {

// The controlling terminal, opened for one question and closed after it.
class TerminalDevice {
public:
    TerminalDevice() : fd_(::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY)) {}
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

// Echo off while the object lives; the terminal's settings come back on every path.
class NoEcho {
public:
    explicit NoEcho(int fd) : fd_(fd) {
        active_ = ::tcgetattr(fd_, &saved_) == 0;
        if (active_) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            quiet.c_lflag |= ECHONL;
            ::tcsetattr(fd_, TCSAFLUSH, &quiet);
        }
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
    termios saved_{};
    bool active_ = false;
};

void WriteAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        done += written;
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

std::optional<std::string> ReadLineFrom(const int fd) {
    std::string line;
    // Room for any password typed, so that growing leaves no copy of it behind.
    line.reserve(1024);
    for (;;) {
        char byte = 0;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            WipeText(line);
            throw CliFailure(kFileError,
                             std::string("Cannot read the password: ") + std::strerror(errno));
        }
        if (got == 0) {
            if (line.empty()) {
                return std::nullopt;
            }
            return line;
        }
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') {
                line.back() = '\0';
                line.pop_back();
            }
            return line;
        }
        line.push_back(byte);
    }
}

void Say(const QString& text) {
    WriteAll(STDERR_FILENO, (text + QLatin1Char('\n')).toUtf8());
}

Terminal::Terminal(const std::optional<int> passwordFd, const bool yes)
    : passwordFd_(passwordFd), yes_(yes) {}

std::optional<std::string> Terminal::ReadTerminal(const QString& prompt, const bool echo) {
    const TerminalDevice tty;
    if (tty.fd() < 0) {
        throw CliFailure(kUsage,
                         "There is no terminal to ask on: give the password with --password-fd N");
    }
    WriteAll(tty.fd(), prompt.toUtf8());
    if (echo) {
        return ReadLineFrom(tty.fd());
    }
    const NoEcho quiet(tty.fd());
    return ReadLineFrom(tty.fd());
}

std::optional<std::string> Terminal::ReadSecret(const QString& prompt) {
    return passwordFd_ ? ReadLineFrom(*passwordFd_) : ReadTerminal(prompt, false);
}

std::optional<SecretText> Terminal::Password(const QString& prompt) {
    std::optional<std::string> typed = ReadSecret(prompt);
    if (!typed) {
        return std::nullopt;
    }
    return ToPasswordBytes(*typed, nullptr);
}

std::optional<SecretText> Terminal::NewPassword(const QString& prompt) {
    std::optional<std::string> first = ReadSecret(prompt);
    if (!first) {
        return std::nullopt;
    }
    if (!passwordFd_) {
        std::optional<std::string> again = ReadSecret(QStringLiteral("Again: "));
        const bool same = again && *again == *first;
        if (again) {
            WipeText(*again);
        }
        if (!same) {
            WipeText(*first);
            throw CliFailure(kUsage, "The two passwords differ. Nothing was changed.");
        }
    }
    return ToPasswordBytes(*first, "Password");
}

bool Terminal::Confirm(const QString& question) {
    if (yes_) {
        return true;
    }
    const TerminalDevice tty;
    if (tty.fd() < 0 || !::isatty(tty.fd())) {
        Say(question + QStringLiteral(" No terminal to answer on: give --yes to go on."));
        return false;
    }
    WriteAll(tty.fd(), (question + QStringLiteral(" [y/N] ")).toUtf8());
    const std::optional<std::string> answer = ReadLineFrom(tty.fd());
    return answer && (*answer == "y" || *answer == "Y" || *answer == "yes");
}

QString Terminal::Line(const QString& prompt) {
    if (::isatty(STDIN_FILENO)) {
        WriteAll(STDERR_FILENO, prompt.toUtf8());
    }
    const std::optional<std::string> line = ReadLineFrom(STDIN_FILENO);
    return line ? QString::fromUtf8(line->data(), static_cast<qsizetype>(line->size())) : QString();
}

}  // namespace orvane::cli
