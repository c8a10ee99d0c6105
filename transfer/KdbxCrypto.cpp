// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxCrypto.h"

#include <argon2.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <botan/mac.h>
#include <botan/mem_ops.h>
#include <botan/stream_cipher.h>
#include <botan/system_rng.h>

#include <string>

#include "transfer/KdbxErrors.h"

namespace orvane::kdbx {

namespace {

// Wraps Botan and libargon2 for the hashes, key derivations, payload ciphers and inner stream of a
// KeePass database. The key derivations and payload ciphers work on copies of their input, while
// InnerStream::Apply changes the caller's bytes in place and moves its keystream on, so its calls
// must keep their order. Decrypt is DecryptRaw followed by the removal of the padding that Encrypt
// adds for block ciphers. Unusable parameters and unknown streams throw KdbxUnsupported, malformed
// payloads KdbxDamaged.
SecureBytes Hash(const char* name, std::initializer_list<ByteView> parts) {
    const std::unique_ptr<Botan::HashFunction> hash = Botan::HashFunction::create_or_throw(name);
    for (const ByteView part : parts) {
        hash->update(part.data(), part.size());
    }
    return hash->final();
}

// For the two block ciphers only: ChaCha20 would be named Twofish here, so callers must deal with
// it first. The modes have no padding of their own because Encrypt and Decrypt handle it, and
// DecryptRaw has to be able to leave it on.
const char* ModeName(const OuterCipher cipher) {
    return cipher == OuterCipher::Aes256 ? "AES-256/CBC/NoPadding" : "Twofish/CBC/NoPadding";
}

// The block size of both AES and Twofish, in bytes.
constexpr std::size_t kBlock = 16;

}  // namespace

SecureBytes Sha256(std::initializer_list<ByteView> parts) {
    return Hash("SHA-256", parts);
}

SecureBytes Sha512(std::initializer_list<ByteView> parts) {
    return Hash("SHA-512", parts);
}

SecureBytes HmacSha256(const ByteView key, std::initializer_list<ByteView> parts) {
    const std::unique_ptr<Botan::MessageAuthenticationCode> mac =
        Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
    mac->set_key(key.data(), key.size());
    // The parts are run together with no mark between them: "ab" and "c" give the same result as
    // "abc".
    for (const ByteView part : parts) {
        mac->update(part.data(), part.size());
    }
    return mac->final();
}

bool SameBytes(const ByteView a, const ByteView b) {
    // The comparison reads a.size() bytes from both, so the sizes must be found equal first.
    return a.size() == b.size() && Botan::constant_time_compare(a.data(), b.data(), a.size());
}

SecureBytes RandomBytes(const std::size_t count) {
    SecureBytes bytes(count);
    Botan::system_rng().randomize(bytes.data(), bytes.size());
    return bytes;
}

SecureBytes PasswordCompositeKey(const ByteView passwordUtf8) {
    const SecureBytes once = Sha256({passwordUtf8});
    return Sha256({once});
}

SecureBytes Argon2(const Argon2Parameters& parameters, const ByteView key) {
    SecureBytes out(32);
    // Copies, because argon2_context takes writable pointers and the flags below make the library
    // clear the password and secret it is given.
    SecureBytes password(key.begin(), key.end());
    SecureBytes secret = parameters.secret;
    std::vector<std::uint8_t> salt = parameters.salt;
    std::vector<std::uint8_t> ad = parameters.ad;
    argon2_context context{};
    context.out = out.data();
    context.outlen = static_cast<std::uint32_t>(out.size());
    context.pwd = password.data();
    context.pwdlen = static_cast<std::uint32_t>(password.size());
    context.salt = salt.data();
    context.saltlen = static_cast<std::uint32_t>(salt.size());
    // An unset secret is passed as null with length 0; ad below is treated the same way.
    context.secret = secret.empty() ? nullptr : secret.data();
    context.secretlen = static_cast<std::uint32_t>(secret.size());
    context.ad = ad.empty() ? nullptr : ad.data();
    context.adlen = static_cast<std::uint32_t>(ad.size());
    // The callers bound these to 32 bits before they come here.
    context.t_cost = static_cast<std::uint32_t>(parameters.iterations);
    // Argon2 counts memory in KiB: 64 MiB becomes 65536, and a remainder below 1024 bytes is
    // dropped.
    context.m_cost = static_cast<std::uint32_t>(parameters.memoryBytes / 1024);
    // The number of lanes changes the hash, while the number of threads only affects how fast it
    // is computed.
    context.lanes = parameters.parallelism;
    context.threads = parameters.parallelism;
    context.version = parameters.version;
    // Clears the local copies made above, never the caller's key or parameters.
    context.flags = ARGON2_FLAG_CLEAR_PASSWORD | ARGON2_FLAG_CLEAR_SECRET;
    const int result =
        argon2_ctx(&context, parameters.type == Argon2Type::D ? Argon2_d : Argon2_id);
    // Told apart from the other failures, since here the parameters may be valid and only the
    // memory is lacking.
    if (result == ARGON2_MEMORY_ALLOCATION_ERROR) {
        throw KdbxUnsupported(
            "The KeePass database's key derivation needs more memory than "
            "can be had.");
    }
    if (result != ARGON2_OK) {
        throw KdbxUnsupported(std::string("The KeePass database's Argon2 parameters cannot be "
                                          "used: ") +
                              argon2_error_message(result) + ".");
    }
    return out;
}

SecureBytes AesKdf(const ByteView key, const ByteView seed, const std::uint64_t rounds) {
    const std::unique_ptr<Botan::BlockCipher> aes = Botan::BlockCipher::create_or_throw("AES-256");
    aes->set_key(seed.data(), seed.size());
    SecureBytes data(key.begin(), key.end());
    for (std::uint64_t round = 0; round < rounds; ++round) {
        // Encrypts each 16-byte block on its own, in place: a 32-byte key is two independent
        // blocks. The division rounds down, so key must be whole blocks to be covered entirely.
        aes->encrypt_n(data.data(), data.data(), data.size() / kBlock);
    }
    return Sha256({data});
}

std::size_t IvSize(const OuterCipher cipher) {
    return cipher == OuterCipher::ChaCha20 ? 12 : 16;
}

SecureBytes DecryptRaw(const OuterCipher cipher, const ByteView key, const ByteView iv,
                       const ByteView data) {
    SecureBytes plain(data.begin(), data.end());
    // A stream cipher takes any length, even none, and needs no block check; the same operation
    // encrypts and decrypts.
    if (cipher == OuterCipher::ChaCha20) {
        const std::unique_ptr<Botan::StreamCipher> chacha =
            Botan::StreamCipher::create_or_throw("ChaCha(20)");
        chacha->set_key(key.data(), key.size());
        chacha->set_iv(iv.data(), iv.size());
        chacha->cipher1(plain.data(), plain.size());
        return plain;
    }
    // Besides guarding the mode, this ensures a block cipher's result is never empty, which
    // Decrypt relies on when it reads the last byte.
    if (plain.empty() || plain.size() % kBlock != 0) {
        throw KdbxDamaged(
            "The KeePass database is damaged: its encrypted data is not whole "
            "blocks.");
    }
    const std::unique_ptr<Botan::Cipher_Mode> mode =
        Botan::Cipher_Mode::create_or_throw(ModeName(cipher), Botan::DECRYPTION);
    mode->set_key(key.data(), key.size());
    mode->start(iv.data(), iv.size());
    mode->finish(plain);
    return plain;
}

SecureBytes Decrypt(const OuterCipher cipher, const ByteView key, const ByteView iv,
                    const ByteView data) {
    SecureBytes plain = DecryptRaw(cipher, key, iv, data);
    // Must return before the padding is read: this cipher has none, and its result may be empty.
    if (cipher == OuterCipher::ChaCha20) {
        return plain;
    }
    // The last byte gives the padding's length, and every padding byte must repeat it. Data ending
    // in 3, 3, 3 loses three bytes; a final 3 after a 2 is refused.
    const std::uint8_t pad = plain.back();
    bool padded = pad >= 1 && pad <= kBlock;
    // Stays inside the buffer, since pad is at most 16 here and there is at least one whole block.
    for (std::size_t i = 0; padded && i < pad; ++i) {
        padded = plain[plain.size() - 1 - i] == pad;
    }
    if (!padded) {
        throw KdbxDamaged(
            "The KeePass database is damaged: its encrypted data does not end as "
            "it must.");
    }
    plain.resize(plain.size() - pad);
    return plain;
}

std::vector<std::uint8_t> Encrypt(const OuterCipher cipher, const ByteView key, const ByteView iv,
                                  const ByteView data) {
    if (cipher == OuterCipher::ChaCha20) {
        std::vector<std::uint8_t> out(data.begin(), data.end());
        const std::unique_ptr<Botan::StreamCipher> chacha =
            Botan::StreamCipher::create_or_throw("ChaCha(20)");
        chacha->set_key(key.data(), key.size());
        chacha->set_iv(iv.data(), iv.size());
        chacha->cipher1(out.data(), out.size());
        return out;
    }
    // Padded in a wiped buffer: until it is encrypted it is clear text.
    SecureBytes buffer(data.begin(), data.end());
    // Always 1 to 16: 20 bytes get 12 more, and 32 bytes get a full block of 16, so Decrypt always
    // finds padding to remove.
    const std::size_t pad = kBlock - buffer.size() % kBlock;
    buffer.insert(buffer.end(), pad, static_cast<std::uint8_t>(pad));
    const std::unique_ptr<Botan::Cipher_Mode> mode =
        Botan::Cipher_Mode::create_or_throw(ModeName(cipher), Botan::ENCRYPTION);
    mode->set_key(key.data(), key.size());
    mode->start(iv.data(), iv.size());
    mode->finish(buffer);
    // What is copied out is ciphertext, so an ordinary vector will do.
    return {buffer.begin(), buffer.end()};
}

// Defined here so that the header need not know Botan's stream cipher type.
struct InnerStream::Cipher {
    std::unique_ptr<Botan::StreamCipher> stream;
};

InnerStream::InnerStream(const std::uint32_t id, const ByteView key)
    : cipher_(std::make_unique<Cipher>()) {
    if (id == kSalsa20) {
        // The nonce is fixed, so the keystream depends on the key alone; changing a byte would
        // make existing values unreadable.
        static constexpr std::uint8_t kNonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};
        // Hashing brings a key of any length to the 32 bytes the cipher is given.
        const SecureBytes streamKey = Sha256({key});
        cipher_->stream = Botan::StreamCipher::create_or_throw("Salsa20");
        cipher_->stream->set_key(streamKey.data(), streamKey.size());
        cipher_->stream->set_iv(kNonce, sizeof kNonce);
    } else if (id == kChaCha20) {
        // The 64 bytes are split up: 0 to 31 are the key, 32 to 43 the nonce, and the last 20 are
        // not used.
        const SecureBytes hash = Sha512({key});
        cipher_->stream = Botan::StreamCipher::create_or_throw("ChaCha(20)");
        cipher_->stream->set_key(hash.data(), 32);
        cipher_->stream->set_iv(hash.data() + 32, 12);
    } else {
        throw KdbxUnsupported(
            "The KeePass database protects its passwords with a stream this "
            "program does not read (" +
            std::to_string(id) + ").");
    }
}

// Defined where Cipher is complete, as unique_ptr needs the full type to delete it.
InnerStream::~InnerStream() = default;

// Each call goes on where the last one stopped: after a value of 5 bytes, the next starts at
// keystream byte 5. Skipping or reordering a value garbles those that follow. Applying the same
// stretch of keystream again restores the bytes, so this both hides and reveals.
void InnerStream::Apply(std::uint8_t* const data, const std::size_t size) {
    cipher_->stream->cipher1(data, size);
}

}  // namespace orvane::kdbx
