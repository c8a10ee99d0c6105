// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QAccessibleEvent;

// What assistive technology, a screen reader through Qt's AT-SPI bridge, learns of the windows.
//
// Names and roles come from Qt: a window by its title, a button or check box by its caption, an
// edit box by the label that is its buddy, a list item by its text. A masked box gives no text
// when asked (Qt answers its text queries with nothing while it is masked) but Qt's text-change
// events carry the characters typed into it, set or removed, to every listener on the
// accessibility bus, mask or no mask.
namespace orvane {

// From now on the text-change events of a masked edit box carry one "*" per character, as the
// box shows them. Safe to call more than once.
void MaskPasswordTextEvents();

// The work of the handler that MaskPasswordTextEvents installs: calls deliver with the event
// for the bridge, a copy with stars for a text change of a masked box, else event itself.
void DeliverMasked(QAccessibleEvent& event, const std::function<void(QAccessibleEvent&)>& deliver);

}  // namespace orvane
