// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "crypto/Twofish.h"
#include "crypto/Wipe.h"
#include "store/Record.h"

namespace orvane {

// Twofish, 8-bit cipher feedback, key = SHA-1 of the key text (20 bytes), register starting at
// the encipherment of the zero block. In place; the length is kept. Each call keys its own
// context and wipes it before returning.
void SealText(const std::string& keyText, std::string& text);
void UnsealText(const std::string& keyText, std::string& text);

// The one kernel of every call that seals or unseals many fields under one key: the key is set
// up once, when this is made, and the context wiped when it goes, so it lives inside the one
// call that makes it. Each field is an independent chain from the starting register; several
// run interleaved in one thread, and a large number is split over the processor's cores. The
// bytes are those of sealing or unsealing each text alone, in place, in the same order.
class BulkCipher {
public:
    explicit BulkCipher(const std::string& keyText);
    BulkCipher(const BulkCipher&) = delete;
    BulkCipher& operator=(const BulkCipher&) = delete;

    void Seal(std::span<std::string> texts) const;
    void Unseal(std::span<std::string> texts) const;
    // Unseal on one thread fewer, for a caller whose own thread goes on with other work.
    void UnsealBeside(std::span<std::string> texts) const;
    // True when a call of kBulkRecords records' fields has threads enough to leave the
    // caller's free for other work and still split the cipher's (three or more).
    bool HasThreadToSpare() const;

private:
    void Run(std::span<std::string> texts, bool seal, std::size_t spare) const;

    TwofishContext context_;
    const ScopedWipe<TwofishContext> wipeContext_{context_};
};

// Working texts of a bulk call, room for capacity of them made at once so that adding never
// moves (and leaves behind) a text; each one wiped, whole buffer, on Clear and when this goes.
class SecretTexts {
public:
    explicit SecretTexts(std::size_t capacity) { texts_.reserve(capacity); }
    ~SecretTexts() { Clear(); }
    SecretTexts(const SecretTexts&) = delete;
    SecretTexts& operator=(const SecretTexts&) = delete;

    std::string& Add() { return texts_.emplace_back(); }
    std::vector<std::string>& all() { return texts_; }
    std::size_t size() const { return texts_.size(); }
    bool Full() const { return texts_.size() == texts_.capacity(); }
    void Clear();

private:
    std::vector<std::string> texts_;
};

// Records a bulk call works on at a time: enough to keep every core busy, few enough that
// their texts stay small whatever the size of the store.
inline constexpr std::size_t kBulkRecords = 16384;

// Seals every text in place with cipher and encodes each into its slot of targets (made afresh). A
// text longer than kMaxFieldBytes is refused (Error) before anything is sealed.
void PackTexts(const BulkCipher& cipher, std::span<std::string> texts,
               std::span<FieldSlot* const> targets);

// UnsealText on every text, with one key setup for all of them (BulkCipher).
void UnsealTexts(const std::string& keyText, std::span<std::string> texts);

// UnpackField on every slot, unsealed together as UnsealTexts does. A slot that UnpackField
// would refuse throws the same error, and nothing is returned.
std::vector<std::string> UnpackFields(const std::string& keyText,
                                      std::span<const FieldSlot* const> slots);

// Test and benchmark seams; the program never calls the setters.
// Field key setups made so far by this process, every thread counted.
std::uint64_t FieldKeySetups();
// Splits bulk calls over exactly threads threads (or as many as there are texts, when fewer)
// from now on; 0 gives the choice back to the program (the processor's cores, for calls large
// enough). Returns the setting it replaces. The environment variable ORVANE_THREADS, read once,
// gives the first setting, so that a benchmark can force a count on a whole process.
unsigned SwapBulkThreads(unsigned threads);

class ScopedBulkThreads {
public:
    explicit ScopedBulkThreads(unsigned threads) : previous_(SwapBulkThreads(threads)) {}
    ~ScopedBulkThreads() { SwapBulkThreads(previous_); }
    ScopedBulkThreads(const ScopedBulkThreads&) = delete;
    ScopedBulkThreads& operator=(const ScopedBulkThreads&) = delete;

private:
    unsigned previous_;
};

}  // namespace orvane
