// SPDX-License-Identifier: GPL-3.0-or-later
#include "KdbxFixture.h"

#include <botan/argon2.h>
#include <botan/base64.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/compression.h>
#include <botan/hash.h>
#include <botan/mac.h>
#include <botan/stream_cipher.h>

#include <memory>
#include <stdexcept>

namespace orvane::test {

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the string's bytes as they are, without a terminating zero.
Bytes B(const std::string& s) {
    return {s.begin(), s.end()};
}

// Hashes in one go with the algorithm of that Botan name, and throws if the library does not have
// it. The result is copied out of Botan's secure vector so that Cat can join it.
Bytes Hash(const char* name, const Bytes& data) {
    const auto hash = Botan::HashFunction::create_or_throw(name);
    hash->update(data);
    const auto out = hash->final();
    return {out.begin(), out.end()};
}

// Joins the parts into a new vector. In the calls an inner {1} is a vector holding the single byte
// 1, not a vector of length 1 filled with zeros, because the initializer-list constructor wins.
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Little-endian, lowest byte first: Le(0x00040000, 4) gives 00 00 04 00. Higher bytes that do not
// fit are dropped. At most 8 bytes may be asked for, as a longer shift of a 64-bit value is
// undefined.
Bytes Le(std::uint64_t value, std::size_t bytes) {
    Bytes out;
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    return out;
}

// Deterministic "random" bytes: fixtures need not be secret.
Bytes Filled(std::size_t count, std::uint8_t seed) {
    Bytes out(count);
    for (std::size_t i = 0; i < count; ++i) {
        // Wraps at 256: seed 7 gives 7, 38, 69 and so on. Different seeds start differently, which
        // keeps the seeds, keys and identifiers of one fixture apart.
        out[i] = static_cast<std::uint8_t>(seed + 31 * i);
    }
    return out;
}

std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            // Written as a character reference, because an XML reader turns a bare carriage return
            // into a line feed.
            case '\r':
                out += "&#13;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Writes the XML of a database and encrypts its protected values with one running key stream. The
// stream's position is shared by all calls of Protected, so those have to happen in document
// order, the order in which a reader decrypts. Write is meant to be called once per object: it
// starts the text afresh, but neither the stream nor the identifiers.
class Document {
public:
    Document(const FixtureOptions& options, const Bytes& streamKey) {
        if (options.stream == FixtureStream::Salsa20) {
            const Bytes key = Hash("SHA-256", streamKey);
            const std::uint8_t nonce[8] = {0xE8, 0x30, 0x09, 0x4B, 0x97, 0x20, 0x5D, 0x2A};
            stream_ = Botan::StreamCipher::create_or_throw("Salsa20");
            stream_->set_key(key);
            stream_->set_iv(nonce, 8);
        } else {
            // The 64 bytes of the hash serve twice: the first 32 are the key, the next 12 the
            // nonce, and the remaining 20 are not used.
            const Bytes hash = Hash("SHA-512", streamKey);
            stream_ = Botan::StreamCipher::create_or_throw("ChaCha(20)");
            stream_->set_key(hash.data(), 32);
            stream_->set_iv(hash.data() + 32, 12);
        }
    }

    std::string Write(const FixtureGroup& root, const Bytes& headerHash) {
        xml_ = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<KeePassFile>\n";
        xml_ += "<Meta><Generator>fixture</Generator>";
        // WriteFixture passes a hash only for version 3.1. Version 4 protects its header outside
        // the XML, so the element is left out there.
        if (!headerHash.empty()) {
            xml_ += "<HeaderHash>" + Botan::base64_encode(headerHash) + "</HeaderHash>";
        }
        // Written even when no group is the bin. A group is recognised as the bin only by carrying
        // this same identifier.
        xml_ += "<RecycleBinEnabled>True</RecycleBinEnabled><RecycleBinUUID>" +
                Botan::base64_encode(BinUuid()) + "</RecycleBinUUID></Meta>\n<Root>";
        Group(root);
        xml_ += "<DeletedObjects/></Root></KeePassFile>\n";
        return xml_;
    }

private:
    static Bytes BinUuid() { return Filled(16, 0xB1); }

