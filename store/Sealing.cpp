#include "store/Sealing.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "crypto/Twofish.h"
#include "crypto/Wipe.h"
#include "store/KeyText.h"
#include "store/SecretText.h"

namespace orvane {

namespace {

enum class Direction { Seal, Unseal };

// One call, one context: key setup from the digest of the key text, register started from the
// encipherment of the zero block, 8-bit feedback over the text in place, everything wiped.
void RunFeedback(const std::string& keyText, std::string& text, Direction direction) {
    std::string fieldKey = DigestText(keyText);
    const ScopedTextWipe wipeKey(fieldKey);

    TwofishContext context;
    const ScopedWipe<TwofishContext> wipeContext(context);
    TwofishSetKey(context, reinterpret_cast<const std::uint8_t*>(fieldKey.data()),
                  static_cast<int>(fieldKey.size()), nullptr);

    std::uint8_t block[kTwofishBlockSize] = {};
    const ScopedWipe<decltype(block)> wipeBlock(block);
    TwofishChainEncryptBlock(context, block, block);
    std::memcpy(context.initialVector, block, sizeof block);
    TwofishRewind(context);

    auto* bytes = reinterpret_cast<std::uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        const int count = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        if (direction == Direction::Seal) {
            TwofishFeedbackEncrypt(context, bytes, bytes, count);
        } else {
            TwofishFeedbackDecrypt(context, bytes, bytes, count);
        }
        bytes += count;
        left -= static_cast<std::size_t>(count);
    }
}

}  // namespace

void SealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, Direction::Seal);
}

void UnsealText(const std::string& keyText, std::string& text) {
    RunFeedback(keyText, text, Direction::Unseal);
}

}  // namespace orvane
