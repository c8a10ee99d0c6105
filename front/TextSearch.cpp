// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/TextSearch.h"

namespace orvane {

QString FoldForSearch(const QString& text) {
    // Case folding first: a few lower-case forms (the dotted capital I's) come with a mark of
    // their own, which the decomposition then lets go with the rest.
    const QString decomposed = text.toCaseFolded().normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining &&
            category != QChar::Mark_Enclosing) {
            folded += c;
        }
    }
    return folded;
}

bool HoldsTerm(const QString& text, const QString& term) {
    return FoldForSearch(text).contains(FoldForSearch(term));
}

}  // namespace orvane