    // Writes a group's own entries before its subgroups, depth first. The bin takes its fixed
    // identifier and uses up no number from next_.
    void Group(const FixtureGroup& group) {
        xml_ += "<Group><UUID>" +
                Botan::base64_encode(group.recycleBin ? BinUuid() : Filled(16, next_++)) +
                "</UUID><Name>" + Escaped(group.name) + "</Name>\n";
        for (const FixtureEntry& entry : group.entries) {
            Entry(entry, true);
        }
        for (const FixtureGroup& child : group.groups) {
            Group(child);
        }
        xml_ += "</Group>\n";
    }

    // Writes one entry and, inside it, its older versions. Those are copies that still carry the
    // list of old passwords, so withHistory is false for them; otherwise the recursion would not
    // end.
    void Entry(const FixtureEntry& entry, const bool withHistory) {
        xml_ += "<Entry><UUID>" + Botan::base64_encode(Filled(16, next_++)) + "</UUID>";
        // Notes come before the password, so their bytes use up the key stream first. A reader
        // that skips them without decrypting gets the password wrong.
        if (!entry.notes.empty()) {
            Protected("Notes", entry.notes);
        }
        Plain("Title", entry.title);
        Plain("UserName", entry.userName);
        Protected("Password", entry.password);
        // Old passwords follow the current one and also use up key stream, so a reader that
        // ignores the history must still run through it to decrypt the entries after it.
        if (withHistory && !entry.oldPasswords.empty()) {
            xml_ += "<History>";
            for (const std::string& old : entry.oldPasswords) {
                FixtureEntry version = entry;
                version.password = old;
                version.title = entry.title + " (old)";
                Entry(version, false);
            }
            xml_ += "</History>";
        }
        xml_ += "</Entry>\n";
    }

    void Plain(const char* key, const std::string& value) {
        xml_ += std::string("<String><Key>") + key + "</Key><Value>" + Escaped(value) +
                "</Value></String>";
    }

    void Protected(const char* key, const std::string& value) {
        Bytes bytes = B(value);
        // Encrypts in place and moves the stream on by the length of the value: after notes of 5
        // bytes, the password is encrypted from byte 5 of the stream.
        stream_->cipher1(bytes.data(), bytes.size());
        xml_ += std::string("<String><Key>") + key + "</Key><Value Protected=\"True\">" +
                Botan::base64_encode(bytes) + "</Value></String>";
    }

