#include "ui/Application.h"

#include <QProxyStyle>

#include "ui/Accessibility.h"
#include "ui/ModalHost.h"
#include "ui/Resources.h"

namespace orvane {
namespace {

// Masked edits show "*" for every character. A proxy style rather than a style sheet: an
// application style sheet would stop the windows' fonts from reaching their controls.
class PasswordStarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) {
            return '*';
        }
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    LoadShellResources();
    // Only the name: a display name would be appended to every window title.
    setApplicationName(QString::fromLatin1(kApplicationTitle));
    setStyle(new PasswordStarStyle);
    MaskPasswordTextEvents();
}

}  // namespace orvane
