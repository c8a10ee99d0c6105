// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace orvane {

// Sets n bytes to zero in a way the optimiser may not remove (explicit_bzero).
void WipeBytes(void* data, std::size_t size);

// Test seam: shown every range that WipeBytes is about to zero, while it still holds its bytes,
// so a test can tell which secrets were wiped. The program never installs one.
using WipeObserver = void (*)(const void* data, std::size_t size);
// Installs observer (null removes it) and returns the one it replaces.
WipeObserver SetWipeObserver(WipeObserver observer);

// Zeroes the whole buffer of a text (its capacity, not only its length), then empties it.
void WipeText(std::string& text);

// Wipes an object of plain bytes when the scope ends, on every path.
template <typename T>
class ScopedWipe {
public:
    explicit ScopedWipe(T& object) : object_(object) {}
    ~ScopedWipe() { WipeBytes(&object_, sizeof(T)); }
    ScopedWipe(const ScopedWipe&) = delete;
    ScopedWipe& operator=(const ScopedWipe&) = delete;

private:
    T& object_;
};

}  // namespace orvane
