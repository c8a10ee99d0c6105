// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the store "data.dat": list loading, the search and the filtered rewrite end
// either normally or with one of the program's own errors, and each outcome is the one the
// file's bytes call for:
//  - names are read record by record until the first Name slot whose length is not a multiple
//    of four ("Base64: Incorrect string format"), else until a partial last record ("Read
//    beyond end of file"), else to the end;
//  - the search fails where loading fails, or at an undecodable Account or Password slot of a
//    record of the name sought, and otherwise gives the last such record;
//  - the filtered rewrite of a place reads no name but the one at the place: it fails at an
//    undecodable Name slot there, else at a partial last record, and then leaves the store
//    untouched; otherwise it leaves out the record at the place when that record carries the
//    place's name and every other record byte for byte, and no temporary file.
// Any other error, a crash, a hang or a sanitizer report is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzFiles.h"
#include "FuzzKeys.h"
#include "crypto/Error.h"
#include "crypto/Twofish.h"
#include "store/Account.h"
#include "store/AccountStore.h"
#include "store/KeyDerivation.h"
#include "store/NameList.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/SecretText.h"
#include "store/SessionFiles.h"
#include "tests/support/Files.h"

namespace {

using namespace orvane;

constexpr const char* kBase64Message = "Base64: Incorrect string format";

using fuzz::Check;

// The folder of the store, made at the first call and removed at exit.
const std::string& Folder() {
    static const test::TempFolder folder("orvane-fuzz-store", fuzz::ScratchParent());
    return folder.path();
}

// Runs work; "" when it ends normally, else the message of the program's error it threw. Any
// other exception escapes and ends the run as a finding.
std::string Attempt(const std::function<void()>& work) {
    try {
        work();
    } catch (const Error& error) {
        const std::string message = error.what();
        Check(message == kBase64Message || message == kReadBeyondEndMessage,
              "an error that a damaged store cannot cause");
        return message;
    }
    return "";
}

// The length byte of field (0 name, 1 account, 2 password) of record index.
unsigned SlotLength(const std::string& bytes, std::size_t index, std::size_t field) {
    return static_cast<unsigned char>(bytes[index * kRecordSize + field * kSlotSize]);
}

const AccountRecord& RecordAt(const std::string& bytes, std::size_t index) {
    return *reinterpret_cast<const AccountRecord*>(bytes.data() + index * kRecordSize);
}

// Byte k of the input, or 0 past its end: the input's own choices beside its meaning as a store.
std::uint8_t ByteAt(const std::string& bytes, std::size_t k) {
    return k < bytes.size() ? static_cast<std::uint8_t>(bytes[k]) : 0;
}

// The whole records of bytes but the one at left (none when left is past the end).
std::string RecordsExcept(const std::string& bytes, std::uint64_t left) {
    std::string kept;
    for (std::size_t i = 0; i < bytes.size() / kRecordSize; ++i) {
        if (i != left) {
            kept.append(bytes, i * kRecordSize, kRecordSize);
        }
    }
    return kept;
}

// The error a filtered rewrite of the record at index ends with: it decodes that record's Name
// alone, then reads on to the end.
std::string RewriteErrorExpected(const std::string& bytes, std::uint64_t index) {
    if (index < bytes.size() / kRecordSize && SlotLength(bytes, index, 0) % 4 != 0) {
        return kBase64Message;
    }
    return bytes.size() % kRecordSize != 0 ? kReadBeyondEndMessage : "";
}

// Rewrites the store that holds bytes without the record at place, and checks the outcome:
// leftOut tells whether the record there carries place's name, so that the rewrite drops it.
void CheckRewrite(AccountStore& store, const std::string& keyText, const std::string& bytes,
                  const AccountPlace& place, const bool leftOut, const CopyOrder order) {
    const std::string expected = RewriteErrorExpected(bytes, place.record);
    bool found = false;
    const std::string error = Attempt([&] {
        found = store.CopyRecordsExcept(keyText, place, kFilteredTempName, order);
        store.ReplaceStore(kFilteredTempName);
    });
    Check(error == expected, "the filtered rewrite ended otherwise than the bytes say");
    const std::string after = test::ReadBytes(store.StorePath());
    if (!error.empty()) {
        Check(after == bytes, "a failed filtered rewrite changed the store");
        return;
    }
    Check(found == leftOut, "the filtered rewrite mistook the record at the place");
    Check(after == (leftOut ? RecordsExcept(bytes, place.record) : bytes),
          "the filtered rewrite kept other records than all but the one at the place");
    Check(!FileExists(store.PathOf(kFilteredTempName)), "the temporary file was left behind");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    TwofishInitTables();
    Folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string keyText = MakeKeyText(fuzz::kFuzzPassword);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    AccountStore store(Folder());
    test::WriteBytes(store.StorePath(), bytes);
    ::unlink(store.PathOf(kFilteredTempName).c_str());

    const std::size_t whole = size / kRecordSize;
    std::size_t readable = whole;
    for (std::size_t i = 0; i < whole; ++i) {
        if (SlotLength(bytes, i, 0) % 4 != 0) {
            readable = i;
            break;
        }
    }
    const std::string loadExpected = readable < whole          ? kBase64Message
                                     : size % kRecordSize != 0 ? kReadBeyondEndMessage
                                                               : "";

    NameList loaded;
    const std::string loadError = Attempt([&] { store.LoadNames(keyText, loaded); });
    const std::vector<std::string>& names = loaded.names();
    Check(loadError == loadExpected, "list loading ended otherwise than the bytes say");
    Check(names.size() == readable, "list loading gave another number of names");
    for (const std::string& name : names) {
        Check(name.size() <= kMaxFieldBytes, "a name longer than a slot can hold");
    }

    // The name sought and filtered out: the first one listed, so that both find something.
    const std::string target = names.empty() ? std::string("no such name") : names.front();
    std::optional<std::size_t> lastMatch;
    bool matchUndecodable = false;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == target) {
            lastMatch = i;
            matchUndecodable = matchUndecodable || SlotLength(bytes, i, 1) % 4 != 0 ||
                               SlotLength(bytes, i, 2) % 4 != 0;
        }
    }

    std::optional<AccountFields> found;
    const std::string findError = Attempt([&] { found = store.FindAccount(keyText, target); });
    if (!loadError.empty()) {
        Check(!findError.empty(), "the search read a store that list loading could not");
        Check(findError == loadError || (matchUndecodable && findError == kBase64Message),
              "the search failed otherwise than list loading");
    } else if (matchUndecodable) {
        Check(findError == kBase64Message, "the search read an undecodable field");
    } else {
        Check(findError.empty(), "the search failed on a readable store");
        Check(found.has_value() == lastMatch.has_value(), "the search missed or invented a match");
        if (found) {
            const AccountRecord& record = RecordAt(bytes, *lastMatch);
            Check(found->name.str() == target, "the search gave another name");
            Check(found->account.str() == UnpackField(keyText, record.account) &&
                      found->password.str() == UnpackField(keyText, record.password),
                  "the search gave another record than the last match");
        }
    }
    found.reset();

    const CopyOrder order =
        (ByteAt(bytes, 1) & 1) != 0 ? CopyOrder::TemporaryFirst : CopyOrder::StoreFirst;
    // First a place that does not hold its record's name, which copies every record when the
    // file can be read to its end: the store keeps its bytes, so the second rewrite starts from
    // the same file.
    const std::uint8_t choice = ByteAt(bytes, 2);
    const std::uint64_t pick = ByteAt(bytes, size - 1);
    AccountPlace mismatched{whole + choice % 2, SecretText("no such name")};
    if (choice % 3 == 0 && !names.empty()) {
        // A listed record under another name.
        mismatched.record = pick % names.size();
        mismatched.name = SecretText(names[mismatched.record] + "~");
    } else if (choice % 3 == 1 && readable < whole) {
        // The first record whose name cannot be decoded.
        mismatched.record = readable;
    }
    CheckRewrite(store, keyText, bytes, mismatched, false, order);
    if (names.empty()) {
        return 0;
    }

    // Then a listed record under the name read there: it alone goes.
    const AccountPlace listed{pick % names.size(), SecretText(names[pick % names.size()])};
    CheckRewrite(store, keyText, bytes, listed, true, order);
    if (size % kRecordSize != 0) {
        return 0;  // the rewrite failed and the store is as it was
    }
    std::vector<std::string> namesLeft = names;
    namesLeft.erase(namesLeft.begin() + static_cast<std::ptrdiff_t>(listed.record));
    NameList namesAfter;
    const std::string errorAfter = Attempt([&] { store.LoadNames(keyText, namesAfter); });
    Check(errorAfter == loadError, "the rewritten store loads otherwise than before");
    Check(namesAfter.names() == namesLeft, "the rewritten store lists other names");
    return 0;
}
