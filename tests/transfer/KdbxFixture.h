// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A second KeePass database writer, for the tests alone: Botan's primitives put together from
// the format's description, never the program's transfer code. It writes what KeePassXC and
// KeePass 2 write and the program's writer does not: version 3.1, AES-KDF, Argon2d, Twofish,
// Salsa20, no compression, groups, a recycle bin, histories, other protected values.
namespace orvane::test {

struct FixtureEntry {
    std::string title;  // UTF-8
    std::string userName;
    std::string password;
    std::string notes;  // written protected, before the password, when not empty
    std::vector<std::string> oldPasswords;  // a history version for each
};

struct FixtureGroup {
    std::string name;
    std::vector<FixtureEntry> entries;
    std::vector<FixtureGroup> groups;
    bool recycleBin = false;
};

enum class FixtureKdf { AesKdf, Argon2d, Argon2id };
enum class FixtureCipher { Aes256, Twofish, ChaCha20 };
enum class FixtureStream { Salsa20, ChaCha20 };

struct FixtureOptions {
    int version = 4;  // 3: 3.1 (AES-KDF only), 4: 4.0
    FixtureKdf kdf = FixtureKdf::Argon2id;
    FixtureCipher cipher = FixtureCipher::ChaCha20;
    FixtureStream stream = FixtureStream::ChaCha20;
    bool gzip = true;
    std::size_t blockBytes = 1024 * 1024;  // version 4's HMAC blocks, version 3's hashed blocks
    std::uint64_t aesRounds = 100;
    std::uint64_t argon2Iterations = 2;
    std::uint64_t argon2MemoryKiB = 1024;
    std::uint32_t argon2Parallelism = 2;
};

// The database, and where its parts begin (for fault tables).
struct Fixture {
    std::string bytes;
    std::size_t headerEnd = 0;             // version 4: where the header's SHA-256 begins
    std::vector<std::size_t> blockStarts;  // version 4: where each HMAC block begins
};

Fixture WriteFixture(const FixtureGroup& root, const std::string& password,
                     const FixtureOptions& options = {});

// The fixture's bytes with the header value after the bytes before replaced by value, and a
// version 4 header's SHA-256 made again: a header no writer would make (a key derivation of
// hours), in a file that is otherwise whole.
std::string WithHeaderValue(const Fixture& fixture, int version, const std::string& before,
                            const std::string& value);

// The bytes before the value of version 4's Argon2 passes ("I", eight bytes) and of version 3's
// AES-KDF rounds (field 6, eight bytes).
inline const std::string kArgon2PassesField("\x05\x01\x00\x00\x00I\x08\x00\x00\x00", 10);
inline const std::string kAesRoundsField("\x06\x08\x00", 3);

}  // namespace orvane::test
