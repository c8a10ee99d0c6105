// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "front/ClipboardMark.h"

// The clipboard of the windows: the password's mark (front/) and the alert sound.
namespace orvane {

// The platform's default alert sound.
void Beep();

}  // namespace orvane
