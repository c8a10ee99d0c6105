// SPDX-License-Identifier: GPL-3.0-or-later
// The KeePass reader against databases written by the tests' own second writer (Botan, from the
// format's description): every version, key derivation, cipher, inner stream and compression
// KeePassXC and KeePass 2 write, and the faults a file can have.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <botan/hash.h>
#include "KdbxFixture.h"

#include "transfer/KdbxAccounts.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxReader.h"
#include "transfer/KdbxXml.h"

namespace orvane::test {
namespace {

using kdbx::ByteView;
using kdbx::KdbxDocument;

// The accented tail makes the key depend on the UTF-8 bytes themselves: writer and reader both
// take them unchanged, so a change of encoding on either side would show up as a wrong key.
constexpr const char* kPassword = "Correct horse \xC3\xA9t\xC3\xA9";  // UTF-8

// The defaulted comparison is what lets EXPECT_EQ compare whole vectors of these, so order and
// number count as much as the three texts.
struct Expected {
    std::string title, userName, password;
    bool operator==(const Expected&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected; without it a failed comparison would print raw bytes.
void PrintTo(const Expected& e, std::ostream* out) {
    *out << "{" << e.title << ", " << e.userName << ", " << e.password << "}";
}

// Entries in the root, in a group, in the recycle bin and a group inside it, with histories and
// other protected values before and after the passwords: a reader that skips the stream for
// any of them reveals wrong passwords afterwards.
FixtureGroup Tree() {
    // Just the outer group carries the recycle bin mark. "Deep binned" sits in an unmarked child,
    // so it is left out only if the exclusion reaches down from the parent.
    FixtureGroup bin{"Recycle Bin",
                     {{"Binned", "x", "binned-pw", "binned notes", {"b0"}}},
                     {{"Inside bin", {{"Deep binned", "y", "deep-pw", "", {}}}, {}, false}},
                     true};
    // Two old passwords give this entry two history versions, and the multi-byte characters stand
    // in the title, user name and password alike.
    FixtureGroup work{"Work",
                      {{"Caf\xC3\xA9 \xE2\x82\xAC",
                        "j\xC3\xB6rg",
                        "p\xC3\xA4ss\xE2\x82\xAC",
                        "n",
                        {"old1", "old2"}}},
                      {},
                      false};
    // This group follows the recycle bin, so a reader that stops at the bin instead of passing
    // over it loses "Last". Its empty user name and password must still yield an entry.
    FixtureGroup after{"After", {{"Last", "", "", "", {}}}, {}, false};
    // Two entries share the title "Mail" and must both come back. Their passwords hold XML's
    // special characters and a CR LF pair, which must survive the trip unaltered.
    FixtureGroup root{"Root",
                      {{"Mail", "me@example.org", "m41l <&> \"q\"", "", {"older"}},
                       {"Mail", "other", "second\r\nline", "secret notes", {}}},
                      {work, bin, after},
                      false};
    return root;
}

// The order matters: the root's own entries come first, then those of its groups in the order Tree
// lists them, with nothing from the recycle bin between "Café €" and "Last".
const std::vector<Expected> kTreeEntries = {
    {"Mail", "me@example.org", "m41l <&> \"q\""},
    {"Mail", "other", "second\r\nline"},
    {"Caf\xC3\xA9 \xE2\x82\xAC", "j\xC3\xB6rg", "p\xC3\xA4ss\xE2\x82\xAC"},
    {"Last", "", ""},
};

// Passes on a pointer and a length without copying, so bytes must outlive the use of the view.
// Taking the length from size() keeps zero bytes inside a file.
ByteView View(const std::string& bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

KdbxDocument Read(const std::string& file, const std::string& password = kPassword) {
    return kdbx::ReadKdbx(View(file), View(password));
}

// Copies out just the three fields that Expected compares, in document order; whatever else an
// entry holds plays no part in the comparison.
std::vector<Expected> Entries(const KdbxDocument& document) {
    std::vector<Expected> out;
    for (const kdbx::KdbxEntry& e : document.entries) {
        out.push_back({e.title.str(), e.userName.str(), e.password.str()});
    }
    return out;
}

struct Format {
    const char* name;
    FixtureOptions options;
};

// The costs of the key derivation stay at the defaults of FixtureOptions, 100 AES rounds or 2
// Argon2 passes over 1024 KiB, which keeps the many fixtures quick to write and read.
FixtureOptions Options(int version, FixtureKdf kdf, FixtureCipher cipher, FixtureStream stream,
                       bool gzip, std::size_t blockBytes = 1024 * 1024) {
    FixtureOptions o;
    o.version = version;
    o.kdf = kdf;
    o.cipher = cipher;
    o.stream = stream;
    o.gzip = gzip;
    o.blockBytes = blockBytes;
    return o;
}

// Each version meets the three ciphers, both inner streams, and data with and without gzip;
// version 4 also meets the three key derivations. Version 3 rows must keep AES-KDF, the one
// derivation the fixture writer has for 3.1. One row per version uses small blocks, so that the
// payload has to be joined from several.
const Format kFormats[] = {
    {"v3.1 AES-KDF AES-256 Salsa20 gzip",
     Options(3, FixtureKdf::AesKdf, FixtureCipher::Aes256, FixtureStream::Salsa20, true)},
    {"v3.1 AES-KDF Twofish ChaCha20 plain, small blocks",
     Options(3, FixtureKdf::AesKdf, FixtureCipher::Twofish, FixtureStream::ChaCha20, false, 100)},
    {"v3.1 AES-KDF ChaCha20 Salsa20 plain",
     Options(3, FixtureKdf::AesKdf, FixtureCipher::ChaCha20, FixtureStream::Salsa20, false)},
    {"v4 Argon2d AES-256 ChaCha20 gzip",
     Options(4, FixtureKdf::Argon2d, FixtureCipher::Aes256, FixtureStream::ChaCha20, true)},
    {"v4 Argon2id ChaCha20 ChaCha20 plain",
     Options(4, FixtureKdf::Argon2id, FixtureCipher::ChaCha20, FixtureStream::ChaCha20, false)},
    {"v4 Argon2id Twofish Salsa20 gzip, small blocks",
     Options(4, FixtureKdf::Argon2id, FixtureCipher::Twofish, FixtureStream::Salsa20, true, 64)},
    {"v4 AES-KDF AES-256 ChaCha20 gzip",
     Options(4, FixtureKdf::AesKdf, FixtureCipher::Aes256, FixtureStream::ChaCha20, true)},
};

TEST(KdbxReader, ReadsEveryFormatAndLeavesOutTheRecycleBinAndHistories) {
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.name);
        // The tree is the same for every format, so a difference in the result comes from the
        // layers around the document. A password decrypted at the wrong place in the inner stream
        // shows up here as a wrong text.
        const Fixture fixture = WriteFixture(Tree(), kPassword, format.options);
        EXPECT_EQ(Entries(Read(fixture.bytes)), kTreeEntries);
    }
}

// The root group exists but holds nothing; that is a successful read with an empty list, not a
// failure.
TEST(KdbxReader, AnEmptyDatabaseHasNoEntries) {
    const Fixture fixture = WriteFixture(FixtureGroup{"Root", {}, {}, false}, kPassword);
    EXPECT_TRUE(Read(fixture.bytes).entries.empty());
}

// Documents no writer makes: each is read, or refused as damaged, and no entry comes from
// outside the group tree.
TEST(KdbxDocument, OddDocumentsAreReadOrRefused) {
    const std::string entry = "<Entry><String><Key>Title</Key><Value>T</Value></String></Entry>";
    // The number is how many entries must be found. The second row has two Entry elements, one
    // inside a group nested in the other, and expects 1; the last has an entry directly under
    // Root, with no group around it, and expects 0.
    const std::vector<std::tuple<const char*, std::string, std::size_t>> table = {
        {"group outside Root",
         "<KeePassFile><Group><UUID>AAAA</UUID>" + entry +
             "</Group>"
             "</KeePassFile>",
         0},
        {"group in an entry",
         "<KeePassFile><Root><Group><Entry><Group><UUID>AAAA</UUID>" + entry +
             "</Group></Entry></Group></Root></KeePassFile>",
         1},
        {"entry in a history only",
         "<KeePassFile><Root><Group><History>" + entry + "</History></Group></Root></KeePassFile>",
         0},
        {"no groups", "<KeePassFile><Root>" + entry + "</Root></KeePassFile>", 0},
    };
    // Nothing in these documents is marked as protected, so the key's bytes have no bearing on the
    // result; the stream is there because ReadDocument takes one.
    const std::uint8_t key[64] = {};
    for (const auto& [what, xml, entries] : table) {
        SCOPED_TRACE(what);
        kdbx::InnerStream stream(kdbx::InnerStream::kChaCha20, key);
        EXPECT_EQ(kdbx::ReadDocument(View(xml), stream).entries.size(), entries);
    }
    // In turn: elements left open, a different root element, no text at all, and a recycle bin
    // UUID that is not Base64.
    for (const std::string bad : {"<KeePassFile><Root>", "<Other/>", "",
                                  "<KeePassFile><Meta><RecycleBinUUID>!!</RecycleBinUUID>"
                                  "</Meta></KeePassFile>"}) {
        SCOPED_TRACE(bad);
        kdbx::InnerStream stream(kdbx::InnerStream::kChaCha20, key);
        EXPECT_THROW(kdbx::ReadDocument(View(bad), stream), KdbxDamaged);
    }
}

// --- Faults ---

enum class Kind { NotKdbx, Unsupported, WrongKey, Truncated, Damaged };

// Turns the exception into a value that tables can compare. Handlers are tried from the top, so if
// one of these types derives from another, the derived one must come first; keep KdbxTruncated
// ahead of KdbxDamaged. An exception of another type passes through and fails the test in
// GoogleTest.
Kind KindOf(const std::function<void()>& read) {
    try {
        read();
    } catch (const KdbxTruncated&) {
        return Kind::Truncated;
    } catch (const KdbxDamaged&) {
        return Kind::Damaged;
    } catch (const KdbxWrongKey&) {
        return Kind::WrongKey;
    } catch (const KdbxUnsupported&) {
        return Kind::Unsupported;
    } catch (const KdbxNotKdbx&) {
        return Kind::NotKdbx;
    }
    // The failure is already recorded here, so the value returned afterwards merely satisfies the
    // signature: a test that expects Damaged still fails.
    ADD_FAILURE() << "read without a failure";
    return Kind::Damaged;
}

Kind KindOfReading(const std::string& file, const std::string& password = kPassword) {
    return KindOf([&] { Read(file, password); });
}

// Works on its own copy, so one fixture serves a whole table of faults. The lowest bit changes,
// for example 0x03 to 0x02 in the first signature byte. The index is not checked, so at must be
// below the size.
std::string Flipped(std::string bytes, std::size_t at) {
    bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
    return bytes;
}

// With 96 bytes to a block even this small tree fills several, which gives the tests below inner
// boundaries to cut at and a second block to alter.
const FixtureOptions kSmallBlocks4 =
    Options(4, FixtureKdf::Argon2id, FixtureCipher::ChaCha20, FixtureStream::ChaCha20, true, 96);
const FixtureOptions kSmallBlocks3 =
    Options(3, FixtureKdf::AesKdf, FixtureCipher::Aes256, FixtureStream::Salsa20, true, 96);

TEST(KdbxFaults, AWrongPasswordIsTold) {
    for (const FixtureOptions& options : {kSmallBlocks3, kSmallBlocks4}) {
        const Fixture fixture = WriteFixture(Tree(), kPassword, options);
        // A near miss, the true password without its last word, must be told in the same way as
        // the empty password on the next line.
        EXPECT_EQ(KindOfReading(fixture.bytes, "Correct horse"), Kind::WrongKey);
        EXPECT_EQ(KindOfReading(fixture.bytes, ""), Kind::WrongKey);
    }
}

TEST(KdbxFaults, Version4CutAtEveryBlockBoundaryIsCutShort) {
    const Fixture fixture = WriteFixture(Tree(), kPassword, kSmallBlocks4);
    // The last start belongs to the empty final block, so more than three starts mean at least
    // three blocks with data.
    ASSERT_GT(fixture.blockStarts.size(), 3u);
    // These fall inside the version number (bytes 8 to 11), inside the header, right after it, 8
    // bytes into the HMAC that follows the 32-byte SHA-256, and one byte before the end.
    std::vector<std::size_t> cuts = {9, fixture.headerEnd - 3, fixture.headerEnd,
                                     fixture.headerEnd + 40, fixture.bytes.size() - 1};
    for (const std::size_t start : fixture.blockStarts) {
        // A block is a 32-byte HMAC, a 4-byte size and its data. The four cuts therefore fall
        // before the block, inside the HMAC, inside the size, and after the first data byte.
        cuts.insert(cuts.end(), {start, start + 20, start + 34, start + 37});
    }
    for (const std::size_t cut : cuts) {
        // The final block is 36 bytes long, so its start + 37 lies one past the end of the file
        // and there is nothing to cut.
        if (cut >= fixture.bytes.size()) {
            continue;  // past the empty final block
        }
        SCOPED_TRACE(cut);
        EXPECT_EQ(KindOfReading(fixture.bytes.substr(0, cut)), Kind::Truncated);
    }
}

TEST(KdbxFaults, Version3CutAtEveryCipherBlockIsCutShort) {
    const Fixture fixture = WriteFixture(Tree(), kPassword, kSmallBlocks3);
    // Steps of 16, the AES block size, leave whole cipher blocks, so the length alone does not
    // betray the cut and it has to be noticed in the decrypted content. The first round leaves no
    // encrypted data at all.
    for (std::size_t cut = fixture.headerEnd; cut < fixture.bytes.size(); cut += 16) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(KindOfReading(fixture.bytes.substr(0, cut)), Kind::Truncated);
    }
    // Here the rest is not a multiple of 16, so the last cipher block itself is incomplete.
    EXPECT_EQ(KindOfReading(fixture.bytes.substr(0, fixture.bytes.size() - 5)), Kind::Truncated);
}

TEST(KdbxFaults, AFlippedByteIsFoundBeforeTheDocumentIsRead) {
    const Fixture fixture = WriteFixture(Tree(), kPassword, kSmallBlocks4);
    const std::size_t header = fixture.headerEnd;
    // The byte just before the empty final block is the last data byte of the block ahead of it.
    const std::size_t lastData = fixture.blockStarts.back() - 1;
    // The kind depends on which check meets the fault first. The major version at byte 10 turns
    // from 4 to 5 and is refused before the header's SHA-256 is compared. That hash needs no
    // password, so a mismatch means damage, while the header's HMAC is keyed from the password, so
    // a mismatch reads as a wrong key. The second block's size goes from 96 to 97, which still
    // fits in the file and is caught by the block's HMAC.
    const std::vector<std::tuple<const char*, std::size_t, Kind>> table = {
        {"signature", 0, Kind::NotKdbx},
        {"version", 10, Kind::Unsupported},
        {"cipher id", 20, Kind::Damaged},  // the header's SHA-256 no longer matches
        {"master seed", header - 60, Kind::Damaged},
        {"header SHA-256", header + 5, Kind::Damaged},
        {"header HMAC", header + 40, Kind::WrongKey},
        {"first block's HMAC", fixture.blockStarts[0] + 3, Kind::Damaged},
        {"first block's data", fixture.blockStarts[0] + 40, Kind::Damaged},
        {"second block's size", fixture.blockStarts[1] + 32, Kind::Damaged},
        {"last data byte", lastData, Kind::Damaged},
        {"final block's HMAC", fixture.blockStarts.back(), Kind::Damaged},
    };
    for (const auto& [where, at, kind] : table) {
        SCOPED_TRACE(where);
        EXPECT_EQ(KindOfReading(Flipped(fixture.bytes, at)), kind);
    }
}

TEST(KdbxFaults, AFlippedByteInVersion3IsFound) {
    const Fixture fixture = WriteFixture(Tree(), kPassword, kSmallBlocks3);
    // In the stream start bytes' cipher blocks the key seems wrong; beyond them a block's hash
    // or the padding no longer matches, or the header no longer matches its recorded hash.
    // A block's size made too large reads as a file cut short, which is damage too.
    EXPECT_EQ(KindOfReading(Flipped(fixture.bytes, fixture.headerEnd + 3)), Kind::WrongKey);
    // 37 shares no factor with 16, so the flips land at changing places within the cipher blocks:
    // offsets 0, 5, 10, 15 and so on.
    for (std::size_t at = fixture.headerEnd + 48; at < fixture.bytes.size(); at += 37) {
        SCOPED_TRACE(at);
        const Kind kind = KindOfReading(Flipped(fixture.bytes, at));
        EXPECT_TRUE(kind == Kind::Damaged || kind == Kind::Truncated);
    }
    // 12 bytes of signatures and version, then 19 for the cipher field (1 id, 2 length, 16 UUID),
    // then 3 for the id and length of the compression field, which puts the value at byte 34.
    const std::size_t compressionFlag = 12 + 19 + 3;  // the first byte of the flags' value
    EXPECT_EQ(KindOfReading(Flipped(fixture.bytes, compressionFlag)), Kind::Damaged);
}

TEST(KdbxFaults, FilesThatAreNoDatabaseAreToldApart) {
    // The first four bytes equal those of a KDBX file and the fifth differs, 0x65 instead of 0x67,
    // so the second half of the signature has to be compared too. The zeros make it long enough
    // that its length is not the reason for refusal.
    const std::string keePass1 =
        std::string("\x03\xD9\xA2\x9A\x65\xFB\x4B\xB5", 8) + std::string(120, '\0');
    // A complete signature with nothing after it counts as a KDBX file cut short, while an empty
    // file is no database. The explicit lengths keep the zero bytes of the version, whose major
    // part is the last two bytes.
    const std::vector<std::tuple<const char*, std::string, Kind>> table = {
        {"empty", "", Kind::NotKdbx},
        {"text", "name,account,password\r\n", Kind::NotKdbx},
        {"KeePass 1", keePass1, Kind::NotKdbx},
        {"signature alone", std::string("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5", 8), Kind::Truncated},
        {"version 2", std::string("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5\x01\x00\x02\x00", 12),
         Kind::Unsupported},
    };
    for (const auto& [what, bytes, kind] : table) {
        SCOPED_TRACE(what);
        EXPECT_EQ(KindOfReading(bytes), kind);
    }
}

// Sizes a hostile header names are refused before anything of that size is allocated or
// computed: each of these would take gigabytes or hours.
TEST(KdbxFaults, SizesInTheHeaderAreBoundedFirst) {
    const std::string start = std::string("\x03\xD9\xA2\x9A\x67\xFB\x4B\xB5\x00\x00\x04\x00", 12);
    // A field of 4 GiB - 1 in a file of a few bytes.
    EXPECT_EQ(KindOfReading(start + std::string("\x04\xFF\xFF\xFF\xFF", 5) + "abc"), Kind::Damaged);
    // The size is little-endian, 0x000F0000 or 983,040 bytes: within what the reader accepts for a
    // field, but far more than the three bytes that follow, hence cut short and not damaged.
    EXPECT_EQ(KindOfReading(start + std::string("\x04\x00\x00\x0F\x00", 5) + "abc"),
              Kind::Truncated);

    // Both limits lie below the fixtures' costs, 512 KiB against 1024 KiB and 50 rounds against
    // the default 100. The files are whole and the password is right, so the limits alone can
    // cause the refusal; lowering the default rounds to 50 or less would undo the second case.
    kdbx::KdbxReadLimits tight;
    tight.maxArgon2MemoryBytes = 512 * 1024;
    tight.maxAesKdfRounds = 50;
    FixtureOptions argon2 = kSmallBlocks4;
    argon2.argon2MemoryKiB = 1024;
    FixtureOptions aes = kSmallBlocks3;
    for (const FixtureOptions& options : {argon2, aes}) {
        const Fixture fixture = WriteFixture(Tree(), kPassword, options);
        EXPECT_EQ(KindOf([&] {
                      // The temporary password string lives until the end of this full expression,
                      // so its view stays valid throughout the call.
                      kdbx::ReadKdbx(View(fixture.bytes), View(std::string(kPassword)), tight);
                  }),
                  Kind::Unsupported);
    }
    kdbx::KdbxReadLimits smallFile;
    smallFile.maxFileBytes = 100;
    const Fixture fixture = WriteFixture(Tree(), kPassword, kSmallBlocks4);
    EXPECT_EQ(KindOf([&] {
                  kdbx::ReadKdbx(View(fixture.bytes), View(std::string(kPassword)), smallFile);
              }),
              Kind::Unsupported);
}

}  // namespace
}  // namespace orvane::test

