// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "crypto/Error.h"

// Why a KeePass database could not be read. Each kind is its own type, so that a front end picks
// its exit status or its dialog from the type; the message is the one the user is shown.
namespace orvane {

inline constexpr const char* kKdbxNotKdbxMessage = "The file is not a KeePass database (KDBX).";
inline constexpr const char* kKdbxWrongKeyMessage =
    "The KeePass database cannot be opened: the password does not open it (a key file or a "
    "hardware key is not supported).";
inline constexpr const char* kKdbxTruncatedMessage =
    "The KeePass database is cut short: the file ends before the database does.";

class KdbxFailure : public Error {
public:
    using Error::Error;
};

// Not a KDBX file at all (or a KeePass 1 .kdb file).
class KdbxNotKdbx : public KdbxFailure {
public:
    explicit KdbxNotKdbx(const std::string& message = kKdbxNotKdbxMessage) : KdbxFailure(message) {}
};

// A KDBX file this program cannot read: a version, cipher, key derivation or parameter it does
// not know, or one beyond the bounds it reads.
class KdbxUnsupported : public KdbxFailure {
public:
    using KdbxFailure::KdbxFailure;
};

// The key made of the password does not open the database: a wrong password, or a database that
// also needs a key file or a hardware key (the file cannot tell these apart).
class KdbxWrongKey : public KdbxFailure {
public:
    explicit KdbxWrongKey(const std::string& message = kKdbxWrongKeyMessage)
        : KdbxFailure(message) {}
};

// The file's bytes do not hold together: a checksum or a MAC that does not match, a field that
// cannot be, or a file cut short (KdbxTruncated).
class KdbxDamaged : public KdbxFailure {
public:
    using KdbxFailure::KdbxFailure;
};

class KdbxTruncated : public KdbxDamaged {
public:
    explicit KdbxTruncated(const std::string& message = kKdbxTruncatedMessage)
        : KdbxDamaged(message) {}
};

}  // namespace orvane
