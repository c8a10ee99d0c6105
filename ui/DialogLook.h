// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <initializer_list>

class QDialog;
class QFont;
class QLineEdit;
class QWidget;

namespace orvane {

// The font of every window: Liberation Sans (metric twin of Arial) at 11 pixels.
QFont WindowFont();

// The look the account dialogs share: the window font, a fixed client area, a title bar
// without buttons.
void SetUpFixedDialog(QDialog& dialog, int clientWidth, int clientHeight);

// Places a window in the middle of the desktop of its screen.
void CentreOnDesktop(QWidget& window);

// Shows or hides a password box's text; hidden text shows as "*".
void SetPasswordMasked(QLineEdit& edit, bool masked);

// Empties the boxes, undo history included: Undo must not bring a text back.
void EmptyBoxes(std::initializer_list<QLineEdit*> boxes);

}  // namespace orvane