namespace orvane::test {
namespace {

// The entries are pasted in as raw XML, so a caller can add nested groups as well. The prolog goes
// before the root element, where a DTD has to stand.
std::string Document(const std::string& entries, const std::string& prolog = {}) {
    return prolog + "<KeePassFile><Root><Group><UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID>" + entries +
           "</Group></Root></KeePassFile>";
}

// Keys and values are not escaped: that is how "&j;" reaches the parser as an entity reference,
// and why a caller must write "&amp;" for a plain ampersand. What is passed as more lands inside
// the entry, after its strings.
std::string EntryOf(const std::vector<std::pair<std::string, std::string>>& strings,
                    const std::string& more = {}) {
    std::string entry = "<Entry>";
    for (const auto& [key, value] : strings) {
        entry += "<String><Key>" + key + "</Key><Value>" + value + "</Value></String>";
    }
    return entry + more + "</Entry>";
}

// Goes straight to the document reader, without the encryption and blocks around it, so XML that
// the fixture writer does not produce can be tried.
kdbx::KdbxDocument ReadXml(const std::string& xml) {
    const std::uint8_t key[64] = {};
    kdbx::InnerStream stream(kdbx::InnerStream::kChaCha20, key);
    return kdbx::ReadDocument(View(xml), stream);
}

// No DTD, no entity beyond XML's own, no nesting past any tree of groups: each is refused as a
// damaged document before it grows (a few kilobytes of entities once took gigabytes).
TEST(KdbxDocument, DeclarationsEntitiesAndDeepNestingAreRefused) {
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE KeePassFile [<!ENTITY a \"aaaaaaaaaa\">";
    // Every entity from b to j is ten references to the one before it: a is 10 characters, b 100,
    // c 1,000, and j would expand to 10,000,000,000.
    for (char e = 'b'; e <= 'j'; ++e) {
        std::string refs;
        for (int i = 0; i < 10; ++i) {
            refs += std::string("&") + static_cast<char>(e - 1) + ";";
        }
        laughs += std::string("<!ENTITY ") + e + " \"" + refs + "\">";
    }
    laughs += "]>";
    const std::vector<std::pair<const char*, std::string>> table = {
        {"entities", Document(EntryOf({{"Title", "&j;"}}), laughs)},
        {"a DTD alone", Document(EntryOf({{"Title", "T"}}), "<!DOCTYPE KeePassFile>")},
        {"an undeclared entity", Document(EntryOf({{"Title", "&nothing;"}}))},
        {"nested a million deep", "<KeePassFile>" +
                                      [] {
                                          // Three megabytes of start tags with no end tags. The
                                          // missing ends are damage in themselves; what matters is
                                          // that the reader comes back with the exception and does
                                          // not exhaust the stack on the way.
                                          std::string open;
                                          for (int i = 0; i < 1'000'000; ++i) {
                                              open += "<a>";
                                          }
                                          return open;
                                      }()},
    };
    for (const auto& [what, xml] : table) {
        SCOPED_TRACE(what);
        EXPECT_THROW(ReadXml(xml), KdbxDamaged);
    }
    // XML's own entities and character references are text as ever.
    const kdbx::KdbxDocument plain = ReadXml(Document(EntryOf({{"Title", "a&amp;b&#13;&lt;"}})));
    ASSERT_EQ(plain.entries.size(), 1U);
    // XML turns a literal carriage return into a line feed but leaves one written as a character
    // reference alone, so the \r must still be there.
    EXPECT_EQ(plain.entries[0].title.str(), "a&b\r<");
}

// A field over 64 KiB leaves its entry out, named by the start of its title alone; what an
// entry holds besides its three fields is counted by kind.
TEST(KdbxDocument, OversizedFieldsAreLeftOutAndWhatIsNotKeptIsCounted) {
    // 65,537 bytes, one more than the 64 KiB a field may have.
    const std::string huge(64 * 1024 + 1, 'T');
    const std::string xml =
        Document(EntryOf({{"Title", huge}, {"UserName", "u"}, {"Password", "p"}}) +
                 EntryOf({{"Title", "Big password"}, {"Password", std::string(70'000, 'p')}}) +
                 EntryOf({{"Title", "Mail"},
                          {"UserName", "me"},
                          {"Password", "pw"},
                          {"URL", "https://mail.example"},
                          {"Notes", "n"},
                          {"otp", "otpauth://totp/x?secret=ABC"},
                          {"PIN", "1234"},
                          {"Empty custom", ""}},
                         "<Binary><Key>a.txt</Key><Value Ref=\"0\"/></Binary>") +
                 "<Group><UUID>AQEBAQEBAQEBAQEBAQEBAQ==</UUID><Name>Sub</Name>" +
                 EntryOf({{"Title", "Deep"}, {"UserName", "d"}, {"Password", "x"}}) + "</Group>");
    const kdbx::KdbxAccounts read = kdbx::AccountsOf(ReadXml(xml));
    // "Mail" and "Deep" remain; lying in the group "Sub" does not keep an entry out.
    EXPECT_EQ(read.imported.accounts.size(), 2U);
    ASSERT_EQ(read.leftOutTitles.size(), 2U);
    // The title of 65,537 letters is cut to its first 80 with three dots added, so a huge field
    // does not end up in a message to the user.
    EXPECT_EQ(read.leftOutTitles[0], QString(80, u'T') + "...");
    EXPECT_EQ(read.leftOutTitles[1], "Big password");
    EXPECT_EQ(read.imported.leftOut[1].refusal.reason, "its Password is longer than 64 KiB");
    EXPECT_EQ(read.imported.LeftOutSummary(), "2 entries with a field over 64 KiB");
    // URL, Notes, otp, PIN, the Binary and the group "Sub" give one each. "Empty custom" has no
    // value and is not counted, and neither is the root group as a folder.
    EXPECT_EQ(read.imported.NotKeptSummary(),
              "1 web address, 1 note, 1 one-time-password secret, 1 custom field, 1 attachment, "
              "1 folder");
}

// A key derivation of hours is refused from the header, before the password is asked: 2^32-1
// Argon2 passes, or as many AES-KDF rounds. The fixtures are cheap ones whose header is then
// given the cost (and, for version 4, its SHA-256 again, by Botan).
TEST(KdbxFaults, AKeyDerivationOfHoursIsRefusedBeforeItRuns) {
    // The field must be the one for the options' version, since the two versions lay out their
    // headers differently.
    const auto patched = [](const FixtureOptions& options, const std::string& field,
                            const std::string& value) {
        return WithHeaderValue(WriteFixture(Tree(), kPassword, options), options.version, field,
                               value);
    };
    // Eight bytes, little-endian, with the lower four set: 4,294,967,295. The length is given so
    // that the zero bytes stay in the string.
    const std::string most("\xFF\xFF\xFF\xFF\x00\x00\x00\x00", 8);
    const struct {
        const char* what;
        std::string file;
        const char* words;
    } cases[] = {
        {"Argon2 passes", patched(kSmallBlocks4, kArgon2PassesField, most),
         "4294967295 Argon2 passes"},
        {"AES-KDF rounds", patched(kSmallBlocks3, kAesRoundsField, most),
         "4294967295 AES-KDF rounds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first round has no password to give and checks the header alone; the second shows
        // that a full read refuses as well. If the derivation did start, the test would hang
        // instead of failing.
        for (const bool withPassword : {false, true}) {
            try {
                if (withPassword) {
                    Read(c.file);
                } else {
                    kdbx::CheckKdbxHeader(View(c.file));
                }
                ADD_FAILURE() << "read";
            } catch (const KdbxUnsupported& refused) {
                // The message must name the cost found in the file and, below, the limit in words
                // a user understands; the rest of its wording is left free.
                EXPECT_NE(std::string(refused.what()).find(c.words), std::string::npos)
                    << refused.what();
                EXPECT_NE(std::string(refused.what()).find("about a minute"), std::string::npos)
                    << refused.what();
            }
        }
    }
}

}  // namespace
}  // namespace orvane::test
