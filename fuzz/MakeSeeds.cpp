// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the seed corpora of the file targets: small stores sealed under the fuzz password and
// settings files written by Qt itself. Usage: fuzz_make_seeds <fuzz/corpus folder>
#include <QFile>
#include <QPoint>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzKeys.h"
#include "crypto/Twofish.h"
#include "store/KeyDerivation.h"
#include "store/Record.h"
#include "tests/support/Files.h"
#include "transfer/Gzip.h"
#include "transfer/KdbxWriter.h"
#include "transfer/KdbxXml.h"

namespace {

using namespace orvane;
using test::WriteBytes;

// The clear text of one store record; the braces in main fill it in the order name, account,
// password.
struct Fields {
    std::string name;
    std::string account;
    std::string password;
};

// Each field is packed into its own slot of a zeroed record, and the struct's memory is returned
// as bytes. Store files are therefore built by joining these strings, with no header or separator
// between records.
std::string Record(const std::string& keyText, const Fields& fields) {
    AccountRecord record{};
    record.name = PackField(keyText, fields.name);
    record.account = PackField(keyText, fields.account);
    record.password = PackField(keyText, fields.password);
    return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

// A settings file as Qt writes it, with "Butt" set to value (nothing when it is invalid).
std::string SettingsFile(const std::filesystem::path& scratch, const QVariant& value) {
    const std::string path = (scratch / "pro.conf").string();
    // All settings seeds share this one path, and QSettings merges into a file that exists.
    // Without the removal, "no-value" would still hold the "Butt" written for "empty-text".
    std::filesystem::remove(path);
    {
        // QSettings writes pending changes at the latest in its destructor, so this scope must
        // close before the file is read back.
        QSettings settings(QString::fromStdString(path), QSettings::IniFormat);
        settings.setValue("Other", "kept");
        if (value.isValid()) {
            settings.setValue("Butt", value);
        }
    }
    return test::ReadBytes(path);
}

// A small database under the fuzz password, with the cheapest key derivation the fuzz target
// takes.
std::string Database(const kdbx::OuterCipher cipher) {
    kdbx::KdbxWriteOptions options;
    // These costs must stay within the limits set in KdbxFileFuzz.cpp: 1 pass of 2 allowed, 64 KiB
    // of 256 KiB, 1 lane of 2.
    options.argon2Iterations = 1;
    options.argon2MemoryBytes = 64 * 1024;
    options.argon2Parallelism = 1;
    options.cipher = cipher;
    const std::string password = fuzz::kFuzzPassword;
    const kdbx::KdbxWriteKey key = kdbx::DeriveWriteKey(
        {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()}, options);
    kdbx::KdbxWriter writer;
    writer.Add("Mail", "me@example.org", "s3cret");
    // Text beyond plain ASCII: a lone 0xE9 is not valid UTF-8, and XML 1.0 does not allow the
    // character 0x01.
    writer.Add("Caf\xE9", "\x81\x8D", "line\r\nbreak\x01");
    const std::vector<std::uint8_t> bytes = writer.Finish(key);
    return {bytes.begin(), bytes.end()};
}

// A document as the database holds it, protected with the fuzz target's inner stream (a key of
// zeros), after the byte that tells gzip (1) from none (0).
std::string Document(const bool gzip) {
    const std::uint8_t zeros[64] = {};
    kdbx::InnerStream stream(kdbx::InnerStream::kChaCha20, zeros);
    kdbx::DocumentWriter writer(stream);
    writer.Add("Mail", "me@example.org", "s3cret");
    writer.Add("Bank", "12345", "pin 0000");
    kdbx::SecureBytes xml = writer.Finish();
    if (gzip) {
        xml = kdbx::Gzip(xml);
    }
    // The count constructor keeps the zero byte, which a plain "\0" literal would lose.
    return std::string(1, gzip ? '\1' : '\0') + std::string(xml.begin(), xml.end());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    // Must come before the first use of Twofish; the store target also does this before any input.
    TwofishInitTables();
    const std::filesystem::path corpus(argv[1]);
    const std::string key = MakeKeyText(fuzz::kFuzzPassword);

    const std::filesystem::path store = corpus / "fuzz_store_file";
    std::filesystem::create_directories(store);
    const std::string mail = Record(key, {"Mail", "me@example.org", "s3cret"});
    const std::string bank = Record(key, {"Bank", "12345", "pin 0000"});
    std::string badName = Record(key, {"Bad", "x", "y"});
    // Byte 0 is the length byte of the Name slot. 255 % 4 is 3, so decoding fails and
    // "undecodable-name" lists Mail but never reaches Bank.
    badName[0] = static_cast<char>(255);
    std::string badPassword = Record(key, {"Mail", "other", "z"});
    // The length byte of the third slot, Password. 6 % 4 is 2, so the names still load, but a
    // search for "Mail" fails on this record.
    badPassword[2 * kSlotSize] = 6;
    WriteBytes(store / "empty", "");
    WriteBytes(store / "one", mail);
    // The search must give the last "Mail" (account "second"), while the filtered rewrite drops
    // only the one at its place.
    WriteBytes(store / "same-name-twice", mail + bank + Record(key, {"Mail", "second", "later"}));
    WriteBytes(store / "partial-last", mail + bank + std::string(100, 'A'));
    WriteBytes(store / "undecodable-name", mail + badName + bank);
    WriteBytes(store / "undecodable-password-of-match", mail + badPassword);
    // Both ends of the field length, with zero and 0xFF bytes as content. The first listed name is
    // empty, so the target also searches for an empty name.
    WriteBytes(store / "empty-and-longest-fields",
               Record(key, {"", "", ""}) +
                   Record(key, {std::string(kMaxFieldBytes, 'n'), std::string(kMaxFieldBytes, '\0'),
                                std::string(kMaxFieldBytes, '\xff')}));

    const std::filesystem::path settings = corpus / "fuzz_settings_file";
    std::filesystem::create_directories(settings);
    const test::TempFolder scratchFolder("orvane-seeds");
    const std::filesystem::path scratch(scratchFolder.path());
    const QString verifier = QString::fromStdString(MakeVerifier(key));
    WriteBytes(settings / "no-settings", std::string(1, '\0'));
    WriteBytes(settings / "verifier", SettingsFile(scratch, verifier));
    // Takes the path where sign-in accepts the key text and replaces it with the verifier.
    WriteBytes(settings / "key-text", SettingsFile(scratch, QString::fromStdString(key)));
    WriteBytes(settings / "other-text", SettingsFile(scratch, QString("wrong verifier")));
    WriteBytes(settings / "empty-text", SettingsFile(scratch, QString("")));
    WriteBytes(settings / "no-value", SettingsFile(scratch, QVariant()));
    // Two items are needed, because Qt reads a one-item list in an INI file back as plain text.
    // This seed and the next two hold values that are not text, which sign-in must report as
    // unreadable.
    WriteBytes(settings / "list", SettingsFile(scratch, QStringList{"a", "b"}));
    WriteBytes(settings / "byte-array", SettingsFile(scratch, QByteArray("\x01\x02", 2)));
    WriteBytes(settings / "point", SettingsFile(scratch, QPoint(1, 2)));
    // Unlike "no-settings", the file exists here but has no value, so the sign-in is refused as a
    // wrong password.
    WriteBytes(settings / "empty-file", "");
    WriteBytes(settings / "broken", "[General\nButt=\"unterminated\n=\n[[x]]\n");

    const std::filesystem::path kdbxFile = corpus / "fuzz_kdbx_file";
    std::filesystem::create_directories(kdbxFile);
    // One database per outer cipher, so that mutations start from each decryption path.
    WriteBytes(kdbxFile / "chacha20", Database(kdbx::OuterCipher::ChaCha20));
    WriteBytes(kdbxFile / "aes256", Database(kdbx::OuterCipher::Aes256));
    WriteBytes(kdbxFile / "twofish", Database(kdbx::OuterCipher::Twofish));
    const std::filesystem::path document = corpus / "fuzz_kdbx_document";
    std::filesystem::create_directories(document);
    WriteBytes(document / "plain", Document(false));
    WriteBytes(document / "gzip", Document(true));
    return 0;
}
