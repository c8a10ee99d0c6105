/*
 * Hands the alert to Qt's static call; no window is needed.
 */
#include "ui/Clipboard.h"

#include <QApplication>

namespace orvane {

void Beep() {
    QApplication::beep();
}

}  // namespace orvane
