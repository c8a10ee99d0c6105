// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SecretText.h"

#include <utility>

#include "crypto/Wipe.h"

namespace orvane {

// A moved-from std::string may keep its bytes in its inline buffer, so every source of a move
// is wiped as well.

SecretText::SecretText(std::string text) : text_(std::move(text)) {
    WipeText(text);
}

SecretText::SecretText(const SecretText& other) : text_(other.text_) {}

SecretText::SecretText(SecretText&& other) noexcept : text_(std::move(other.text_)) {
    other.Wipe();
}

SecretText& SecretText::operator=(const SecretText& other) {
    if (this != &other) {
        Assign(other.text_);
    }
    return *this;
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        Wipe();
        text_ = std::move(other.text_);
        other.Wipe();
    }
    return *this;
}

SecretText::~SecretText() {
    Wipe();
}

void SecretText::Wipe() {
    WipeText(text_);
}

void SecretText::Assign(const std::string& t) {
    Wipe();
    text_ = t;
}

bool operator==(const SecretText& a, const SecretText& b) {
    return a.str() == b.str();
}

ScopedTextWipe::~ScopedTextWipe() {
    WipeText(text_);
}

}  // namespace orvane
