// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Sealing.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "crypto/Base64.h"
#include "crypto/Error.h"
#include "store/KeyDerivation.h"
#include "store/SecretText.h"
#include "store/StoreErrors.h"

namespace orvane {

namespace {

std::atomic<std::uint64_t> g_keySetups{0};

// Keys context for keyText, its initial vector at the starting register (the encipherment of
// the zero block); what led to it is wiped.
void KeyForFields(TwofishContext& context, const std::string& keyText) {
    std::string fieldKey = DigestText(keyText);
    const ScopedTextWipe wipeKey(fieldKey);
    TwofishSetKey(context, reinterpret_cast<const std::uint8_t*>(fieldKey.data()),
                  static_cast<int>(fieldKey.size()), nullptr);
    g_keySetups.fetch_add(1, std::memory_order_relaxed);
    std::uint8_t block[kTwofishBlockSize] = {};
    const ScopedWipe<decltype(block)> wipeBlock(block);
    TwofishChainEncryptBlock(context, block, block);
    std::memcpy(context.initialVector, block, sizeof block);
    TwofishRewind(context);
}

// One call, one context: 8-bit feedback over the text in place, from the starting register.
void RunFeedback(const std::string& keyText, std::string& text, const bool seal) {
    TwofishContext context;
    const ScopedWipe<TwofishContext> wipeContext(context);
    KeyForFields(context, keyText);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const int count = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        if (seal) {
            TwofishFeedbackEncrypt(context, bytes, bytes, count);
        } else {
            TwofishFeedbackDecrypt(context, bytes, bytes, count);
        }
        bytes += count;
        left -= static_cast<std::size_t>(count);
    }
}

// Lanes handed to the cipher at once. They live on the stack, so they can be wiped (each one
// starts from the key's starting register); enough of them that the few steps at the end of a
// batch, with fewer lanes left than run side by side, cost little.
constexpr std::size_t kLanesPerBatch = 128;

// The texts of one thread, in batches of lanes.
void RunLanes(const TwofishContext& context, std::span<std::string> texts, const bool seal) {
    TwofishLane lanes[kLanesPerBatch]{};
    const ScopedWipe<decltype(lanes)> wipeLanes(lanes);
    for (std::size_t first = 0; first < texts.size(); first += kLanesPerBatch) {
        const std::span<std::string> batch =
            texts.subspan(first, std::min(kLanesPerBatch, texts.size() - first));
        for (std::size_t i = 0; i < batch.size(); ++i) {
            TwofishLane& lane = lanes[i];
            std::memcpy(lane.chainVector, context.initialVector, sizeof lane.chainVector);
            auto* bytes = reinterpret_cast<std::uint8_t*>(batch[i].data());
            lane.in = bytes;
            lane.out = bytes;
            lane.count = batch[i].size();
        }
        const std::span<TwofishLane> running(lanes, batch.size());
        if (seal) {
            TwofishFeedbackEncryptLanes(context, running);
        } else {
            TwofishFeedbackDecryptLanes(context, running);
        }
    }
}

// Below this many texts a thread of its own costs more than it saves.
constexpr std::size_t kTextsPerThread = 2048;

unsigned ThreadsFromEnvironment() {
    const char* value = std::getenv("ORVANE_THREADS");
    if (value == nullptr) {
        return 0;
    }
    char* end = nullptr;
    const unsigned long threads = std::strtoul(value, &end, 10);
    return end != value && *end == '\0' && threads <= 1024 ? static_cast<unsigned>(threads) : 0;
}

// The forced thread count, or 0; UINT_MAX until the environment has been read.
std::atomic<unsigned> g_forcedThreads{UINT_MAX};

unsigned ForcedThreads() {
    unsigned forced = g_forcedThreads.load(std::memory_order_acquire);
    if (forced == UINT_MAX) [[unlikely]] {
        unsigned expected = UINT_MAX;
        forced = ThreadsFromEnvironment();
        if (!g_forcedThreads.compare_exchange_strong(expected, forced)) {
            forced = expected;
        }
    }
    return forced;
}

unsigned ThreadsFor(const std::size_t texts) {
    const unsigned forced = ForcedThreads();
    if (forced != 0) {
        return static_cast<unsigned>(
            std::min<std::size_t>(forced, std::max<std::size_t>(texts, 1)));
    }
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::clamp<std::size_t>(texts / kTextsPerThread, 1, cores));
}

}  // namespace

BulkCipher::BulkCipher(const std::string& keyText) {
    KeyForFields(context_, keyText);
}

void BulkCipher::Seal(std::span<std::string> texts) const {
    Run(texts, true, 0);
}

void BulkCipher::Unseal(std::span<std::string> texts) const {
    Run(texts, false, 0);
}

void BulkCipher::UnsealBeside(std::span<std::string> texts) const {
    Run(texts, false, 1);
}

bool BulkCipher::HasThreadToSpare() const {
    return ThreadsFor(kBulkRecords) > 2;
}

// Contiguous parts, one a thread: every text stays where it is, so the order is kept. The
// context is only read, by every thread at once.
void BulkCipher::Run(std::span<std::string> texts, const bool seal, const std::size_t spare) const {
    const std::size_t threads = std::max<std::size_t>(ThreadsFor(texts.size()), spare + 1) - spare;
    if (threads <= 1) {
        RunLanes(context_, texts, seal);
        return;
    }
    const std::size_t part = (texts.size() + threads - 1) / threads;
    std::vector<std::jthread> workers;
    workers.reserve(threads - 1);
    for (std::size_t first = part; first < texts.size(); first += part) {
        const std::span<std::string> mine =
            texts.subspan(first, std::min(part, texts.size() - first));
        workers.emplace_back([this, mine, seal] { RunLanes(context_, mine, seal); });
    }
    RunLanes(context_, texts.first(std::min(part, texts.size())), seal);
}

void SecretTexts::Clear() {
    for (std::string& text : texts_) {
        WipeText(text);
    }
    texts_.clear();
}

void SealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, true);
}

void UnsealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, false);
}

void PackTexts(const BulkCipher& cipher, std::span<std::string> texts,
               std::span<FieldSlot* const> targets) {
    for (const std::string& text : texts) {
        if (text.size() > kMaxFieldBytes) {
            throw Error(kFieldTooLongMessage);
        }
    }
    cipher.Seal(texts);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EncodeSlot(texts[i], *targets[i]);
    }
}

void UnsealTexts(const std::string& keyText, std::span<std::string> texts) {
    if (texts.empty()) {
        return;
    }
    BulkCipher(keyText).Unseal(texts);
}

std::vector<std::string> UnpackFields(const std::string& keyText,
                                      std::span<const FieldSlot* const> slots) {
    std::vector<std::string> texts(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        DecodeSlot(*slots[i], texts[i]);
    }
    UnsealTexts(keyText, texts);
    return texts;
}

std::uint64_t FieldKeySetups() {
    return g_keySetups.load(std::memory_order_relaxed);
}

unsigned SwapBulkThreads(const unsigned threads) {
    const unsigned previous = ForcedThreads();
    g_forcedThreads.store(threads, std::memory_order_release);
    return previous;
}

}  // namespace orvane
