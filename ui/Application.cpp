#include "ui/Application.h"

#include <QIcon>

#include "ui/ModalHost.h"
#include "ui/Resources.h"

namespace orvane {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    LoadShellResources();
    // Only the name: a display name would be appended to every window title.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    setWindowIcon(QIcon(QStringLiteral(":/orvane/icon.png")));
    setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

}  // namespace orvane
