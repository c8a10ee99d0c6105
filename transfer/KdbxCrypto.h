// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <botan/secmem.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

// The primitives a KeePass database is made with, over Botan and libargon2: nothing here is
// written by hand but the way they are put together. Keys and clear text are secure_vectors,
// which Botan wipes when they go.
namespace orvane::kdbx {

using SecureBytes = Botan::secure_vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

SecureBytes Sha256(std::initializer_list<ByteView> parts);
SecureBytes Sha512(std::initializer_list<ByteView> parts);
SecureBytes HmacSha256(ByteView key, std::initializer_list<ByteView> parts);
// True when a and b are equal, in time that does not depend on where they differ.
bool SameBytes(ByteView a, ByteView b);
SecureBytes RandomBytes(std::size_t count);

// The composite key of a password alone: SHA-256 of the SHA-256 of its UTF-8 bytes.
SecureBytes PasswordCompositeKey(ByteView passwordUtf8);

enum class Argon2Type { D, Id };
struct Argon2Parameters {
    Argon2Type type = Argon2Type::Id;
    std::uint64_t memoryBytes = 64ULL * 1024 * 1024;
    std::uint32_t parallelism = 2;
    std::uint64_t iterations = 1;
    std::uint32_t version = 0x13;
    std::vector<std::uint8_t> salt;
    SecureBytes secret;            // "K", rarely set
    std::vector<std::uint8_t> ad;  // "A", rarely set
};
// The 32-byte Argon2 hash of key; throws KdbxUnsupported for parameters Argon2 refuses.
SecureBytes Argon2(const Argon2Parameters& parameters, ByteView key);
// AES-KDF: both halves of key encrypted rounds times with AES-256 under seed, then SHA-256.
SecureBytes AesKdf(ByteView key, ByteView seed, std::uint64_t rounds);

enum class OuterCipher { Aes256, Twofish, ChaCha20 };
// Bytes of the initialisation vector each cipher takes.
std::size_t IvSize(OuterCipher cipher);
// Decrypts the payload; the block ciphers' PKCS#7 padding is taken off (KdbxDamaged when it is
// not padding).
SecureBytes Decrypt(OuterCipher cipher, ByteView key, ByteView iv, ByteView data);
// Decrypts the payload and leaves the padding on (whole blocks for the block ciphers).
SecureBytes DecryptRaw(OuterCipher cipher, ByteView key, ByteView iv, ByteView data);
// Encrypts the payload, padded for the block ciphers.
std::vector<std::uint8_t> Encrypt(OuterCipher cipher, ByteView key, ByteView iv, ByteView data);

// The stream that hides protected values inside the document, in document order.
class InnerStream {
public:
    static constexpr std::uint32_t kSalsa20 = 2;
    static constexpr std::uint32_t kChaCha20 = 3;
    // Throws KdbxUnsupported for another stream.
    InnerStream(std::uint32_t id, ByteView key);
    ~InnerStream();
    InnerStream(const InnerStream&) = delete;
    InnerStream& operator=(const InnerStream&) = delete;
    void Apply(std::uint8_t* data, std::size_t size);

private:
    struct Cipher;
    std::unique_ptr<Cipher> cipher_;
};

}  // namespace orvane::kdbx
