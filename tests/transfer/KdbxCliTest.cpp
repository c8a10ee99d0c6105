// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-cli's export --kdbx and import --kdbx against keepassxc-cli, the independent peer: what
// the peer writes is imported and the store read back with the oracle; what the program writes
// is opened by the peer and compared field by field with the oracle's reading of the store.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "CliRunner.h"
#include "KdbxFixture.h"
#include "Peer.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Account = ReferenceAccount;
using Accounts = std::vector<ReferenceAccount>;

// Opens the program's own store. It differs from the database's password below, so an answer given
// to the wrong prompt cannot pass unnoticed.
constexpr const char* kMaster = "Blue-Harbor7";
constexpr const char* kPeerPassword = "k\xC3\xBCste \xE2\x82\xAC 7";  // UTF-8, "küste € 7"

// Fields are Windows-1252 bytes, as the store keeps them: the E9 in "b\xE9ta" comes out of an
// export as C3 A9. Tests rely on these two accounts staying at the front of the store, in this
// order.
const Accounts kStart = {
    {"Mail", "me@example.org", "m41l"},
    {"Beta", "b\xE9ta", "b3ta/PW=x"},
};

// text without what keepassxc-cli's XML export leaves out: U+007F-U+0084 and U+0086-U+009F.
std::string PeerExported(const std::string& utf8) {
    std::string kept;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte == 0x7F) {
            continue;
        }
        // U+0080 to U+009F are C2 80 to C2 9F in UTF-8. Both bytes go: for C2 81 the inner
        // increment skips the 81 and the loop's own increment moves past it. C2 85 and C2 A0 fall
        // through and are kept.
        if (byte == 0xC2 && i + 1 < utf8.size()) {
            const auto next = static_cast<unsigned char>(utf8[i + 1]);
            if (next >= 0x80 && next <= 0x9F && next != 0x85) {
                ++i;
                continue;
            }
        }
        kept += utf8[i];
    }
    return kept;
}

// The entries keepassxc-cli exports (its XML, values in clear), in document order.
Accounts PeerEntries(const std::string& database, const std::string& password) {
    const PeerResult exported = RunPeer({"export", "-f", "xml", database}, password + "\n");
    EXPECT_EQ(exported.status, 0) << exported.err;
    // A carriage return in a value is written bare; the XML reader would take it for a line
    // feed.
    QByteArray xml = QByteArray::fromStdString(exported.out);
    xml.replace("\r", "&#13;");
    QXmlStreamReader reader(xml);
    Accounts entries;
    // Depth inside History elements. An entry's old versions are nested in the entry itself, so
    // without this their values would overwrite the current ones in entries.back().
    int history = 0;
    QString key;
    while (!reader.atEnd()) {
        reader.readNext();
        // A view into the reader, so each branch compares it before readElementText moves the
        // reader on.
        const QStringView name = reader.name();
        if (reader.isStartElement()) {
            if (name == u"History") {
                ++history;
            } else if (name == u"Entry" && history == 0) {
                entries.emplace_back();
            } else if (name == u"Key") {
                // A String element gives its Key before its Value, so the key is remembered until
                // the value arrives.
                key = reader.readElementText();
            } else if (name == u"Value" && history == 0 && !entries.empty()) {
                // The check for an empty list in this branch covers a Value that comes before the
                // first Entry, where entries.back() would be undefined.
                const std::string value = reader.readElementText().toStdString();
                if (key == u"Title") {
                    entries.back().name = value;
                } else if (key == u"UserName") {
                    entries.back().account = value;
                } else if (key == u"Password") {
                    entries.back().password = value;
                }
            }
        } else if (reader.isEndElement() && name == u"History") {
            --history;
        }
    }
    // The loop also ends when the XML is malformed, because atEnd is true after an error. Only
    // this check tells a broken document from a finished one.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return entries;
}

// The ASSERT returns from this helper only: the calling test is marked as failed but carries on
// with its next step.
void PeerOk(const std::vector<std::string>& args, const std::string& input) {
    const PeerResult result = RunPeer(args, input);
    ASSERT_EQ(result.status, 0) << result.err;
}

