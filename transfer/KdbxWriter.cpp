// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/KdbxWriter.h"

#include <algorithm>
#include <chrono>

#include "transfer/Gzip.h"
#include "transfer/KdbxFormat.h"
#include "transfer/KdbxXml.h"

namespace orvane::kdbx {

namespace {

// Builds a KDBX 4 database in memory. Accounts pass through Add into an XML document, whose
// passwords are encrypted as they are added, with the inner stream keyed by streamKey_. Finish
// closes that document, puts an inner header holding streamKey_ before it, gzips and encrypts the
// two together, and writes them in blocks, each with a MAC, behind an outer header in clear.
// DeriveWriteKey does the slow derivation apart from the writer; its result carries the cipher,
// seed and Argon2 parameters that Finish records, so that header and keys agree.
constexpr std::size_t kBlockBytes = 1024 * 1024;
constexpr std::size_t kInnerStreamKeyBytes = 64;

// Lowest byte first, as KDBX stores its numbers: 0x0102 in 4 bytes becomes 02 01 00 00. Bits
// beyond the given width are dropped, so the width must hold the value.
template <typename Buffer>
void PutNumber(Buffer& out, const std::uint64_t value, const std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

template <typename Buffer>
void PutBytes(Buffer& out, const ByteView bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void PutField(std::vector<std::uint8_t>& header, const std::uint8_t id, const ByteView data) {
    header.push_back(id);
    PutNumber(header, data.size(), 4);
    PutBytes(header, data);
}

void PutVariant(std::vector<std::uint8_t>& out, const std::uint8_t type, const std::string& name,
                const ByteView value) {
    out.push_back(type);
    PutNumber(out, name.size(), 4);
    PutBytes(out, ByteView(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()));
    PutNumber(out, value.size(), 4);
    PutBytes(out, value);
}

template <std::size_t N>
void PutVariantNumber(std::vector<std::uint8_t>& out, const std::uint8_t type,
                      const std::string& name, const std::uint64_t value) {
    std::vector<std::uint8_t> bytes;
    PutNumber(bytes, value, N);
    PutVariant(out, type, name, bytes);
}

std::vector<std::uint8_t> KdfParameters(const Argon2Parameters& argon2) {
    std::vector<std::uint8_t> out;
    PutNumber(out, kVariantVersion, 2);
    PutVariant(out, kVariantBytes, "$UUID", kArgon2idUuid);
    PutVariantNumber<8>(out, kVariantUInt64, "I", argon2.iterations);
    PutVariantNumber<8>(out, kVariantUInt64, "M", argon2.memoryBytes);
    PutVariantNumber<4>(out, kVariantUInt32, "P", argon2.parallelism);
    PutVariant(out, kVariantBytes, "S", argon2.salt);
    PutVariantNumber<4>(out, kVariantUInt32, "V", argon2.version);
    out.push_back(kVariantEnd);
    return out;
}

// The key of one block's MAC. With the index hashed in, a block moved to another place in the file
// no longer matches its MAC.
SecureBytes BlockKey(const ByteView hmacKey, const std::uint64_t index) {
    std::vector<std::uint8_t> number;
    PutNumber(number, index, 8);
    return Sha512({number, hmacKey});
}

}  // namespace

std::uint64_t Argon2IterationsForOneSecond(const std::uint64_t memoryBytes,
                                           const std::uint32_t parallelism) {
    Argon2Parameters trial;
    trial.memoryBytes = memoryBytes;
    trial.parallelism = parallelism;
    trial.iterations = 1;
    trial.salt.assign(32, 0);
    const std::uint8_t key[32] = {};
    const auto start = std::chrono::steady_clock::now();
    Argon2(trial, key);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start);
    // A trial of 0.25 s gives 4 iterations; one of 2 s gives 0.5, which the cast cuts to 0 and max
    // raises to 1.
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(1.0 / took.count()));
}

KdbxWriteKey DeriveWriteKey(const ByteView passwordUtf8, const KdbxWriteOptions& options) {
    KdbxWriteKey key;
    key.cipher = options.cipher;
    key.argon2.type = Argon2Type::Id;
    key.argon2.memoryBytes = options.argon2MemoryBytes;
    key.argon2.parallelism = options.argon2Parallelism;
    key.argon2.iterations =
        options.argon2Iterations != 0
            ? options.argon2Iterations
            : Argon2IterationsForOneSecond(options.argon2MemoryBytes, options.argon2Parallelism);
    key.argon2.version = 0x13;
    const SecureBytes salt = RandomBytes(32);
    key.argon2.salt.assign(salt.begin(), salt.end());
    key.masterSeed = RandomBytes(32);
    // This must come last: the result depends on every Argon2 parameter set above, and a reader
    // repeats the derivation from those same values in the header.
    key.transformed = Argon2(key.argon2, PasswordCompositeKey(passwordUtf8));
    return key;
}

// The members are built in the order the class declares them, and each needs the one before:
// document_ keeps a reference to *stream_, so stream_ must also be destroyed after it.
KdbxWriter::KdbxWriter()
    : streamKey_(RandomBytes(kInnerStreamKeyBytes)),
      stream_(std::make_unique<InnerStream>(InnerStream::kChaCha20, streamKey_)),
      document_(std::make_unique<DocumentWriter>(*stream_)) {}

KdbxWriter::~KdbxWriter() = default;

bool KdbxWriter::Add(const std::string& name, const std::string& account,
                     const std::string& password) {
    return document_->Add(name, account, password);
}

std::vector<std::uint8_t> KdbxWriter::Finish(const KdbxWriteKey& key) {
    const SecureBytes xml = document_->Finish();
    SecureBytes inner;
    // The inner header takes 64 + 19 = 83 bytes, so the buffer does not have to grow while the
    // plain document is copied in.
    inner.reserve(xml.size() + kInnerStreamKeyBytes + 32);
    inner.push_back(kInnerStreamId);
    PutNumber(inner, 4, 4);
    PutNumber(inner, InnerStream::kChaCha20, 4);
    inner.push_back(kInnerStreamKey);
    PutNumber(inner, streamKey_.size(), 4);
    PutBytes(inner, streamKey_);
    inner.push_back(kInnerEnd);
    PutNumber(inner, 0, 4);
    PutBytes(inner, xml);
    const SecureBytes compressed = Gzip(inner);

    const SecureBytes iv = RandomBytes(IvSize(key.cipher));
    std::vector<std::uint8_t> file;
    PutNumber(file, kSignature1, 4);
    PutNumber(file, kSignature2, 4);
    PutNumber(file, kVersion4, 4);
    PutField(file, kCipherId,
             key.cipher == OuterCipher::ChaCha20 ? ByteView(kChaCha20Uuid)
             : key.cipher == OuterCipher::Aes256 ? ByteView(kAes256Uuid)
                                                 : ByteView(kTwofishUuid));
    const std::uint8_t gzip[4] = {1, 0, 0, 0};
    PutField(file, kCompressionFlags, gzip);
    PutField(file, kMasterSeed, key.masterSeed);
    PutField(file, kEncryptionIv, iv);
    PutField(file, kKdfParameters, KdfParameters(key.argon2));
    const std::uint8_t end[4] = {'\r', '\n', '\r', '\n'};
    PutField(file, kEndOfHeader, end);

    const std::uint8_t one = 1;
    // The trailing byte 1 makes this key differ from the cipher key, which is hashed from the same
    // seed and transformed key.
    const SecureBytes hmacKey = Sha512({key.masterSeed, key.transformed, ByteView(&one, 1)});
    // Hash and MAC are both computed before either is appended, because they cover exactly the
    // header's bytes.
    const SecureBytes headerHash = Sha256({file});
    const SecureBytes headerMac = HmacSha256(BlockKey(hmacKey, kHeaderBlockIndex), {file});
    PutBytes(file, headerHash);
    PutBytes(file, headerMac);

    const SecureBytes cipherKey = Sha256({key.masterSeed, key.transformed});
    const std::vector<std::uint8_t> payload = Encrypt(key.cipher, cipherKey, iv, compressed);
    // Each block adds 36 bytes: a 32-byte MAC and a 4-byte size. The 2 allows for a partly filled
    // block and the empty last one.
    file.reserve(file.size() + payload.size() + (payload.size() / kBlockBytes + 2) * 36);
    std::size_t at = 0;
    // A payload of 2.5 MiB gives blocks of 1, 1, 0.5 and 0 MiB. The empty block marks the end and
    // has a MAC too, so a file cut off between blocks can be told from a whole one.
    for (std::uint64_t index = 0;; ++index) {
        const std::size_t size = std::min(kBlockBytes, payload.size() - at);
        const ByteView data = ByteView(payload).subspan(at, size);
        std::vector<std::uint8_t> prefix;
        PutNumber(prefix, index, 8);
        PutNumber(prefix, size, 4);
        const SecureBytes mac = HmacSha256(BlockKey(hmacKey, index), {prefix, data});
        PutBytes(file, mac);
        // The index is covered by the MAC but not written; a reader counts the blocks itself.
        PutBytes(file, ByteView(prefix).subspan(8));
        PutBytes(file, data);
        at += size;
        if (size == 0) {
            return file;
        }
    }
}

}  // namespace orvane::kdbx
