// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct UCollator;

namespace orvane {

// The order of the account list: ICU's collation for the user's locale, set up exactly as
// QCollator sets it up for a case-sensitive comparison (normalisation on, tertiary strength, no
// numeric mode, punctuation counts): locale-aware, lower case before upper case of the same
// letter. Under the C or POSIX locale, where QCollator would compare code points ("Zeta" before
// "alpha"), English rules apply instead.
//
// ICU is used directly rather than through QCollator for one reason: its sort keys can then be
// written into one buffer, so sorting 100,000 names compares 8-byte prefixes held in the sort
// array instead of chasing two pointers per key (QCollatorSortKey).
class ListCollation {
public:
    // Throws Error when ICU cannot provide the collation.
    ListCollation();
    ~ListCollation();
    ListCollation(const ListCollation&) = delete;
    ListCollation& operator=(const ListCollation&) = delete;

    // Negative, zero or positive as a sorts before, with or after b.
    int Compare(const QString& a, const QString& b) const;
    // Appends the sort key of text to keys, with its terminating zero byte (sort keys hold no
    // other zero byte), and returns where it starts. Keys compare as byte strings exactly as
    // Compare compares their texts.
    std::size_t AppendSortKey(const QString& text, std::string& keys) const;

private:
    UCollator* collator_;
};

// The list's order of count captions, caption(i) giving the i-th: their indexes, first to last.
// Equal captions keep the order in which they came. Only the sort keys are kept; each caption is
// made for its key and dropped.
std::vector<std::size_t> ListOrder(std::size_t count,
                                   const std::function<QString(std::size_t)>& caption);

}  // namespace orvane
