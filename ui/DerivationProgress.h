// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace orvane {

// Runs step, a long computation (a KeePass database's key derivation), on a thread of its own
// while a modal window says so and offers Cancel. True when step ran to its end (a failure it
// threw is thrown here); false on Cancel: the window goes at once, step runs to its end unseen
// and what it made is dropped. step must own everything it touches; the program waits for the
// steps still running before it ends.
bool RunWithProgress(QWidget* parent, const QString& label, std::function<void()> step);

}  // namespace orvane
