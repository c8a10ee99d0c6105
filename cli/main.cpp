// orvane-cli: the store of the windows from a terminal, over the same store session.
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "cli/Dispatch.h"
#include "cli/ExitStatus.h"
#include "cli/Terminal.h"
#include "crypto/Twofish.h"
#include "front/ProcessHardening.h"
#include "store/FolderLock.h"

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

// Qt ends the process with abort() when it cannot open the display it was given; copy ends
// with a message and the file-error status instead.
QtMessageHandler qtMessages = nullptr;
// While the toolkit opens the display, its words about a display that does not answer would
// come before the program's own message: none of them is passed on.
bool openingDisplay = false;

void EndOnFatalQtMessage(const QtMsgType type, const QMessageLogContext& context,
                         const QString& message) {
    if (type == QtFatalMsg) {
        const char* const display = std::getenv("DISPLAY");
        std::fprintf(stderr, "orvane-cli: copy could not open the display%s%s.\n",
                     display != nullptr ? " " : "", display != nullptr ? display : "");
        std::fflush(stderr);
        std::_Exit(kFileError);
    }
    if (!openingDisplay) {
        qtMessages(type, context, message);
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
    if (orvane::cli::WantsClipboard(argc, argv) && orvane::cli::HasDisplay()) {
        orvane::cli::qtMessages = qInstallMessageHandler(&orvane::cli::EndOnFatalQtMessage);
        orvane::cli::openingDisplay = true;
        application = std::make_unique<QGuiApplication>(argc, argv);
        orvane::cli::openingDisplay = false;
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("orvane-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ORVANE_VERSION));
    const int status = orvane::cli::RunCommandLine(QCoreApplication::arguments(), nullptr);
    std::fflush(stdout);
    return status;
}