// Each test gets its own folder with a store in app/data.dat and a configuration under config,
// which the program is pointed to through XDG_CONFIG_HOME. The store is written and read by the
// reference code, so a mistake in the program's own packing cannot cancel itself out.
class KdbxCli : public ::testing::Test {
protected:
    KdbxCli() {
        fs::create_directories(folder_);
        fs::create_directories(config_ + "/tovik");
    }
    // Writes the store and the master password's verifier from the same key text, since the two
    // have to agree. A second call in one test puts the store back to the given accounts.
    void Start(const Accounts& accounts = kStart) {
        WriteBytes(store_, ReferencePackStore(accounts, ReferenceKeyText(kMaster)));
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kMaster)) + "\"\n");
    }
    Accounts Store() const {
        return ReferenceUnpackStore(ReadBytes(store_), ReferenceKeyText(kMaster));
    }
    std::string StoreBytes() const { return ReadBytes(store_); }
    std::string Path(const std::string& name) const { return root_ / name; }

    // The passwords are the answers to the program's prompts, in the order it asks. The arguments
    // are taken by value, so adding --store in front leaves the caller's list as it was.
    CliResult Run(std::vector<std::string> args, std::vector<std::string> passwords) {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli({args, passwords, {}, {"XDG_CONFIG_HOME=" + config_}});
    }
    // The database password is given twice, for the prompt and its repetition. One key derivation
    // pass keeps the tests quick. A caller's own options replace that default, so they must name
    // --kdf-iterations again if they want it.
    CliResult Export(const std::string& database, const std::string& password = kPeerPassword,
                     std::vector<std::string> more = {"--kdf-iterations", "1"}) {
        std::vector<std::string> args = {"export", "--kdbx", database};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args, {kMaster, password, password});
    }
    // The master password of the store is asked first, the database's password second.
    CliResult Import(const std::string& database, const std::string& password = kPeerPassword) {
        return Run({"import", "--kdbx", database}, {kMaster, password});
    }

    // Members are initialised in the order they are declared: folder_ and config_ are built from
    // root_, and store_ from folder_, so this order must stay.
    TempFolder root_{"kdbx-cli-test"};
    std::string folder_ = root_ / "app";
    std::string config_ = root_ / "config";
    std::string store_ = folder_ + "/data.dat";
};

// --- Import ---

// A key derivation of hours (2^32-1 Argon2 passes) is refused from the header, before the
// database's password is asked, saying why; the store is as it was.
TEST_F(KdbxCli, AKeyDerivationOfHoursIsRefusedBeforeThePasswordIsAsked) {
    Start();
    const std::string before = StoreBytes();
    FixtureOptions options;
    options.argon2MemoryKiB = 64 * 1024;
    const FixtureGroup root{"Root", {{"A", "a", "secret-a", "", {}}}, {}, false};
    const std::string db = Path("hours.kdbx");
    // The eight bytes are little-endian: FF FF FF FF 00 00 00 00 is 4294967295. The length is
    // given to std::string because the value holds zero bytes. The header's hash is renewed but
    // its HMAC is not, which does not matter as long as the refusal comes before any key is made.
    WriteBytes(db, WithHeaderValue(WriteFixture(root, kPeerPassword, options), 4,
                                   kArgon2PassesField, std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8)));
    // Only the store's password is supplied, as no second prompt is expected.
    const CliResult result = Run({"import", "--kdbx", db}, {kMaster});
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find(db + ": The KeePass database's key derivation asks for 4294967295 "
                                   "Argon2 passes over 64 MiB"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("Password of the KeePass database"), std::string::npos)
        << "no password asked: " << result.err;
    EXPECT_EQ(StoreBytes(), before);
}

// The accounts the store holds beyond kStart, by name.
Accounts Added(const Accounts& store) {
    // An import may only append: the starting accounts must still be in front, unchanged and in
    // order. The size is checked first, so std::equal does not run past a shorter store.
    EXPECT_TRUE(store.size() >= kStart.size() &&
                std::equal(kStart.begin(), kStart.end(), store.begin()));
    Accounts added(store.begin() + static_cast<std::ptrdiff_t>(kStart.size()), store.end());
    // Sorted so that the tests need not depend on the order in which the peer stores its entries.
    // The names have to differ, since std::sort does not keep the order of equal ones.
    std::sort(added.begin(), added.end(), [](auto& a, auto& b) { return a.name < b.name; });
    return added;
}

