// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/KeyDerivation.h"

#include <climits>
#include <cstdint>

#include "crypto/Base64.h"
#include "crypto/Sha1.h"
#include "crypto/Wipe.h"
#include "store/SecretText.h"

namespace orvane {

// The text runs through one hashing context, and both that context and the raw digest are wiped on
// every way out; the returned copy is the caller's to wipe, as MakeKeyText and MakeVerifier do.
std::string DigestText(const std::string& text) {
    Sha1Context context;
    const ScopedWipe<Sha1Context> wipeContext(context);
    Sha1Start(context);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    std::size_t left = text.size();
    while (left > 0) {
        // Sha1Feed counts in int, so a longer text goes in pieces of at most INT_MAX bytes; an
        // empty text skips the loop and gets the digest of no bytes.
        const int count = left > INT_MAX ? INT_MAX : static_cast<int>(left);
        Sha1Feed(context, bytes, count);
        bytes += count;
        left -= static_cast<std::size_t>(count);
    }
    std::uint8_t digest[kSha1DigestSize];
    const ScopedWipe<decltype(digest)> wipeDigest(digest);
    Sha1Finish(context, digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

// The key text must come from the program's own encoder: its fill rule decides character 27.
std::string MakeKeyText(const std::string& password) {
    std::string digest = DigestText(password);
    const ScopedTextWipe wipeDigest(digest);
    std::string keyText;
    EncodeBase64(digest, keyText);
    return keyText;
}

std::string MakeVerifier(const std::string& keyText) {
    std::string fieldKey = DigestText(keyText);
    const ScopedTextWipe wipeFieldKey(fieldKey);
    // The verifier is this second digest in Base64, 20 bytes making seven groups of four
    // characters; both digests are wiped on return.
    std::string digest = DigestText(fieldKey);
    const ScopedTextWipe wipeDigest(digest);
    std::string verifier;
    EncodeBase64(digest, verifier);
    return verifier;
}

}  // namespace orvane
