// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Application.h"

#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <optional>

#include "ui/Accessibility.h"
#include "ui/DeferredIcon.h"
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

    // The icon of the button a menu bar shows when its menus do not fit, asked for as the bar
    // is made: the main window's menus always fit, so the icon is made only if it is ever drawn
    // (DeferredIcon.h). It is the base style's own.
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option,
                       const QWidget* widget) const override {
        if (icon != SP_ToolBarHorizontalExtensionButton) {
            return QProxyStyle::standardIcon(icon, option, widget);
        }
        const QPointer<QStyle> base(baseStyle());
        const std::optional<QStyleOption> given =
            option != nullptr ? std::optional<QStyleOption>(*option) : std::nullopt;
        const QPointer<const QWidget> asking(widget);
        return DeferredIcon([base, given, asking, icon] {
            return base.isNull()
                       ? QIcon()
                       : base->standardIcon(icon, given ? &*given : nullptr, asking.data());
        });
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