TEST_F(KdbxCli, ImportsWhatKeePassXcWritesButTheRecycleBin) {
    Start();
    const std::string db = Path("peer.kdbx");
    const std::string pw = std::string(kPeerPassword) + "\n";
    // The new password is read twice. The -t 100 asks for a short key derivation.
    PeerOk({"db-create", "-p", "-t", "100", db}, pw + pw);
    PeerOk({"mkdir", db, "Sub"}, pw);
    // The first line of input opens the database, the second is the new entry's password.
    PeerOk({"add", "-u", "j\xC3\xB6rg", "-p", db, "Caf\xC3\xA9 \xC3\xB1"},
           pw + "p\xC3\xA4\xE2\x82\xACss\n");
    PeerOk({"add", "-u", "d", "-p", db, "Sub/Deep"}, pw + "deep\n");
    // U+2615 has no place in Windows-1252, so this entry has to be left out for its name.
    PeerOk({"add", "-u", "t", "-p", db, "Tea \xE2\x98\x95"}, pw + "tea-secret\n");
    // One byte more than the 189 that EveryByteStore shows to fit, so this entry is left out for
    // its password.
    PeerOk({"add", "-u", "l", "-p", db, "Long"}, pw + std::string(190, 'x') + "\n");
    // A blank password line. The user name alone is enough for the entry to be taken.
    PeerOk({"add", "-u", "e", "-p", db, "Empty"}, pw + "\n");
    PeerOk({"add", "-u", "g", "-p", db, "Gone"}, pw + "gone-secret\n");
    PeerOk({"add", "-u", "g2", "-p", db, "Sub/Gone too"}, pw + "gone2\n");
    // keepassxc-cli 2.7 writes version 3.1 with AES-KDF, and 4.1 once an entry is recycled.
    ASSERT_EQ(ReadBytes(db).substr(8, 4), std::string("\x01\x00\x03\x00", 4));
    // Copied before the removals, so the same entries also exist in version 3.1 with nothing
    // recycled yet.
    fs::copy_file(db, Path("peer31.kdbx"));
    PeerOk({"rm", db, "Gone"}, pw);
    PeerOk({"rm", db, "Sub/Gone too"}, pw);
    ASSERT_EQ(ReadBytes(db).substr(8, 4), std::string("\x01\x00\x04\x00", 4));

    // The same text in the store's encoding: the three UTF-8 bytes of the euro sign have become
    // the single byte 80. The rows are in the order Added sorts them.
    const Accounts kept = {
        {"Caf\xE9 \xF1", "j\xF6rg", "p\xE4\x80ss"}, {"Deep", "d", "deep"}, {"Empty", "e", ""}};
    const CliResult result = Import(db);
    // Status 1 although three accounts were imported, because two entries were left out.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Tea \xE2\x98\x95"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\"Long\""), std::string::npos) << result.err;
    // The messages name the entries left out but must not show their passwords.
    EXPECT_EQ(result.err.find("tea-secret"), std::string::npos);
    EXPECT_EQ(result.err.find("xxxxxxxx"), std::string::npos);
    EXPECT_EQ(Added(Store()), kept);

    // Back to the starting accounts, so the second import is counted by itself.
    Start();
    const CliResult before = Import(Path("peer31.kdbx"));
    EXPECT_EQ(before.status, 1) << before.err;
    // In the older copy the two entries were never recycled, so they are imported along with the
    // rest.
    Accounts all = kept;
    all.push_back({"Gone", "g", "gone-secret"});
    all.push_back({"Gone too", "g2", "gone2"});
    std::sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.name < b.name; });
    EXPECT_EQ(Added(Store()), all);
}

