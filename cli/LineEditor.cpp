#include "cli/LineEditor.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <cerrno>
#include <optional>

#include "cli/Terminal.h"
#include "system/Descriptor.h"

namespace orvane::cli {

namespace {

// Bytes one at a time, each key as it is pressed: no echo, no line buffering, Ctrl+C and
// Ctrl+Z as bytes rather than signals. The terminal's settings come back on every path.
class RawMode {
public:
    explicit RawMode(const int fd) : fd_(fd) {
        active_ = ::tcgetattr(fd_, &saved_) == 0;
        if (active_) {
            termios raw = saved_;
            raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
            raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            ::tcsetattr(fd_, TCSADRAIN, &raw);
        }
    }
    ~RawMode() {
        if (active_) {
            ::tcsetattr(fd_, TCSADRAIN, &saved_);
        }
    }
    RawMode(const RawMode&) = delete;
    RawMode& operator=(const RawMode&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// What the editor echoes goes where the prompt went; a terminal that takes nothing more has
// nothing to show it on.
void Write(const int fd, const QByteArray& bytes) {
    static_cast<void>(WriteAll(fd, bytes));
}

// Reads the terminal a byte at a time, up to a deadline.
class KeyReader {
public:
    KeyReader(const int fd, const std::chrono::steady_clock::time_point deadline)
        : fd_(fd), deadline_(deadline) {}

    // The next byte; nothing at the deadline (timedOut() then says so) or at the end of input.
    std::optional<unsigned char> Next() { return NextBy(deadline_); }
    // The next byte of a key's sequence, which follows its first byte at once.
    std::optional<unsigned char> Follow() {
        return NextBy(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    }
    bool timedOut() const { return timedOut_; }

private:
    std::optional<unsigned char> NextBy(const std::chrono::steady_clock::time_point by) {
        timedOut_ = false;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                by - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut_ = true;
                return std::nullopt;
            }
            pollfd watched{fd_, POLLIN, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                continue;  // the deadline check above ends the wait
            }
            unsigned char byte = 0;
            const ssize_t got = ReadOnce(fd_, &byte, 1);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return std::nullopt;
            }
            return byte;
        }
    }

