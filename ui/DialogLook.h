#pragma once

#include <QDialog>
#include <initializer_list>

class QFont;
class QLineEdit;
class QWidget;

namespace orvane {

// The font of every window: Liberation Sans (metric twin of Arial) at 11 pixels.
QFont WindowFont();

// A dialog in the window font from its construction on. The controls its constructor makes then
// lay their text out in that font from the start; made before the font was set, each would first
// measure itself in the application's font, loading a font the dialog never shows.
class WindowFontDialog : public QDialog {
    Q_OBJECT

public:
    explicit WindowFontDialog(QWidget* parent);
};

// The look the account dialogs share: a fixed client area, a title bar without buttons.
void SetUpFixedDialog(QDialog& dialog, int clientWidth, int clientHeight);

// Places a window in the middle of the desktop of its screen.
void CentreOnDesktop(QWidget& window);

// Shows or hides a password box's text; hidden text shows as "*".
void SetPasswordMasked(QLineEdit& edit, bool masked);

// Empties the boxes, undo history included: Undo must not bring a text back.
void EmptyBoxes(std::initializer_list<QLineEdit*> boxes);

}  // namespace orvane
