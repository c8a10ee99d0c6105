// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Argon2's work, its memory in KiB times its passes: 64 GiB of passes runs in about a minute
    // on one lane of a current desktop processor (and faster on more), 1,000 times KeePassXC's
    // default of 64 MiB for about a second.
    std::uint64_t maxArgon2WorkKiB = 64ULL * 1024 * 1024;
    // AES-KDF's rounds: 3,000,000,000 take about a minute where AES has processor instructions.
    std::uint64_t maxAesKdfRounds = 3'000'000'000ULL;
};

// The entries of the database in file, opened with the UTF-8 password. Checks the header (its
// SHA-256 and HMAC, or the start bytes of version 3) and every block before it parses the
// document. Throws KdbxNotKdbx, KdbxUnsupported, KdbxWrongKey, KdbxTruncated or KdbxDamaged.
KdbxDocument ReadKdbx(ByteView file, ByteView passwordUtf8, const KdbxReadLimits& limits = {});

// Checks what can be checked without the password: the file is a KDBX database of a version
// this program reads, with a whole header (and, for version 4, one that matches its SHA-256), a
// cipher it reads and a key derivation within limits. Throws as ReadKdbx.
void CheckKdbxHeader(ByteView file, const KdbxReadLimits& limits = {});

// The bytes of the file at path, refused (KdbxUnsupported) beyond maxBytes before they are read;
// FileError with the file layer's messages.
std::vector<std::uint8_t> ReadDatabaseFile(const std::string& path, std::size_t maxBytes);

}  // namespace orvane::kdbx