    int fd_;
    std::chrono::steady_clock::time_point deadline_;
    bool timedOut_ = false;
};

bool IsWordChar(const QChar c) {
    return !c.isSpace();
}

}  // namespace

LineEditor::LineEditor(const int in, const int out) : in_(in), out_(out) {}

LineEditor::~LineEditor() {
    for (QString& line : history_) {
        line.fill(QChar(u'\0'));
    }
}

LineEditor::Result LineEditor::Read(const QString& prompt, const std::chrono::milliseconds idle) {
    const RawMode raw(in_);
    KeyReader keys(in_, std::chrono::steady_clock::now() + idle);
    // The line being typed, and the lines typed before with it last: Up and Down move through
    // copies, so that editing an old line leaves it as it was.
    std::vector<QString> lines = history_;
    lines.emplace_back();
    std::size_t shown = lines.size() - 1;
    qsizetype cursor = 0;
    QByteArray pending;  // the bytes of a character that is not whole yet
    const auto wipeAll = [&] {
        for (QString& line : lines) {
            line.fill(QChar(u'\0'));
        }
        pending.fill('\0');
    };
    // The whole line again, the cursor put back where it was.
    const auto redraw = [&] {
        const QString& line = lines[shown];
        QByteArray out = "\r" + prompt.toUtf8() + EscapeControls(line).toUtf8() + "\x1b[K";
        if (cursor < line.size()) {
            out += "\x1b[" + QByteArray::number(line.size() - cursor) + "D";
        }
        Write(out_, out);
    };
    const auto finish = [&](const Got got, const char* end) {
        Write(out_, end);
        Result result{got, got == Got::Line ? lines[shown] : QString()};
        if (got == Got::Line && !result.text.trimmed().isEmpty() &&
            (history_.empty() || history_.back() != result.text)) {
            history_.push_back(result.text);
        }
        wipeAll();
        return result;
    };
    Write(out_, prompt.toUtf8());
    for (;;) {
        const std::optional<unsigned char> key = keys.Next();
        if (!key) {
            return finish(keys.timedOut() ? Got::Idle : Got::End, "\n");
        }
        QString& line = lines[shown];
        const unsigned char byte = *key;
        if (byte == '\r' || byte == '\n') {
            return finish(Got::Line, "\n");
        }
        if (byte == 0x03) {  // Ctrl+C
            return finish(Got::Cancelled, "^C\n");
        }
        if (byte == 0x04) {  // Ctrl+D
            if (line.isEmpty()) {
                return finish(Got::End, "\n");
            }
            if (cursor < line.size()) {
                line.remove(cursor, 1);
                redraw();
            }
        } else if (byte == 0x7F || byte == 0x08) {  // Backspace
            if (cursor > 0) {
                line.remove(--cursor, 1);
                if (cursor == line.size()) {
                    Write(out_, "\b \b");
                } else {
                    redraw();
                }
            }
        } else if (byte == 0x01 || byte == 0x05) {  // Ctrl+A, Ctrl+E
            cursor = byte == 0x01 ? 0 : line.size();
            redraw();
        } else if (byte == 0x02 || byte == 0x06) {  // Ctrl+B, Ctrl+F
            cursor = byte == 0x02 ? qMax<qsizetype>(0, cursor - 1) : qMin(line.size(), cursor + 1);
            redraw();
        } else if (byte == 0x0B) {  // Ctrl+K
            line.truncate(cursor);
            redraw();
        } else if (byte == 0x15) {  // Ctrl+U
            line.remove(0, cursor);
            cursor = 0;
            redraw();
        } else if (byte == 0x17) {  // Ctrl+W
            qsizetype from = cursor;
            while (from > 0 && !IsWordChar(line[from - 1])) {
                --from;
            }
            while (from > 0 && IsWordChar(line[from - 1])) {
                --from;
            }
            line.remove(from, cursor - from);
            cursor = from;
            redraw();
        } else if (byte == 0x10 || byte == 0x0E) {  // Ctrl+P, Ctrl+N
            const bool up = byte == 0x10;
            if (up ? shown > 0 : shown + 1 < lines.size()) {
                shown = up ? shown - 1 : shown + 1;
                cursor = lines[shown].size();
                redraw();
            }
        } else if (byte == 0x1B) {  // a key's sequence: ESC [ or ESC O, parameters, a final byte
            const std::optional<unsigned char> kind = keys.Follow();
            if (!kind || (*kind != '[' && *kind != 'O')) {
                continue;
            }
            QByteArray parameters;
            std::optional<unsigned char> final;
            while ((final = keys.Follow()) && *final >= 0x20 && *final < 0x40) {
                parameters += static_cast<char>(*final);
            }
            if (!final) {
                continue;
            }
            const char f = static_cast<char>(*final);
            if (f == 'A' || f == 'B') {
                const bool up = f == 'A';
                if (up ? shown > 0 : shown + 1 < lines.size()) {
                    shown = up ? shown - 1 : shown + 1;
                    cursor = lines[shown].size();
                    redraw();
                }
            } else if (f == 'C' || f == 'D') {
                cursor = f == 'D' ? qMax<qsizetype>(0, cursor - 1) : qMin(line.size(), cursor + 1);
                redraw();
            } else if (f == 'H' || (f == '~' && (parameters == "1" || parameters == "7"))) {
                cursor = 0;
                redraw();
            } else if (f == 'F' || (f == '~' && (parameters == "4" || parameters == "8"))) {
                cursor = line.size();
                redraw();
            } else if (f == '~' && parameters == "3" && cursor < line.size()) {
                line.remove(cursor, 1);
                redraw();
            }
        } else if (byte >= 0x20) {
            // Printable: a character once its UTF-8 bytes are whole.
            pending += static_cast<char>(byte);
            const auto lead = static_cast<unsigned char>(pending.front());
            const qsizetype needed = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            if (pending.size() < needed) {
                continue;
            }
            const QString typed = QString::fromUtf8(pending);
            pending.fill('\0');
            pending.clear();
            if (line.toUtf8().size() + typed.toUtf8().size() >
                static_cast<qsizetype>(kMaxLineBytes)) {
                continue;
            }
            line.insert(cursor, typed);
            cursor += typed.size();
            if (cursor == line.size()) {
                Write(out_, EscapeControls(typed).toUtf8());
            } else {
                redraw();
            }
        }
    }
}

}  // namespace orvane::cli
