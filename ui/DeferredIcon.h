// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <functional>

namespace orvane {

// An icon that make() makes the first time it is drawn or measured, and only then. Widgets ask
// their style for icons as they are made, whether or not they ever show them, and the style reads
// those from PNG files: the first such file Qt's image reader meets makes it load every image
// plugin (GIF, ICO, JPEG) into the process, which costs a start more than the picture itself.
QIcon DeferredIcon(std::function<QIcon()> make);

}  // namespace orvane