TEST_F(KdbxCli, ImportsVersion4DatabasesWithArgon2) {
    Start();
    // The old password lies in the entry's history and must not become an account of its own.
    FixtureGroup root{"Root", {{"Argon", "u", "pw\xC3\xA9", "", {"old"}}}, {}, false};
    for (const FixtureKdf kdf : {FixtureKdf::Argon2d, FixtureKdf::Argon2id}) {
        FixtureOptions options;
        options.kdf = kdf;
        WriteBytes(Path("v4.kdbx"), WriteFixture(root, kPeerPassword, options).bytes);
        const CliResult result = Import(Path("v4.kdbx"));
        EXPECT_EQ(result.status, 0) << result.err;
    }
    // The same entry is imported once for each key derivation, and the second does not replace the
    // first: equal accounts are added again.
    const Accounts expected = {{"Argon", "u", "pw\xE9"}, {"Argon", "u", "pw\xE9"}};
    const Accounts store = Store();
    // Skips the two accounts of kStart.
    EXPECT_EQ(Accounts(store.begin() + 2, store.end()), expected);
}

// Every failure: a message, its status, and the store's bytes as they were.
TEST_F(KdbxCli, ADatabaseThatCannotBeReadLeavesTheStoreAlone) {
    Start();
    FixtureOptions options;
    // Small blocks, so that the payload is spread over several of them and the table can damage or
    // cut between them.
    options.blockBytes = 200;
    const FixtureGroup root{
        "Root", {{"A", "a", "secret-a", "", {}}, {"B", "b", "secret-b", "", {}}}, {}, false};
    const Fixture fixture = WriteFixture(root, kPeerPassword, options);
    // The table below uses blockStarts[1]. Three starts mean at least two blocks with data and the
    // empty one that closes the file.
    ASSERT_GE(fixture.blockStarts.size(), 3u);
    const auto flipped = [&](std::size_t at) {
        std::string bytes = fixture.bytes;
        // Flipping a bit always changes the byte, whatever it was, and the work is done on a copy,
        // so the fixture stays whole for the other rows.
        bytes[at] = static_cast<char>(bytes[at] ^ 0x40);
        return bytes;
    };
    const std::string keyFileDb = Path("keyfile.kdbx");
    PeerOk({"db-create", "--set-key-file", Path("keyfile.key"), "-t", "100", keyFileDb}, "");

    // Byte 20 lies in the cipher identifier, which starts at 17 after 12 bytes of signatures and
    // version, 1 of id and 4 of length; the header's plain hash catches that. The HMAC follows
    // that 32-byte hash, so headerEnd + 40 hits it, and a wrong HMAC looks just like a wrong
    // password. In a block, 50 is past its 32 bytes of HMAC and 4 of size.
    std::vector<std::tuple<std::string, std::string, int, const char*>> table = {
        {"wrong password", fixture.bytes, 2, "password does not open"},
        {"header", flipped(20), 4, "damaged"},
        {"header HMAC", flipped(fixture.headerEnd + 40), 2, "password does not open"},
        {"block", flipped(fixture.blockStarts[1] + 50), 4, "damaged"},
        {"not KDBX", "name,account,password\r\n", 1, "not a KeePass database"},
    };
    // The last of these cuts removes only the empty closing block. All the data is there, yet the
    // file must still count as cut short.
    for (const std::size_t start : fixture.blockStarts) {
        table.emplace_back("cut at " + std::to_string(start), fixture.bytes.substr(0, start), 4,
                           "cut short");
    }
    const std::string before = StoreBytes();
    for (const auto& [what, bytes, status, words] : table) {
        SCOPED_TRACE(what);
        WriteBytes(Path("bad.kdbx"), bytes);
        const CliResult result =
            Import(Path("bad.kdbx"), what == "wrong password" ? "wrong" : kPeerPassword);
        EXPECT_EQ(result.status, status) << result.err;
        EXPECT_NE(result.err.find(words), std::string::npos) << result.err;
        EXPECT_EQ(StoreBytes(), before);
    }
    // This database has no password at all, only a key file, so the message has to speak of the
    // key file and not just of a password that does not fit.
    const CliResult keyFile = Import(keyFileDb, "");
    EXPECT_EQ(keyFile.status, 2) << keyFile.err;
    EXPECT_NE(keyFile.err.find("a key file or a hardware key is not supported"), std::string::npos);
    const CliResult missing = Import(Path("missing.kdbx"));
    EXPECT_EQ(missing.status, 5) << missing.err;
    EXPECT_EQ(StoreBytes(), before);
}