    std::unique_ptr<Botan::StreamCipher> stream_;
    std::string xml_;
    // Seeds the identifier of the next entry or ordinary group. It starts at 1 and is one byte
    // wide, so it stays clear of the bin's seed, B1, for the first 176 of them.
    std::uint8_t next_ = 1;
};

Bytes Gzip(const Bytes& data) {
    std::unique_ptr<Botan::Compression_Algorithm> gzip(Botan::make_compressor("gzip"));
    // Botan returns null and does not throw when it was built without gzip.
    if (!gzip) {
        throw std::runtime_error("Botan has no gzip");
    }
    Botan::secure_vector<std::uint8_t> buffer(data.begin(), data.end());
    gzip->start();
    gzip->finish(buffer);
    return {buffer.begin(), buffer.end()};
}

// ChaCha20 leaves the length unchanged, while the two block ciphers in CBC mode pad to a multiple
// of 16 bytes, adding at least one. The iv must have the length the chosen cipher takes: 12 or 16
// bytes.
Bytes Encrypt(const FixtureOptions& options, const Bytes& key, const Bytes& iv, const Bytes& data) {
    Botan::secure_vector<std::uint8_t> buffer(data.begin(), data.end());
    if (options.cipher == FixtureCipher::ChaCha20) {
        const auto chacha = Botan::StreamCipher::create_or_throw("ChaCha(20)");
        chacha->set_key(key);
        chacha->set_iv(iv.data(), iv.size());
        chacha->cipher1(buffer.data(), buffer.size());
    } else {
        const auto mode = Botan::Cipher_Mode::create_or_throw(
            options.cipher == FixtureCipher::Aes256 ? "AES-256/CBC/PKCS7" : "Twofish/CBC/PKCS7",
            Botan::ENCRYPTION);
        mode->set_key(key);
        mode->start(iv);
        mode->finish(buffer);
    }
    return {buffer.begin(), buffer.end()};
}

// Turns the 32-byte composite key into the transformed key, also 32 bytes. For AES-KDF the seed is
// the AES key: the two 16-byte halves are encrypted separately, aesRounds times each, and the
// result is hashed.
Bytes Transform(const FixtureOptions& options, const Bytes& composite, const Bytes& seed) {
    if (options.kdf == FixtureKdf::AesKdf) {
        const auto aes = Botan::BlockCipher::create_or_throw("AES-256");
        aes->set_key(seed);
        Bytes data = composite;
        for (std::uint64_t i = 0; i < options.aesRounds; ++i) {
            aes->encrypt(data.data());
            aes->encrypt(data.data() + 16);
        }
        return Hash("SHA-256", data);
    }
    Bytes out(32);
    // The memory is given in KiB here, while the header states it in bytes. The mode number is 0
    // for Argon2d and 2 for Argon2id.
    Botan::argon2(out.data(), out.size(), reinterpret_cast<const char*>(composite.data()),
                  composite.size(), seed.data(), seed.size(), nullptr, 0, nullptr, 0,
                  options.kdf == FixtureKdf::Argon2d ? 0 : 2, options.argon2Parallelism,
                  options.argon2MemoryKiB, options.argon2Iterations);
    return out;
}

// Identifiers written byte for byte: header field 2 takes one of the first three, the "$UUID" item
// of the key derivation one of the last three.
const Bytes kAes256 = {0x31, 0xC1, 0xF2, 0xE6, 0xBF, 0x71, 0x43, 0x50,
                       0xBE, 0x58, 0x05, 0x21, 0x6A, 0xFC, 0x5A, 0xFF};
const Bytes kTwofish = {0xAD, 0x68, 0xF2, 0x9F, 0x57, 0x6F, 0x4B, 0xB9,
                        0xA3, 0x6A, 0xD4, 0x7A, 0xF9, 0x65, 0x34, 0x6C};
const Bytes kChaCha20 = {0xD6, 0x03, 0x8A, 0x2B, 0x8B, 0x6F, 0x4C, 0xB5,
                         0xA5, 0x24, 0x33, 0x9A, 0x31, 0xDB, 0xB5, 0x9A};
const Bytes kAesKdf = {0xC9, 0xD9, 0xF3, 0x9A, 0x62, 0x8A, 0x44, 0x60,
                       0xBF, 0x74, 0x0D, 0x08, 0xC1, 0x8A, 0x4F, 0xEA};
const Bytes kArgon2d = {0xEF, 0x63, 0x6D, 0xDF, 0x8C, 0x29, 0x44, 0x4B,
                        0x91, 0xF7, 0xA9, 0xA4, 0x03, 0xE3, 0x0A, 0x0C};
const Bytes kArgon2id = {0x9E, 0x29, 0x8B, 0x19, 0x56, 0xDB, 0x47, 0x73,
                         0xB2, 0x3D, 0xFC, 0x3E, 0xC6, 0xF0, 0xA1, 0xE6};

// One item of the key derivation's dictionary, name and value each led by a 4-byte length. The
// rounds "R" with their 8-byte value take 1 + 4 + 1 + 4 + 8 = 18 bytes.
Bytes Variant(std::uint8_t type, const std::string& name, const Bytes& value) {
    return Cat({{type}, Le(name.size(), 4), B(name), Le(value.size(), 4), value});
}

}  // namespace

