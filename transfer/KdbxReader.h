#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/KdbxCrypto.h"
#include "transfer/KdbxXml.h"

// Reads the entries of a KeePass database (KDBX 3.1, 4.0 and 4.1) opened with a password alone.
namespace orvane::kdbx {

// What the reader accepts before it allocates or computes anything, so that a hostile file can
// neither exhaust memory nor keep the program busy for ever.
struct KdbxReadLimits {
    std::size_t maxFileBytes = 512ULL * 1024 * 1024;
    std::size_t maxClearBytes = 1024ULL * 1024 * 1024;  // the inflated payload
    std::uint64_t maxArgon2MemoryBytes = 4ULL * 1024 * 1024 * 1024;
    std::uint64_t maxArgon2Iterations = 0xFFFFFFFFULL;
    std::uint32_t maxArgon2Parallelism = 256;
    std::uint64_t maxAesKdfRounds = 0xFFFFFFFFULL;
};

// The entries of the database in file, opened with the UTF-8 password. Checks the header (its
// SHA-256 and HMAC, or the start bytes of version 3) and every block before it parses the
// document. Throws KdbxNotKdbx, KdbxUnsupported, KdbxWrongKey, KdbxTruncated or KdbxDamaged.
KdbxDocument ReadKdbx(ByteView file, ByteView passwordUtf8, const KdbxReadLimits& limits = {});

// Checks what can be checked without the password: the file is a KDBX database of a version
// this program reads, with a whole header (and, for version 4, one that matches its SHA-256).
// Throws as ReadKdbx.
void CheckKdbxHeader(ByteView file);

// The bytes of the file at path, refused (KdbxUnsupported) beyond maxBytes before they are read;
// FileError with the file layer's messages.
std::vector<std::uint8_t> ReadDatabaseFile(const std::string& path, std::size_t maxBytes);

}  // namespace orvane::kdbx
