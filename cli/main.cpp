// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli: the store of the windows from a terminal, over the same store session.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "cli/Dispatch.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "crypto/Twofish.h"
#include "front/ProcessHardening.h"
#include "store/FolderLock.h"
#include "system/Descriptor.h"

namespace orvane::cli {
namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* const value = std::getenv(name);
        if (value != nullptr && *value != '\0') {
            return true;
        }
    }
    return false;
}

// The program's own standard error while the toolkit's libraries are kept quiet.
int programErrors = STDERR_FILENO;

// Qt ends the process with abort() when it cannot open the display it was given; copy ends
// with a message and the file-error status instead. No other line of the toolkit's own reaches
// the terminal: the program says what went wrong in its own words.
void EndOnFatalQtMessage(const QtMsgType type, const QMessageLogContext&, const QString&) {
    if (type == QtFatalMsg) {
        const char* const display = std::getenv("DISPLAY");
        const std::string message = std::string("orvane-cli: copy could not open the display") +
                                    (display != nullptr ? " " : "") +
                                    (display != nullptr ? display : "") + ".\n";
        static_cast<void>(WriteAll(programErrors, QByteArray::fromStdString(message)));
        std::_Exit(kFileError);
    }
}

// While the toolkit opens the display, the libraries under it (Wayland's, X's) write their own
// lines straight to standard error: they go nowhere.
class QuietErrors {
public:
    QuietErrors() : saved_(::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
        const int nowhere = orvane::OpenDescriptor("/dev/null", O_WRONLY);
        if (saved_ >= 0 && nowhere >= 0) {
            ::dup2(nowhere, STDERR_FILENO);
            programErrors = saved_;
        }
        if (nowhere >= 0) {
            ::close(nowhere);
        }
    }
    ~QuietErrors() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            programErrors = STDERR_FILENO;
        }
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    int saved_;
};

// With an X display and no Wayland one, X it is: Qt would otherwise go on to try Wayland after
// an X display that does not answer, and Wayland's library prints its own words about it.
void ChooseX11WithoutWayland() {
    const char* const wayland = std::getenv("WAYLAND_DISPLAY");
    const char* const platform = std::getenv("QT_QPA_PLATFORM");
    if ((wayland == nullptr || *wayland == '\0') && (platform == nullptr || *platform == '\0')) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

}  // namespace
}  // namespace orvane::cli

int main(int argc, char** argv) {
    orvane::cli::NoteOpenDescriptors();
    orvane::KeepSecretsOutOfDumps();
    orvane::SetLockHolderKind(orvane::LockHolder::Cli);
    orvane::TwofishInitTables();
    std::unique_ptr<QCoreApplication> application;
    qInstallMessageHandler(&orvane::cli::EndOnFatalQtMessage);
    if (orvane::cli::WantsClipboard(argc, argv) && orvane::cli::HasDisplay()) {
        const orvane::cli::QuietErrors quiet;
        orvane::cli::ChooseX11WithoutWayland();
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("orvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    const int status = orvane::cli::RunCommandLine(QCoreApplication::arguments(), nullptr);
    std::fflush(stdout);
    return status;
}
