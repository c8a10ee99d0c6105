// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Wipe.h"

#include <string.h>  // explicit_bzero

namespace orvane {

namespace {

WipeObserver wipeObserver = nullptr;

}  // namespace

WipeObserver SetWipeObserver(WipeObserver observer) {
    const WipeObserver previous = wipeObserver;
    wipeObserver = observer;
    return previous;
}

void WipeBytes(void* data, std::size_t size) {
    if (size == 0) {
        return;
    }
    if (wipeObserver != nullptr) {
        wipeObserver(data, size);
    }
    // A plain memset of memory that is not read again is a dead store the optimiser may drop;
    // explicit_bzero is guaranteed to happen.
    explicit_bzero(data, size);
}

void WipeText(std::string& text) {
    // Bytes between size() and capacity() may still hold an earlier, longer content: take the
    // whole buffer into the text first, so the wipe never writes outside it.
    text.resize(text.capacity());
    WipeBytes(text.data(), text.size());
    text.clear();
}

}  // namespace orvane
