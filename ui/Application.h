// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>

namespace orvane {

// The application object of the run: named "Orvane" (the name the desktop shows and the
// caption of every message box), with the program's icon and the "*" password mask for every
// masked edit, on the screen and to assistive technology alike.
class Application : public QApplication {
    Q_OBJECT

public:
    Application(int& argc, char** argv);
};

}  // namespace orvane
