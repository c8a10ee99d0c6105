// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Looking a text up the way a person types it: letter case and accents make no difference,
// so "cafe" finds "Café" and "CAFÉ".
namespace orvane {

// text with every letter in its case-folded form and every accent dropped (each character
// decomposed, its combining marks left out).
QString FoldForSearch(const QString& text);

// True when text holds term, both folded; an empty term is held by every text.
bool HoldsTerm(const QString& text, const QString& term);

}  // namespace orvane
