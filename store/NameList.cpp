// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/NameList.h"

#include <utility>

#include "crypto/Wipe.h"

namespace orvane {

NameList::~NameList() {
    for (std::string& name : names_) {
        WipeText(name);
    }
}

// A vector that grows moves its texts to a new buffer and frees the old one, and a short text
// sits inside that buffer, not on the heap of its own: the growth is done here, so that what
// it leaves behind is wiped first.
void NameList::Append(std::string& name, const std::uint64_t record) {
    if (names_.size() == names_.capacity()) {
        std::vector<std::string> larger;
        larger.reserve(names_.empty() ? 16 : 2 * names_.capacity());
        for (std::string& old : names_) {
            larger.push_back(std::move(old));
            WipeText(old);
        }
        names_.swap(larger);
    }
    names_.push_back(std::move(name));
    WipeText(name);
    records_.push_back(record);
}

}  // namespace orvane
