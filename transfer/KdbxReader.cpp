// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxReader.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>

#include "store/RecordFile.h"
#include "store/StoreErrors.h"
#include "system/Descriptor.h"
#include "transfer/Gzip.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxFormat.h"

namespace orvane::kdbx {

namespace {

// Turns the bytes of a KDBX file and a password into a parsed document, or throws the failure type
// that says why it cannot. ReadHeader collects the outer header and leaves the cursor just after
// it; the version 4 or version 3 path goes on from there to derive the keys, test the password,
// check the blocks, decrypt, inflate and parse. The header, the variant dictionary and the
// derivation parameters hold views into the file's bytes, so that buffer must outlive them.
// CheckKdbxHeader takes the same first steps but stops before any key is derived.
constexpr std::size_t kMaxHeaderFieldBytes = 1024 * 1024;

[[noreturn]] void Damaged(const std::string& what) {
    throw KdbxDamaged("The KeePass database is damaged: " + what + ".");
}

// Reads little-endian numbers and byte runs; running out is a file cut short.
class Cursor {
public:
    explicit Cursor(const ByteView data) : data_(data) {}
    std::size_t Left() const { return data_.size() - at_; }
    std::size_t At() const { return at_; }
    // Returns a view, not a copy. Comparing with what is left, rather than adding count to the
    // position, cannot overflow, and it keeps at_ within the data so that Left() never wraps.
    ByteView Take(const std::size_t count) {
        if (count > Left()) {
            throw KdbxTruncated();
        }
        const ByteView taken = data_.subspan(at_, count);
        at_ += count;
        return taken;
    }
    std::uint64_t Number(const std::size_t bytes) {
        const ByteView taken = Take(bytes);
        std::uint64_t value = 0;
        // Goes from the last byte to the first, as the last is the most significant: the bytes 34
        // 12 give 0x12, then 0x1234.
        for (std::size_t i = bytes; i-- > 0;) {
            value = (value << 8) | taken[i];
        }
        return value;
    }
    std::uint8_t U8() { return static_cast<std::uint8_t>(Number(1)); }
    std::uint16_t U16() { return static_cast<std::uint16_t>(Number(2)); }
    std::uint32_t U32() { return static_cast<std::uint32_t>(Number(4)); }
    std::uint64_t U64() { return Number(8); }

private:
    ByteView data_;
    std::size_t at_ = 0;
};

// The whole run is one number, so callers pass at most 8 bytes and check the size first; with
// more, the highest bytes would be shifted out.
std::uint64_t LittleEndian(const ByteView bytes) {
    Cursor cursor(bytes);
    return cursor.Number(bytes.size());
}

void PutLittleEndian(std::uint8_t* out, const std::uint64_t value, const std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The views point into the file given to ReadHeader. An empty view means that the field was
// absent, which the functions that need the field check later, since the fields may come in any
// order.
struct Header {
    std::uint32_t version = 0;
    ByteView bytes;  // the whole header as the file has it, end field included
    std::optional<Uuid> cipher;
    std::uint32_t compression = 0;
    ByteView masterSeed;
    ByteView iv;
    // version 3
    ByteView transformSeed;
    // Optional, so that a missing field can be told from a count of zero.
    std::optional<std::uint64_t> transformRounds;
    ByteView protectedStreamKey;
    ByteView streamStartBytes;
    std::uint32_t innerStreamId = InnerStream::kSalsa20;
    // version 4
    ByteView kdfParameters;

    // The major version is the upper half: 0x00040001 is 4.1 and gives 4.
    bool IsVersion4() const { return (version >> 16) == 4; }
};

// The copy is not bounded by the array, so the caller must have checked that there are exactly 16
// bytes.
Uuid UuidOf(const ByteView bytes) {
    Uuid uuid{};
    std::copy(bytes.begin(), bytes.end(), uuid.begin());
    return uuid;
}

void Expect(const bool holds, const std::uint8_t field) {
    if (!holds) {
        Damaged("its header field " + std::to_string(field) + " has the wrong size");
    }
}

Header ReadHeader(Cursor& cursor, const ByteView file) {
    Header header;
    // A file too short to tell is not a database, unless it begins as one.
    const std::uint8_t signature[8] = {0x03, 0xD9, 0xA2, 0x9A, 0x67, 0xFB, 0x4B, 0xB5};
    // Only the bytes that exist are compared. A 5-byte file that matches so far passes here and
    // then fails as cut short at Take(8), while one that differs is reported as no database at
    // all.
    const std::size_t known = std::min<std::size_t>(file.size(), 8);
    if (file.empty() ||
        !std::equal(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(known), signature)) {
        // Both formats share the first signature and differ in the second. The size test comes
        // first because subspan needs all 8 bytes to be there.
        if (file.size() >= 8 && LittleEndian(file.subspan(0, 4)) == kSignature1 &&
            LittleEndian(file.subspan(4, 4)) == kKeePass1Signature2) {
            throw KdbxNotKdbx(
                "The file is a KeePass 1 database (.kdb), which this program does not read: open "
                "it in KeePassXC or KeePass 2 and save it as a KDBX database.");
        }
        throw KdbxNotKdbx();
    }
    cursor.Take(8);
    header.version = cursor.U32();
    const std::uint32_t major = header.version >> 16;
    if (major != 3 && major != 4) {
        throw KdbxUnsupported("The KeePass database's format version " + std::to_string(major) +
                              "." + std::to_string(header.version & 0xFFFF) +
                              " is not one this program reads (3.1, 4.0 and 4.1).");
    }
    // Ends at the end field, or by the cursor's exception when the file runs out first. A field
    // that occurs twice keeps its last value.
    for (;;) {
        const std::uint8_t id = cursor.U8();
        // Version 3 stores a field's size in 2 bytes and version 4 in 4, so the limit below can
        // only be exceeded in version 4.
        const std::uint32_t size = header.IsVersion4() ? cursor.U32() : cursor.U16();
        if (size > kMaxHeaderFieldBytes) {
            Damaged("its header field " + std::to_string(id) + " is too large");
        }
        const ByteView data = cursor.Take(size);
        switch (id) {
            case kEndOfHeader:
                // Taken after the end field's data has been consumed, so the view runs from the
                // signature to the last header byte. The checksum and the MAC are computed over
                // exactly this range.
                header.bytes = file.subspan(0, cursor.At());
                return header;
            case kCipherId:
                Expect(size == 16, id);
                header.cipher = UuidOf(data);
                break;
            case kCompressionFlags:
                Expect(size == 4, id);
                header.compression = static_cast<std::uint32_t>(LittleEndian(data));
                break;
            case kMasterSeed:
                Expect(size == 32, id);
                header.masterSeed = data;
                break;
            case kTransformSeed:
                Expect(size == 32, id);
                header.transformSeed = data;
                break;
            case kTransformRounds:
                Expect(size == 8, id);
                header.transformRounds = LittleEndian(data);
                break;
            case kEncryptionIv:
                // The right length depends on the cipher, whose field may still be to come, so
                // CipherOf checks it.
                header.iv = data;
                break;
            case kProtectedStreamKey:
                header.protectedStreamKey = data;
                break;
            case kStreamStartBytes:
                Expect(size == 32, id);
                header.streamStartBytes = data;
                break;
            case kInnerRandomStreamId:
                Expect(size == 4, id);
                header.innerStreamId = static_cast<std::uint32_t>(LittleEndian(data));
                break;
            case kKdfParameters:
                header.kdfParameters = data;
                break;
            default:
                break;  // a comment, public custom data, or a field of a later version
        }
    }
}

// Besides choosing the cipher, this checks the vector, the master seed and the compression flag.
// Both readers call it before the slow key derivation, so that a database they cannot read fails
// at once.
OuterCipher CipherOf(const Header& header) {
    if (!header.cipher) {
        Damaged("its header names no cipher");
    }
    OuterCipher cipher = OuterCipher::Aes256;
    if (*header.cipher == kAes256Uuid) {
        cipher = OuterCipher::Aes256;
    } else if (*header.cipher == kTwofishUuid) {
        cipher = OuterCipher::Twofish;
    } else if (*header.cipher == kChaCha20Uuid) {
        cipher = OuterCipher::ChaCha20;
    } else {
        throw KdbxUnsupported(
            "The KeePass database is encrypted with a cipher this program does not read (it "
            "reads AES-256, ChaCha20 and Twofish).");
    }
    if (header.iv.size() != IvSize(cipher)) {
        Damaged("its initialisation vector has the wrong size");
    }
    if (header.masterSeed.empty()) {
        Damaged("its header has no master seed");
    }
    if (header.compression > 1) {
        throw KdbxUnsupported(
            "The KeePass database is compressed in a way this program does "
            "not read.");
    }
    return cipher;
}

// The key derivation's parameters: name -> (type, value).
using Variants = std::map<std::string, std::pair<std::uint8_t, ByteView>>;

Variants ReadVariants(const ByteView data) {
    Cursor cursor(data);
    // The dictionary lies inside a header field that was read whole, so running out here means
    // wrong lengths within it, not a file cut short; the exception is turned into damage for that
    // reason.
    try {
        // Only the high byte, the major version, must agree: 0x0101 would be read, 0x0200 is
        // refused.
        if ((cursor.U16() & 0xFF00) != (kVariantVersion & 0xFF00)) {
            throw KdbxUnsupported(
                "The KeePass database's key derivation parameters are of a "
                "version this program does not read.");
        }
        Variants variants;
        for (;;) {
            const std::uint8_t type = cursor.U8();
            if (type == kVariantEnd) {
                return variants;
            }
            const ByteView name = cursor.Take(cursor.U32());
            const ByteView value = cursor.Take(cursor.U32());
            // Name and value are both length-prefixed. The name is copied, the value stays a view,
            // and a repeated name replaces the earlier entry.
            variants[std::string(name.begin(), name.end())] = {type, value};
        }
    } catch (const KdbxTruncated&) {
        Damaged("its key derivation parameters are cut short");
    }
}

ByteView Variant(const Variants& variants, const char* name, const std::uint8_t type) {
    const auto found = variants.find(name);
    if (found == variants.end()) {
        Damaged(std::string("its key derivation lacks the parameter ") + name);
    }
    // The two number types have a fixed size, 4 or 8 bytes, which lets callers pass the result
    // straight to LittleEndian. Zero stands for no fixed size, so callers check the length of byte
    // values themselves where it matters.
    const std::size_t size = type == kVariantUInt32 ? 4 : type == kVariantUInt64 ? 8 : 0;
    if (found->second.first != type || (size != 0 && found->second.second.size() != size)) {
        Damaged(std::string("its key derivation parameter ") + name + " has the wrong type");
    }
    return found->second.second;
}

// The key derivation a header names, read and checked but not run.
struct Kdf {
    bool argon2 = false;
    Argon2Parameters argon2Parameters;
    ByteView aesSeed;
    std::uint64_t aesRounds = 0;
};

// Version 3 has the seed and rounds in header fields of their own and knows only AES-KDF; version
// 4 names its derivation by UUID in the dictionary. The AES seed stays a view into the header,
// while Argon2's byte values are copied.
Kdf KdfOf(const Header& header) {
    Kdf result;
    if (!header.IsVersion4()) {
        if (header.transformSeed.empty() || !header.transformRounds) {
            Damaged("its header lacks the key derivation's seed or rounds");
        }
        result.aesSeed = header.transformSeed;
        result.aesRounds = *header.transformRounds;
        return result;
    }
    if (header.kdfParameters.empty()) {
        Damaged("its header lacks the key derivation's parameters");
    }
    const Variants variants = ReadVariants(header.kdfParameters);
    const ByteView id = Variant(variants, "$UUID", kVariantBytes);
    if (id.size() != 16) {
        Damaged("its key derivation's identifier has the wrong size");
    }
    const Uuid kdf = UuidOf(id);
    if (kdf == kAesKdfUuid || kdf == kAesKdf4Uuid) {
        result.aesRounds = LittleEndian(Variant(variants, "R", kVariantUInt64));
        result.aesSeed = Variant(variants, "S", kVariantBytes);
        if (result.aesSeed.size() != 32) {
            Damaged("its key derivation's seed has the wrong size");
        }
        return result;
    }
    if (kdf != kArgon2dUuid && kdf != kArgon2idUuid) {
        throw KdbxUnsupported(
            "The KeePass database's key derivation is not one this program "
            "reads (AES-KDF, Argon2d, Argon2id).");
    }
    result.argon2 = true;
    Argon2Parameters& argon2 = result.argon2Parameters;
    argon2.type = kdf == kArgon2dUuid ? Argon2Type::D : Argon2Type::Id;
    const ByteView salt = Variant(variants, "S", kVariantBytes);
    argon2.salt.assign(salt.begin(), salt.end());
    argon2.parallelism =
        static_cast<std::uint32_t>(LittleEndian(Variant(variants, "P", kVariantUInt32)));
    argon2.memoryBytes = LittleEndian(Variant(variants, "M", kVariantUInt64));
    argon2.iterations = LittleEndian(Variant(variants, "I", kVariantUInt64));
    argon2.version =
        static_cast<std::uint32_t>(LittleEndian(Variant(variants, "V", kVariantUInt32)));
    // The secret and the associated data are optional, so they are looked up only when present;
    // Variant would report a missing one as damage.
    if (variants.contains("K")) {
        const ByteView secret = Variant(variants, "K", kVariantBytes);
        argon2.secret.assign(secret.begin(), secret.end());
    }
    if (variants.contains("A")) {
        const ByteView ad = Variant(variants, "A", kVariantBytes);
        argon2.ad.assign(ad.begin(), ad.end());
    }
    if (argon2.version != 0x10 && argon2.version != 0x13) {
        throw KdbxUnsupported(
            "The KeePass database's Argon2 version is not one this program "
            "reads.");
    }
    return result;
}

// Whole MiB, rounded down: 1,572,864 bytes are shown as 1 MiB.
std::string MiB(const std::uint64_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// Refuses a derivation beyond the limits before it starts: one that would run for hours (or
// take more memory than a desktop has) looks like a frozen program.
void CheckCost(const Kdf& kdf, const KdbxReadLimits& limits) {
    constexpr const char* kWhy =
        " A database made to be opened takes seconds; lower its key derivation settings in "
        "KeePassXC or KeePass (Database settings, Encryption) and import it again.";
    if (!kdf.argon2) {
        if (kdf.aesRounds > limits.maxAesKdfRounds) {
            throw KdbxUnsupported(
                "The KeePass database's key derivation asks for " + std::to_string(kdf.aesRounds) +
                " AES-KDF rounds, more than the " + std::to_string(limits.maxAesKdfRounds) +
                " this program runs (about a minute's work)." + kWhy);
        }
        return;
    }
    const Argon2Parameters& argon2 = kdf.argon2Parameters;
    if (argon2.memoryBytes > limits.maxArgon2MemoryBytes) {
        throw KdbxUnsupported("The KeePass database's key derivation asks for " +
                              MiB(argon2.memoryBytes) + " of memory (Argon2), more than the " +
                              MiB(limits.maxArgon2MemoryBytes) + " this program gives it." + kWhy);
    }
    if (argon2.parallelism > limits.maxArgon2Parallelism) {
        throw KdbxUnsupported(
            "The KeePass database's key derivation asks for " + std::to_string(argon2.parallelism) +
            " parallel lanes (Argon2), more than the " +
            std::to_string(limits.maxArgon2Parallelism) + " this program runs." + kWhy);
    }
    // Memory times passes is the work; both are bounded above, so the product cannot wrap.
    const std::uint64_t workKiB = argon2.memoryBytes / 1024 * argon2.iterations;
    // The memory is already within its limit here, and too many passes are refused by the first
    // test whatever the product is. With the default limits, 64 MiB is 65,536 KiB, so 1,024 passes
    // give 67,108,864 KiB, exactly the limit, and 1,025 are refused.
    if (argon2.iterations > limits.maxArgon2Iterations || workKiB > limits.maxArgon2WorkKiB) {
        throw KdbxUnsupported("The KeePass database's key derivation asks for " +
                              std::to_string(argon2.iterations) + " Argon2 passes over " +
                              MiB(argon2.memoryBytes) +
                              ", more work than this program does (at most " +
                              std::to_string(limits.maxArgon2WorkKiB / 1024) +
                              " MiB in all, about a minute on this class of machine)." + kWhy);
    }
}

// The slow step of opening a database. The cost check must stay ahead of it, since the parameters
// come from the file.
SecureBytes Transform(const Header& header, const ByteView composite,
                      const KdbxReadLimits& limits) {
    const Kdf kdf = KdfOf(header);
    CheckCost(kdf, limits);
    return kdf.argon2 ? Argon2(kdf.argon2Parameters, composite)
                      : AesKdf(composite, kdf.aesSeed, kdf.aesRounds);
}

// Each block has its own key, SHA-512 over the 8-byte index and the HMAC key. Block numbers count
// up from 0, so the header's index of all one bits stays apart from them.
SecureBytes BlockKey(const ByteView hmacKey, const std::uint64_t index) {
    std::uint8_t number[8];
    PutLittleEndian(number, index, 8);
    return Sha512({number, hmacKey});
}

// The encrypted payload of version 4, its blocks' MACs checked.
std::vector<std::uint8_t> HmacBlocks(Cursor& cursor, const ByteView hmacKey) {
    std::vector<std::uint8_t> payload;
    for (std::uint64_t index = 0;; ++index) {
        const ByteView mac = cursor.Take(32);
        const ByteView sizeBytes = cursor.Take(4);
        const std::uint32_t size = static_cast<std::uint32_t>(LittleEndian(sizeBytes));
        // Tested before Take, which would otherwise report an impossible size as a file cut short.
        if (size > 0x7FFFFFFF) {
            Damaged("a block's size cannot be");
        }
        const ByteView data = cursor.Take(size);
        std::uint8_t number[8];
        PutLittleEndian(number, index, 8);
        const SecureBytes key = BlockKey(hmacKey, index);
        // The MAC covers the index and the size as well as the data, so a block that was moved,
        // swapped or resized fails just as one with altered bytes does. Data joins the payload
        // only after this check.
        if (!SameBytes(mac, HmacSha256(key, {number, sizeBytes, data}))) {
            Damaged("block " + std::to_string(index) + " does not match its MAC");
        }
        // The empty block marks the end, and its MAC has been checked by now, so the end of the
        // payload is authenticated too.
        if (size == 0) {
            return payload;
        }
        payload.insert(payload.end(), data.begin(), data.end());
    }
}

// The content of version 3's hashed blocks; after the last block only the cipher's padding may
// follow.
SecureBytes HashedBlocks(const SecureBytes& clear, const std::size_t from,
                         const OuterCipher cipher) {
    // Skips the stream start bytes that the caller has already compared; the first block follows
    // them.
    Cursor cursor(ByteView(clear).subspan(from));
    SecureBytes content;
    for (std::uint32_t index = 0;; ++index) {
        // Blocks are numbered from 0 without gaps, and the empty last block carries a number too.
        // The checksum below covers only the data, so the order has to be checked here.
        if (cursor.U32() != index) {
            Damaged("its blocks are out of order");
        }
        const ByteView hash = cursor.Take(32);
        const std::uint32_t size = cursor.U32();
        if (size > 0x7FFFFFFF) {
            Damaged("a block's size cannot be");
        }
        const ByteView data = cursor.Take(size);
        if (size == 0) {
            // The last block has no data to hash, and its hash field must be all zeros.
            if (std::any_of(hash.begin(), hash.end(), [](std::uint8_t b) { return b != 0; })) {
                Damaged("its last block is not empty");
            }
            break;
        }
        if (!SameBytes(hash, Sha256({data}))) {
            Damaged("block " + std::to_string(index) + " does not match its checksum");
        }
        content.insert(content.end(), data.begin(), data.end());
    }
    const ByteView rest = cursor.Take(cursor.Left());
    // The two block ciphers leave 1 to 16 bytes, each equal to their count: five bytes of 05, or
    // sixteen of 10 hex when the content filled its last cipher block. The test for empty is
    // needed because all_of holds for an empty range. ChaCha20 is a stream cipher and needs no
    // padding.
    const bool padded = cipher == OuterCipher::ChaCha20
                            ? rest.empty()
                            : !rest.empty() && rest.size() <= 16 &&
                                  std::all_of(rest.begin(), rest.end(),
                                              [&](std::uint8_t b) { return b == rest.size(); });
    if (!padded) {
        Damaged("its encrypted data does not end as it must");
    }
    return content;
}

// The limit on clear bytes holds on both paths: stored data is measured here, and Gunzip is given
// the limit for compressed data.
SecureBytes Inflated(const Header& header, const SecureBytes& data, const KdbxReadLimits& limits) {
    if (header.compression == 0) {
        if (data.size() > limits.maxClearBytes) {
            throw KdbxUnsupported("The KeePass database is larger than this program reads.");
        }
        return data;
    }
    return Gunzip(data, limits.maxClearBytes);
}

KdbxDocument ReadVersion4(Cursor& cursor, const Header& header, const ByteView composite,
                          const KdbxReadLimits& limits) {
    const ByteView hash = cursor.Take(32);
    const ByteView headerMac = cursor.Take(32);
    // This checksum needs no key, so a mismatch is known to be damage before the password comes
    // into it. A MAC that fails after it can then be put down to the key.
    if (!SameBytes(hash, Sha256({header.bytes}))) {
        Damaged("its header does not match its checksum");
    }
    const OuterCipher cipher = CipherOf(header);
    const SecureBytes transformed = Transform(header, composite, limits);
    const std::uint8_t one = 1;
    // The HMAC key and the cipher key both come from the master seed and the transformed key. The
    // extra byte 1 and the longer hash set this one apart.
    const SecureBytes hmacKey = Sha512({header.masterSeed, transformed, ByteView(&one, 1)});
    if (!SameBytes(headerMac, HmacSha256(BlockKey(hmacKey, kHeaderBlockIndex), {header.bytes}))) {
        throw KdbxWrongKey();
    }
    // Every block's MAC is checked before anything is decrypted or inflated.
    const std::vector<std::uint8_t> payload = HmacBlocks(cursor, hmacKey);
    const SecureBytes key = Sha256({header.masterSeed, transformed});
    const SecureBytes clear = Inflated(header, Decrypt(cipher, key, header.iv, payload), limits);

    Cursor inner(clear);
    std::uint32_t streamId = 0;
    SecureBytes streamKey;
    try {
        // The inner header sits at the front of the clear data, ahead of the document. Fields
        // other than the stream's id and key, such as attached binaries, are stepped over by their
        // size.
        for (std::uint8_t id = inner.U8(); id != kInnerEnd; id = inner.U8()) {
            const std::uint32_t size = inner.U32();
            const ByteView data = inner.Take(size);
            if (id == kInnerStreamId) {
                Expect(size == 4, id);
                streamId = static_cast<std::uint32_t>(LittleEndian(data));
            } else if (id == kInnerStreamKey) {
                streamKey.assign(data.begin(), data.end());
            }
        }
        // The end field has a size and data like the others. They must be consumed, because the
        // document starts where this cursor stops.
        inner.Take(inner.U32());  // the end field's data
    } catch (const KdbxTruncated&) {
        Damaged("its inner header is cut short");
    }
    InnerStream stream(streamId, streamKey);
    return ReadDocument(ByteView(clear).subspan(inner.At()), stream);
}

KdbxDocument ReadVersion3(Cursor& cursor, const Header& header, const ByteView composite,
                          const KdbxReadLimits& limits) {
    const OuterCipher cipher = CipherOf(header);
    if (header.streamStartBytes.empty() || header.protectedStreamKey.empty()) {
        Damaged("its header lacks the stream start bytes or the protected stream key");
    }
    const ByteView payload = cursor.Take(cursor.Left());
    // The payload must hold the 32 start bytes, and a block cipher's payload must be whole 16-byte
    // blocks: 100 bytes of AES leave 4 over. Testing this first saves running the derivation on a
    // file that is cut short.
    if (payload.size() < 32 || (cipher != OuterCipher::ChaCha20 && payload.size() % 16 != 0)) {
        throw KdbxTruncated();
    }
    const SecureBytes transformed = Transform(header, composite, limits);
    const SecureBytes key = Sha256({header.masterSeed, transformed});
    const SecureBytes clear = DecryptRaw(cipher, key, header.iv, payload);
    // Version 3 has no header MAC, so the key is tested by decrypting: the first 32 clear bytes
    // must repeat those in the header. This comes before the blocks are read, so that a wrong
    // password is not reported as damage.
    if (!SameBytes(ByteView(clear).subspan(0, 32), header.streamStartBytes)) {
        throw KdbxWrongKey();
    }
    const SecureBytes content = Inflated(header, HashedBlocks(clear, 32, cipher), limits);
    InnerStream stream(header.innerStreamId, header.protectedStreamKey);
    KdbxDocument document = ReadDocument(content, stream);
    // In version 3 the header's checksum is recorded in the document, so it can be compared only
    // after parsing, and only if the document has one.
    if (document.headerHash && !SameBytes(*document.headerHash, Sha256({header.bytes}))) {
        Damaged("its header does not match the checksum its document records");
    }
    return document;
}

}  // namespace

KdbxDocument ReadKdbx(const ByteView file, const ByteView passwordUtf8,
                      const KdbxReadLimits& limits) {
    if (file.size() > limits.maxFileBytes) {
        throw KdbxUnsupported("The KeePass database is larger than this program reads.");
    }
    Cursor cursor(file);
    // The cursor is shared: ReadHeader leaves it at the first byte after the header, where both
    // version readers continue.
    const Header header = ReadHeader(cursor, file);
    const SecureBytes composite = PasswordCompositeKey(passwordUtf8);
    return header.IsVersion4() ? ReadVersion4(cursor, header, composite, limits)
                               : ReadVersion3(cursor, header, composite, limits);
}

void CheckKdbxHeader(const ByteView file, const KdbxReadLimits& limits) {
    Cursor cursor(file);
    const Header header = ReadHeader(cursor, file);
    // Take runs only for version 4, which has the checksum right after the header. Version 3 has
    // none there.
    if (header.IsVersion4() && !SameBytes(cursor.Take(32), Sha256({header.bytes}))) {
        Damaged("its header does not match its checksum");
    }
    // Called for its checks alone; the cipher is not needed here.
    CipherOf(header);
    CheckCost(KdfOf(header), limits);
}

std::vector<std::uint8_t> ReadDatabaseFile(const std::string& path, const std::size_t maxBytes) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a named pipe; the pipe
    // is then refused below as not a regular file.
    const Descriptor file = OpenFile(path, O_RDONLY | O_NONBLOCK);
    // Asks about the open descriptor, so the type and size belong to the very file that is read,
    // even if the path is replaced meanwhile.
    const FileIdentity status = StatusOf(file.get(), path);
    if (!status.IsRegular()) {
        throw NotRegularFile(path);
    }
    if (status.size > maxBytes) {
        throw KdbxUnsupported("The KeePass database is larger than this program reads.");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(status.size));
    std::size_t done = 0;
    // One read may return less than was asked for, so it goes on until the recorded size is
    // reached. Bytes added to the file after the size was taken are not read.
    while (done < bytes.size()) {
        const std::size_t got =
            ReadSome(file.get(), bytes.data() + done, bytes.size() - done, path);
        if (got == 0) {
            break;  // the file shrank meanwhile: what is there is read
        }
        done += got;
    }
    bytes.resize(done);
    return bytes;
}

}  // namespace orvane::kdbx
