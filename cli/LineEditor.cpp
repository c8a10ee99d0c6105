// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/LineEditor.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

// readline's headers take FILE from stdio first.
#include <cstdio>
// clang-format off
#include <readline/readline.h>
#include <readline/history.h>
// clang-format on

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "cli/Terminal.h"
#include "crypto/Wipe.h"

// The size of readline's line buffer: exported by the library, though no header declares it.
extern "C" int rl_line_buffer_len;

namespace orvane::cli {

namespace {

// What one Read gets from readline's callbacks.
struct Reading {
    bool done = false;
    bool cancelled = false;
    bool ended = false;
    std::string line;
};
Reading* reading = nullptr;

// The terminal's settings before readline's mode, put back by a signal that ends the run.
std::optional<RestoreOnSignal> restore;

volatile sig_atomic_t resized = 0;
extern "C" void NoteResize(int) {
    resized = 1;
}

// The whole of readline's line buffer, also what lies past the line's end after a deletion.
void WipeLineBuffer() {
    if (rl_line_buffer != nullptr && rl_line_buffer_len > 0) {
        WipeBytes(rl_line_buffer, static_cast<std::size_t>(rl_line_buffer_len));
    }
}

extern "C" void TakeLine(char* line) {
    if (line == nullptr) {
        reading->ended = true;
    } else {
        reading->line.assign(line);
        WipeBytes(line, std::strlen(line));
        std::free(line);
    }
    reading->done = true;
    // Removed here, or readline would show the prompt again at once.
    rl_callback_handler_remove();
}

// Ctrl+C: the line is dropped, shown ended by ^C.
extern "C" int CancelLine(int, int) {
    rl_point = rl_end;
    rl_redisplay();
    std::fputs("^C", rl_outstream);
    reading->cancelled = true;
    rl_done = 1;
    return 0;
}

// readline's own mode, except that Ctrl+C and Ctrl+\ stay keys: the prompt drops the line for
// them, and only a signal sent from outside ends the run (the terminal put back first).
extern "C" void PrepTerminal(const int meta) {
    const char* const leave = rl_variable_value("enable-bracketed-paste");
    restore.emplace(fileno(rl_instream),
                    leave != nullptr && std::strcmp(leave, "on") == 0 ? "\x1b[?2004l" : "");
    rl_prep_terminal(meta);
    termios mode{};
    if (::tcgetattr(fileno(rl_instream), &mode) == 0) {
        mode.c_lflag &= ~static_cast<tcflag_t>(ISIG);
        ::tcsetattr(fileno(rl_instream), TCSADRAIN, &mode);
    }
}

extern "C" void DeprepTerminal() {
    rl_deprep_terminal();
    restore.reset();
}

// The settings every run of the prompt has, whatever the user's inputrc says: UTF-8 typed
// and shown as characters, no terminal mode that a signal could leave behind but bracketed
// paste, Ctrl+C bound in every keymap.
void Configure() {
    // The program reads and writes UTF-8 whatever the locale says; under the C locale readline
    // would take each byte of a character for a character of its own. readline takes its
    // locale from LC_ALL, LC_CTYPE and LANG (in that order): one that is not UTF-8 is replaced
    // for the character type alone.
    const char* const codeset = ::nl_langinfo(CODESET);
    if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) {
        if (const char* const all = std::getenv("LC_ALL"); all != nullptr && *all != '\0') {
            // LC_ALL would win over LC_CTYPE: its value goes to the categories it stood for.
            const std::string value = all;
            for (const char* const category :
                 {"LC_COLLATE", "LC_MESSAGES", "LC_MONETARY", "LC_NUMERIC", "LC_TIME"}) {
                ::setenv(category, value.c_str(), 1);
            }
            ::unsetenv("LC_ALL");
        }
        ::setenv("LC_CTYPE", "C.UTF-8", 1);
        std::setlocale(LC_CTYPE, "C.UTF-8");
    }
    rl_readline_name = "orvane";
    rl_catch_signals = 0;
    rl_catch_sigwinch = 0;
    rl_change_environment = 0;
    rl_prep_term_function = PrepTerminal;
    rl_deprep_term_function = DeprepTerminal;
    rl_initialize();
    for (const char* const setting :
         {"set input-meta on", "set output-meta on", "set convert-meta off",
          "set enable-meta-key off", "set enable-keypad off", "set bell-style none"}) {
        std::string line = setting;
        rl_parse_and_bind(line.data());
    }
    for (const Keymap map : {emacs_standard_keymap, vi_insertion_keymap, vi_movement_keymap}) {
        rl_bind_key_in_map(0x03, CancelLine, map);
    }
    using_history();
}

}  // namespace

