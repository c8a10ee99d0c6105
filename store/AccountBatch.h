// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Accounts to be added together (an import), held compactly: one buffer of fields, each a byte
// of its length followed by its bytes. A million short accounts take a few bytes each beyond
// their text, not three strings each. The buffer is wiped whenever it moves and when it goes.
namespace orvane {

class AccountBatch {
public:
    AccountBatch() = default;
    ~AccountBatch();
    AccountBatch(const AccountBatch&) = delete;
    AccountBatch& operator=(const AccountBatch&) = delete;
    // The moved-from batch is empty; its buffer is wiped by its destructor, capacity and all.
    AccountBatch(AccountBatch&& other) noexcept;
    AccountBatch& operator=(AccountBatch&& other) noexcept;

    // Room for bytes of fields and their lengths, so that filling it never moves the buffer.
    void Reserve(std::size_t bytes);
    // Adds one account; throws Error ("A field holds at most 189 characters") for a longer
    // field, leaving the batch as it was.
    void Add(std::string_view name, std::string_view account, std::string_view password);

    std::uint64_t size() const { return count_; }
    bool empty() const { return count_ == 0; }

    // The accounts in the order they were added, one a call; the views live as long as the
    // batch is left unchanged.
    class Reader {
    public:
        explicit Reader(const AccountBatch& batch) : bytes_(batch.bytes_) {}
        // The next account's fields; there must be one.
        void Next(std::string_view& name, std::string_view& account, std::string_view& password);

    private:
        std::string_view Field();
        std::string_view bytes_;
        std::size_t at_ = 0;
    };

private:
    void Append(std::string_view field);

    std::string bytes_;
    std::uint64_t count_ = 0;
};

}  // namespace orvane
