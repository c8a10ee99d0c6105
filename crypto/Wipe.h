#pragma once

#include <cstddef>
#include <string>

namespace orvane {

// Sets n bytes to zero in a way the optimiser may not remove (explicit_bzero).
void WipeBytes(void* data, std::size_t size);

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