// Builds a complete database in memory: header, keys from the password, XML, then the payload in
// the layout of the version. Version 3.1 cuts the content into hashed blocks and encrypts the
// whole; version 4 encrypts first and cuts the result into blocks with an HMAC each. All seeds are
// fixed, so equal arguments give equal bytes.
Fixture WriteFixture(const FixtureGroup& root, const std::string& password,
                     const FixtureOptions& options) {
    const bool v4 = options.version == 4;
    const Bytes cipherId = options.cipher == FixtureCipher::Aes256    ? kAes256
                           : options.cipher == FixtureCipher::Twofish ? kTwofish
                                                                      : kChaCha20;
    const Bytes masterSeed = Filled(32, 7);
    const Bytes kdfSeed = Filled(32, 11);
    const Bytes iv = Filled(options.cipher == FixtureCipher::ChaCha20 ? 12 : 16, 13);
    const Bytes streamKey = Filled(v4 ? 64 : 32, 17);
    const Bytes startBytes = Filled(32, 19);
    // Has to name the cipher that Document picks from the same option, or a reader would decrypt
    // the protected values with the wrong one.
    const std::uint32_t streamId = options.stream == FixtureStream::Salsa20 ? 2 : 3;

    Bytes header = Cat({Le(0x9AA2D903, 4), Le(0xB54BFB67, 4), Le(v4 ? 0x00040000 : 0x00030001, 4)});
    // Appends one field: id, length, data. The length takes 4 bytes in version 4 and 2 in version
    // 3.1.
    const auto field = [&](std::uint8_t id, const Bytes& data) {
        header = Cat({header, {id}, Le(data.size(), v4 ? 4 : 2), data});
    };
    field(2, cipherId);
    field(3, Le(options.gzip ? 1 : 0, 4));
    field(4, masterSeed);
    field(7, iv);
    if (v4) {
        // The dictionary opens with its own 2-byte version and is closed by the single zero byte
        // added after the items.
        Bytes kdf = Le(0x0100, 2);
        if (options.kdf == FixtureKdf::AesKdf) {
            kdf = Cat({kdf, Variant(0x42, "$UUID", kAesKdf),
                       Variant(0x05, "R", Le(options.aesRounds, 8)), Variant(0x42, "S", kdfSeed)});
        } else {
            kdf = Cat(
                {kdf,
                 Variant(0x42, "$UUID", options.kdf == FixtureKdf::Argon2d ? kArgon2d : kArgon2id),
                 Variant(0x42, "S", kdfSeed), Variant(0x04, "P", Le(options.argon2Parallelism, 4)),
                 Variant(0x05, "M", Le(options.argon2MemoryKiB * 1024, 8)),
                 Variant(0x05, "I", Le(options.argon2Iterations, 8)),
                 Variant(0x04, "V", Le(0x13, 4))});
        }
        kdf.push_back(0);
        field(11, kdf);
    } else {
        // These fields can describe only AES-KDF, whereas Transform follows options.kdf, so a
        // version 3.1 fixture needs the AesKdf option to be readable.
        field(5, kdfSeed);
        field(6, Le(options.aesRounds, 8));
        field(8, streamKey);
        field(9, startBytes);
        field(10, Le(streamId, 4));
    }
    // The closing field. From here on the header must not change, since its hash and, in version
    // 4, its HMAC are taken over these exact bytes.
    field(0, B("\r\n\r\n"));

    // Hashed twice: the inner hash is the password's share, the outer one joins the shares of all
    // key parts, and here the password is the only one.
    const Bytes composite = Hash("SHA-256", Hash("SHA-256", B(password)));
    const Bytes transformed = Transform(options, composite, kdfSeed);
    const Bytes key = Hash("SHA-256", Cat({masterSeed, transformed}));

    Document document(options, streamKey);
    const std::string xml = document.Write(root, v4 ? Bytes{} : Hash("SHA-256", header));
    Fixture fixture;
    if (!v4) {
        Bytes content = B(xml);
        if (options.gzip) {
            content = Gzip(content);
        }
        Bytes blocks;
        std::uint32_t index = 0;
        // With 450 bytes and blockBytes of 200 the blocks hold 200, 200 and 50 bytes, numbered 0
        // to 2. A blockBytes of 0 would never end the loop.
        for (std::size_t at = 0; at < content.size(); at += options.blockBytes, ++index) {
            const Bytes data(content.begin() + static_cast<std::ptrdiff_t>(at),
                             content.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                   content.size(), at + options.blockBytes)));
            blocks = Cat({blocks, Le(index, 4), Hash("SHA-256", data), Le(data.size(), 4), data});
        }
        // The closing block carries the next number, a hash of zeros and the size 0.
        blocks = Cat({blocks, Le(index, 4), Bytes(32, 0), Le(0, 4)});
        // The start bytes are also in header field 9, so a reader can tell after decrypting
        // whether the key was right.
        const Bytes payload = Encrypt(options, key, iv, Cat({startBytes, blocks}));
        const Bytes file = Cat({header, payload});
        fixture.bytes.assign(file.begin(), file.end());
        // blockStarts stays empty for this version, because its blocks lie inside the encryption
        // and have no position in the file.
        fixture.headerEnd = header.size();
        return fixture;
    }

    // Version 4 keeps the stream's id and key in an inner header, encrypted along with the XML.
    // Item 3 is a small attachment, one flag byte and the text "hi", hence the length 3. The empty
    // item 0 ends the inner header.
    Bytes inner = Cat({{1},
                       Le(4, 4),
                       Le(streamId, 4),
                       {2},
                       Le(streamKey.size(), 4),
                       streamKey,
                       {3},
                       Le(3, 4),
                       {1, 'h', 'i'},
                       {0},
                       Le(0, 4),
                       B(xml)});
    // The inner header is compressed together with the XML, not only the XML.
    if (options.gzip) {
        inner = Gzip(inner);
    }
    const Bytes payload = Encrypt(options, key, iv, inner);
    const Bytes hmacKey = Hash("SHA-512", Cat({masterSeed, transformed, {1}}));
    // Each block has its own HMAC key, made from its number, so blocks that were swapped fail
    // their check.
    const auto blockKey = [&](std::uint64_t index) {
        return Hash("SHA-512", Cat({Le(index, 8), hmacKey}));
    };
    const auto hmac = [](const Bytes& k, const Bytes& data) {
        const auto mac = Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
        mac->set_key(k);
        mac->update(data);
        const auto out = mac->final();
        return Bytes(out.begin(), out.end());
    };
    // The header's HMAC uses the number 2^64-1, which no block reaches. The plain hash before it
    // needs no password, so damage to the header can be told from a wrong key.
    Bytes file = Cat({header, Hash("SHA-256", header), hmac(blockKey(~0ULL), header)});
    fixture.headerEnd = header.size();
    std::size_t at = 0;
    // Runs once more after the last data, so that an empty block closes the file: a payload of 450
    // bytes in blocks of 200 gives sizes 200, 200, 50 and 0, and four block starts.
    for (std::uint64_t index = 0;; ++index) {
        const std::size_t size = std::min(options.blockBytes, payload.size() - at);
        const Bytes data(payload.begin() + static_cast<std::ptrdiff_t>(at),
                         payload.begin() + static_cast<std::ptrdiff_t>(at + size));
        fixture.blockStarts.push_back(file.size());
        // The HMAC covers the block's number and size as well as its data.
        file = Cat({file, hmac(blockKey(index), Cat({Le(index, 8), Le(size, 4), data})),
                    Le(size, 4), data});
        at += size;
        if (size == 0) {
            break;
        }
    }
    fixture.bytes.assign(file.begin(), file.end());
    return fixture;
}

// Overwrites the bytes that follow the first occurrence of before. The new value must be as long
// as the old one, so that the field's length stays true and the offsets in the fixture still fit.
std::string WithHeaderValue(const Fixture& fixture, const int version, const std::string& before,
                            const std::string& value) {
    std::string bytes = fixture.bytes;
    const std::size_t at = bytes.find(before);
    if (at == std::string::npos || (version == 4 && at > fixture.headerEnd)) {
        throw std::runtime_error("no such header value");
    }
    bytes.replace(at + before.size(), value.size(), value);
    // Renews the plain hash so that the change does not read as damage. The HMAC after it stays as
    // it was, since it would need the keys from the password, so the result suits only checks made
    // before the password is used.
    if (version == 4) {
        const std::unique_ptr<Botan::HashFunction> sha =
            Botan::HashFunction::create_or_throw("SHA-256");
        sha->update(reinterpret_cast<const std::uint8_t*>(bytes.data()), fixture.headerEnd);
        const Botan::secure_vector<std::uint8_t> hash = sha->final();
        bytes.replace(fixture.headerEnd, 32, std::string(hash.begin(), hash.end()));
    }
    return bytes;
}

}  // namespace orvane::test
