// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AccountBatch.h"

#include <algorithm>
#include <utility>

#include "crypto/Error.h"
#include "crypto/Wipe.h"
#include "store/Account.h"

namespace orvane {

// Packs accounts into one byte buffer and reads them back in order. Add checks the three fields,
// makes room through Reserve and writes them with Append; a Reader walks the same bytes, moving
// its own offset. Names, accounts and passwords lie there in plain text, so the buffer is wiped
// before it is released.
AccountBatch::~AccountBatch() {
    WipeText(bytes_);
}

AccountBatch::AccountBatch(AccountBatch&& other) noexcept
    : bytes_(std::move(other.bytes_)), count_(std::exchange(other.count_, 0)) {}

AccountBatch& AccountBatch::operator=(AccountBatch&& other) noexcept {
    if (this != &other) {
        WipeText(bytes_);
        bytes_ = std::move(other.bytes_);
        count_ = std::exchange(other.count_, 0);
    }
    return *this;
}

// The buffer grows by hand: a copy is made, the old one wiped, never left to the allocator.
void AccountBatch::Reserve(const std::size_t bytes) {
    if (bytes <= bytes_.capacity()) {
        return;
    }
    std::string larger;
    // Allocated before the old buffer is touched: if this throws, the batch is unchanged. The
    // assign then fits without another allocation.
    larger.reserve(bytes);
    larger.assign(bytes_);
    WipeText(bytes_);
    bytes_.swap(larger);
}

void AccountBatch::Append(const std::string_view field) {
    // One byte is enough for the length, as Add admits at most 189.
    bytes_.push_back(static_cast<char>(static_cast<unsigned char>(field.size())));
    bytes_.append(field);
}

void AccountBatch::Add(const std::string_view name, const std::string_view account,
                       const std::string_view password) {
    // Three length bytes plus the text: "ab", "" and "xyz" need 8.
    const std::size_t need = 3 + name.size() + account.size() + password.size();
    if (std::max({name.size(), account.size(), password.size()}) > kMaxFieldBytes) {
        throw Error(kFieldTooLongMessage);
    }
    if (bytes_.size() + need > bytes_.capacity()) {
        // At least doubling keeps the copying and wiping rare as the batch grows.
        Reserve(std::max(bytes_.size() + need, 2 * bytes_.capacity()));
    }
    Append(name);
    Append(account);
    Append(password);
    ++count_;
}

std::string_view AccountBatch::Reader::Field() {
    // Through unsigned char, or a length above 127 could read as negative. Past the last field,
    // at() throws std::out_of_range.
    const std::size_t length = static_cast<unsigned char>(bytes_.at(at_));
    const std::string_view field = bytes_.substr(at_ + 1, length);
    at_ += 1 + length;
    return field;
}

void AccountBatch::Reader::Next(std::string_view& name, std::string_view& account,
                                std::string_view& password) {
    name = Field();
    account = Field();
    password = Field();
}

}  // namespace orvane
