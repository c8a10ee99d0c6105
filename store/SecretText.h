// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace orvane {

// A text that holds secret bytes (a password, a key text, a plain field). Its buffer is wiped,
// not merely cleared, whenever it is emptied, replaced or destroyed.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string text);
    SecretText(const SecretText& other);
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(const SecretText& other);
    SecretText& operator=(SecretText&& other) noexcept;
    ~SecretText();

    const std::string& str() const { return text_; }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }
    void Wipe();                        // zeroes the buffer, leaves the text empty
    void Assign(const std::string& t);  // wipes the old content first

private:
    std::string text_;
};

bool operator==(const SecretText& a, const SecretText& b);

// Wipes a working std::string (a copy of secret bytes being sealed or unsealed in place) when
// the scope ends, on every path.
class ScopedTextWipe {
public:
    explicit ScopedTextWipe(std::string& text) : text_(text) {}
    ~ScopedTextWipe();
    ScopedTextWipe(const ScopedTextWipe&) = delete;
    ScopedTextWipe& operator=(const ScopedTextWipe&) = delete;

private:
    std::string& text_;
};

}  // namespace orvane