void LineEditor::Streams::operator()(std::FILE* const stream) const {
    if (stream != nullptr) {
        std::fclose(stream);
    }
}

LineEditor::LineEditor(const int in, const int out)
    : in_(::fdopen(::fcntl(in, F_DUPFD_CLOEXEC, 0), "r")),
      out_(::fdopen(::fcntl(out, F_DUPFD_CLOEXEC, 0), "w")) {
    rl_instream = in_.get();
    rl_outstream = out_.get();
    Configure();
}

LineEditor::~LineEditor() {
    if (HIST_ENTRY** const entries = history_list()) {
        for (HIST_ENTRY** entry = entries; *entry != nullptr; ++entry) {
            WipeBytes((*entry)->line, std::strlen((*entry)->line));
        }
    }
    clear_history();
    WipeLineBuffer();
    rl_instream = nullptr;
    rl_outstream = nullptr;
}

void LineEditor::Keep(const QString& line) {
    QByteArray bytes = line.toUtf8();
    const HIST_ENTRY* const last =
        history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
    if (last == nullptr || std::strcmp(last->line, bytes.constData()) != 0) {
        add_history(bytes.constData());
    }
    bytes.fill('\0');
}

LineEditor::Result LineEditor::Read(const QString& prompt, const std::chrono::milliseconds idle) {
    Reading now;
    reading = &now;
    struct sigaction resize {};
    resize.sa_handler = NoteResize;
    ::sigemptyset(&resize.sa_mask);
    struct sigaction previousResize {};
    ::sigaction(SIGWINCH, &resize, &previousResize);
    resized = 0;
    rl_resize_terminal();  // the window may have changed between two prompts

    const QByteArray shown = prompt.toUtf8();
    rl_callback_handler_install(shown.constData(), TakeLine);
    const int fd = fileno(in_.get());
    auto deadline = std::chrono::steady_clock::now() + idle;
    bool idleEnd = false;
    while (!now.done) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            idleEnd = true;
            break;
        }
        pollfd watched{fd, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            if (resized != 0) {
                resized = 0;
                rl_resize_terminal();
            }
            continue;
        }
        if (ready == 0) {
            continue;  // the deadline check above ends the wait
        }
        if (ready < 0 || (watched.revents & POLLIN) == 0) {
            now.ended = true;  // the terminal went away
            break;
        }
        deadline = std::chrono::steady_clock::now() + idle;
        rl_callback_read_char();
    }
    if (!now.done) {
        rl_callback_handler_remove();
    }
    WipeLineBuffer();
    ::sigaction(SIGWINCH, &previousResize, nullptr);
    reading = nullptr;
    if (!now.done || now.cancelled || now.ended) {
        // readline ends an accepted line itself; every other end of the line is ours.
        WriteAll(fileno(out_.get()), "\n");
    }
    Result result{Got::Line, {}};
    if (idleEnd) {
        result.got = Got::Idle;
    } else if (now.cancelled) {
        result.got = Got::Cancelled;
    } else if (now.ended) {
        result.got = Got::End;
    } else {
        result.text = QString::fromUtf8(now.line.data(), static_cast<qsizetype>(now.line.size()));
    }
    WipeText(now.line);
    return result;
}

}  // namespace orvane::cli
