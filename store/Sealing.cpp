#include "store/Sealing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/Base64.h"
#include "crypto/Twofish.h"
#include "crypto/Wipe.h"
#include "store/KeyDerivation.h"
#include "store/SecretText.h"

namespace orvane {

namespace {

// A Twofish context keyed for one key text, its chain vector at the starting register (the
// encipherment of the zero block), for the length of one call. Wiped with all that led to it.
class FieldCipher {
public:
    explicit FieldCipher(const std::string& keyText) {
        std::string fieldKey = DigestText(keyText);
        const ScopedTextWipe wipeKey(fieldKey);
        TwofishSetKey(context_, reinterpret_cast<const std::uint8_t*>(fieldKey.data()),
                      static_cast<int>(fieldKey.size()), nullptr);
        std::uint8_t block[kTwofishBlockSize] = {};
        const ScopedWipe<decltype(block)> wipeBlock(block);
        TwofishChainEncryptBlock(context_, block, block);
        std::memcpy(context_.initialVector, block, sizeof block);
        TwofishRewind(context_);
    }
    FieldCipher(const FieldCipher&) = delete;
    FieldCipher& operator=(const FieldCipher&) = delete;

    TwofishContext& Context() { return context_; }

private:
    TwofishContext context_;
    const ScopedWipe<TwofishContext> wipeContext_{context_};
};

enum class Direction { Seal, Unseal };

// One call, one context: 8-bit feedback over the text in place, from the starting register.
void RunFeedback(const std::string& keyText, std::string& text, Direction direction) {
    FieldCipher cipher(keyText);
    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const int count = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        if (direction == Direction::Seal) {
            TwofishFeedbackEncrypt(cipher.Context(), bytes, bytes, count);
        } else {
            TwofishFeedbackDecrypt(cipher.Context(), bytes, bytes, count);
        }
        bytes += count;
        left -= static_cast<std::size_t>(count);
    }
}

// Lanes handed to the cipher at once. They live on the stack, so they can be wiped (each one
// starts from the key's starting register); enough of them that the few steps at the end of a
// batch, with fewer lanes left than run side by side, cost little.
constexpr std::size_t kLanesPerBatch = 128;

}  // namespace

void SealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, Direction::Seal);
}

void UnsealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, Direction::Unseal);
}

void UnsealTexts(const std::string& keyText, std::span<std::string> texts) {
    if (texts.empty()) {
        return;
    }
    FieldCipher cipher(keyText);
    const TwofishContext& context = cipher.Context();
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
        TwofishFeedbackDecryptLanes(context, std::span(lanes, batch.size()));
    }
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

}  // namespace orvane
