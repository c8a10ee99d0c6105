// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/SecretText.h"
#include "transfer/KdbxCrypto.h"

// The document inside a KeePass database: its entries read out, or written from accounts.
namespace orvane::kdbx {

// The longest text of a field the reader keeps: far more than any account's, little enough that
// a hostile document cannot make one fill the memory or a terminal.
inline constexpr std::size_t kMaxKdbxTextBytes = 64 * 1024;

// What an entry holds besides its title, user name and password: how many non-empty values.
struct KdbxExtras {
    std::uint64_t webAddresses = 0;
    std::uint64_t notes = 0;
    std::uint64_t oneTimePasswords = 0;
    std::uint64_t customFields = 0;
    std::uint64_t attachments = 0;
    bool inGroup = false;  // in a group below the root group
};

// One entry's fields as UTF-8.
struct KdbxEntry {
    SecretText title;  // of a title over kMaxKdbxTextBytes, its first 200 bytes
    SecretText userName;
    SecretText password;
    // The fields (by key: "Title", "UserName", "Password") whose text was over
    // kMaxKdbxTextBytes; their text is not kept.
    std::vector<const char*> oversized;
    KdbxExtras extras;
};

struct KdbxDocument {
    // The entries of every group but the recycle bin and the groups in it, in document order;
    // the versions in an entry's history are not entries.
    std::vector<KdbxEntry> entries;
    // The header's SHA-256 that a version 3 document records, when it records one.
    std::optional<std::vector<std::uint8_t>> headerHash;
};

// Reads the document; protected values are revealed with stream, in document order. Throws
// KdbxDamaged for a document that is not a KeePass document.
KdbxDocument ReadDocument(ByteView xml, InnerStream& stream);

// Writes a document of one group holding one entry per account; password values are protected
// with stream. Nothing of it is kept outside wiped buffers but what Qt's writer holds while it
// encodes one text.
class DocumentWriter {
public:
    explicit DocumentWriter(InnerStream& stream);
    ~DocumentWriter();
    DocumentWriter(const DocumentWriter&) = delete;
    DocumentWriter& operator=(const DocumentWriter&) = delete;

    // Adds an entry of the three Windows-1252 fields. Characters XML cannot carry (the control
    // characters other than tab, line feed and carriage return) are left out: false when one was.
    bool Add(const std::string& title, const std::string& userName, const std::string& password);
    // The whole document, UTF-8; the writer takes no more entries.
    SecureBytes Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace orvane::kdbx
