// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "transfer/KdbxCrypto.h"

// Writes a KeePass database (KDBX 4.0): Argon2id, ChaCha20 or AES-256, HMAC-SHA-256 blocks, gzip,
// password values protected with the ChaCha20 inner stream; one entry per account in the root
// group.
namespace orvane::kdbx {

// The key derivation's defaults are KeePassXC's: 64 MiB, two lanes.
struct KdbxWriteOptions {
    std::uint64_t argon2Iterations = 0;  // 0: as many as take about one second here
    std::uint64_t argon2MemoryBytes = 64ULL * 1024 * 1024;
    std::uint32_t argon2Parallelism = 2;
    OuterCipher cipher = OuterCipher::ChaCha20;
};

// The Argon2id iterations that take about one second on this machine with that memory and
// parallelism (timed over one iteration), at least one.
std::uint64_t Argon2IterationsForOneSecond(std::uint64_t memoryBytes, std::uint32_t parallelism);

// The key of a new database, derived once from its password.
struct KdbxWriteKey {
    Argon2Parameters argon2;
    OuterCipher cipher = OuterCipher::ChaCha20;
    SecureBytes masterSeed;
    SecureBytes transformed;
};
KdbxWriteKey DeriveWriteKey(ByteView passwordUtf8, const KdbxWriteOptions& options);

class DocumentWriter;
class InnerStream;

class KdbxWriter {
public:
    KdbxWriter();
    ~KdbxWriter();
    KdbxWriter(const KdbxWriter&) = delete;
    KdbxWriter& operator=(const KdbxWriter&) = delete;

    // Adds one account's Windows-1252 fields. False when characters XML cannot carry (control
    // characters other than tab, line feed and carriage return) were left out of them.
    bool Add(const std::string& name, const std::string& account, const std::string& password);
    // The database's bytes, encrypted under key; the writer takes no more accounts.
    std::vector<std::uint8_t> Finish(const KdbxWriteKey& key);

private:
    SecureBytes streamKey_;
    std::unique_ptr<InnerStream> stream_;
    std::unique_ptr<DocumentWriter> document_;
};

}  // namespace orvane::kdbx
