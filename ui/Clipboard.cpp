// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Clipboard.h"

#include <QApplication>

namespace orvane {

void Beep() {
    QApplication::beep();
}

}  // namespace orvane