// --- Export ---

// Every byte value in some field, fields of 189 bytes, two records of one name.
Accounts EveryByteStore() {
    // All 256 values in order. The fields below take 0 to 99, 100 to 199, 200 to 255 and 128 to
    // 255, so together they miss none.
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all += static_cast<char>(b);
    }
    std::string long1, long2;
    for (std::size_t i = 0; i < 189; ++i) {
        // The first string runs through 80 to FF and starts again, the second steps by 7 through
        // 20 to 7F. As 7 and 96 have no common factor, it reaches all 96 values within its 189
        // bytes.
        long1 += static_cast<char>(0x80 + i % 0x80);
        long2 += static_cast<char>(0x20 + (i * 7) % 0x60);
    }
    return {
        {"Low bytes", all.substr(0, 100), all.substr(100, 100)},
        {"High bytes", all.substr(200), all.substr(128, 128)},
        {"Ctl\x01name\x1F", "a\rb\nc\td", "p\x81\x8D\x8F\x90\x9Dq"},
        {long1, long2, long1},
        {"Mail", "first", "one"},
        {"Mail", "second", "two"},
        {"Empty", "", ""},
    };
}

TEST_F(KdbxCli, KeePassXcOpensTheExportFieldByField) {
    Start(EveryByteStore());
    const std::string db = Path("out.kdbx");
    const CliResult result = Export(db);
    ASSERT_EQ(result.status, 0) << result.err;
    // The file holds passwords, so only its owner may read and write it.
    struct stat status {};
    ASSERT_EQ(stat(db.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // The accounts that lost control characters are named, the others not.
    for (const char* named : {"\"Low bytes\"", "\"Ctl\x01name\x1F\""}) {
        EXPECT_NE(result.err.find(named), std::string::npos) << named << result.err;
    }
    for (const char* other : {"High bytes", "Mail", "Empty"}) {
        EXPECT_EQ(result.err.find(other), std::string::npos) << other << result.err;
    }

    Accounts expected;
    // The expectation starts from the store as the reference code reads it after the export, not
    // from what the program reports.
    for (const ReferenceAccount& account : Store()) {
        expected.push_back(
            {Carried(account.name), Carried(account.account), Carried(account.password)});
    }
    // Field by field as keepassxc-cli shows each entry of its own name: every character.
    for (const Account& want : expected) {
        if (want.name == "Mail") {
            continue;  // two of that name: the peer shows one of them
        }
        SCOPED_TRACE(want.name);
        // The -s shows the protected password in clear. The attributes come back one after another
        // in the order asked, each followed by a line feed.
        const PeerResult shown = RunPeer(
            {"show", "-s", "-a", "Title", "-a", "UserName", "-a", "Password", db, want.name},
            std::string(kPeerPassword) + "\n");
        EXPECT_EQ(shown.status, 0) << shown.err;
        // Both sides are printed first, so that control characters are visible when the comparison
        // fails.
        EXPECT_EQ(
            testing::PrintToString(shown.out),
            testing::PrintToString(want.name + "\n" + want.account + "\n" + want.password + "\n"));
    }
    // Every entry, in order, as keepassxc-cli exports them; its export leaves out the control
    // characters XML 1.0 discourages (U+007F-U+0084, U+0086-U+009F), which it keeps in the
    // database.
    Accounts exported;
    for (const ReferenceAccount& account : Store()) {
        exported.push_back({PeerExported(Carried(account.name)),
                            PeerExported(Carried(account.account)),
                            PeerExported(Carried(account.password))});
    }
    // Comparing whole lists also checks the number and order of the entries, and covers the two
    // named "Mail" which the loop above skips.
    EXPECT_EQ(PeerEntries(db, kPeerPassword), exported);
    const PeerResult list = RunPeer({"ls", db}, std::string(kPeerPassword) + "\n");
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("Mail\nMail\nEmpty\n"), std::string::npos) << list.out;
}

TEST_F(KdbxCli, TheExportUsesArgon2idWithKeePassXcsDefaults) {
    Start();
    const std::string pw = std::string(kPeerPassword) + "\n";
    // An ASSERT, since without the file the peer would have nothing to describe.
    ASSERT_EQ(Export(Path("three.kdbx"), kPeerPassword, {"--kdf-iterations", "3"}).status, 0);
    const PeerResult three = RunPeer({"db-info", Path("three.kdbx")}, pw);
    EXPECT_NE(three.out.find("KDF: Argon2id (3 rounds, 65536 KB)"), std::string::npos) << three.out;
    EXPECT_NE(three.out.find("Cipher: ChaCha20"), std::string::npos) << three.out;
    // Without --kdf-iterations: as many as take about a second here, at least one.
    ASSERT_EQ(Export(Path("timed.kdbx"), kPeerPassword, {}).status, 0);
    const PeerResult timed = RunPeer({"db-info", Path("timed.kdbx")}, pw);
    // The number of rounds depends on the machine, so only the text on either side of it is
    // compared.
    EXPECT_NE(timed.out.find("KDF: Argon2id ("), std::string::npos) << timed.out;
    EXPECT_NE(timed.out.find(" rounds, 65536 KB)"), std::string::npos) << timed.out;
    // The cost of the key derivation must make no difference to what the database holds.
    EXPECT_EQ(PeerEntries(Path("timed.kdbx"), kPeerPassword),
              PeerEntries(Path("three.kdbx"), kPeerPassword));
}

TEST_F(KdbxCli, TheExportNeverReplacesAFileUnasked) {
    Start();
    const std::string db = Path("taken.kdbx");
    WriteBytes(db, "someone's file");
    const CliResult refused = Export(db);
    EXPECT_EQ(refused.status, 1) << "a target that cannot be used: " << refused.err;
    EXPECT_EQ(ReadBytes(db), "someone's file");

    // The repeated password differs from the first, so no file may appear under the new name.
    const CliResult differ = Run({"export", "--kdbx", Path("new.kdbx"), "--kdf-iterations", "1"},
                                 {kMaster, "one", "two"});
    EXPECT_EQ(differ.status, 1) << differ.err;
    EXPECT_FALSE(fs::exists(Path("new.kdbx")));
    // Nothing left beside the file that was there.
    for (const std::string& name : FileNames(root_ / "")) {
        EXPECT_TRUE(name == "app" || name == "config" || name == "taken.kdbx") << name;
    }

    // These options replace the helper's default, so the iterations are named again beside
    // --force.
    const CliResult forced = Export(db, kPeerPassword, {"--kdf-iterations", "1", "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    const Accounts expected = {{"Mail", "me@example.org", "m41l"},
                               {"Beta", "b\xC3\xA9ta", "b3ta/PW=x"}};
    EXPECT_EQ(PeerEntries(db, kPeerPassword), expected);
}

// What the program exports, it imports again: every byte comes back, the undefined five
// included, but the control characters the database cannot hold.
TEST_F(KdbxCli, AnExportImportedAgainAddsTheSameAccounts) {
    Start(EveryByteStore());
    ASSERT_EQ(Export(Path("round.kdbx")).status, 0);
    const CliResult imported = Import(Path("round.kdbx"));
    // Status 0 means nothing was left out: even "Empty", with neither user name nor password,
    // comes back.
    EXPECT_EQ(imported.status, 0) << imported.err;
    // Drops the bytes below 20 except tab, line feed and carriage return: "Ctl\x01name\x1F"
    // becomes "Ctlname". Bytes from 7F up stay, as the database keeps them even where the peer's
    // XML export does not.
    const auto kept = [](const std::string& bytes) {
        std::string out;
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r') {
                out += c;
            }
        }
        return out;
    };
    // The originals stay in front with their control characters, and the imported copies follow in
    // the same order.
    Accounts twice = EveryByteStore();
    for (const Account& account : EveryByteStore()) {
        twice.push_back({kept(account.name), kept(account.account), kept(account.password)});
    }
    EXPECT_EQ(Store(), twice);
}

}  // namespace
}  // namespace orvane::test
