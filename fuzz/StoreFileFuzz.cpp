// Any bytes as the store "data.dat": list loading, the search and the filtered rewrite end
// either normally or with one of the program's own errors, and each outcome is the one the
// file's bytes call for:
//  - names are read record by record until the first Name slot whose length is not a multiple
//    of four ("Base64: Incorrect string format"), else until a partial last record ("Read
//    beyond end of file"), else to the end;
//  - the search fails where loading fails, or at an undecodable Account or Password slot of a
//    record of the name sought, and otherwise gives the last such record;
//  - the filtered rewrite fails where loading fails and leaves the store untouched, or leaves
//    exactly the records of other names, byte for byte, and no temporary file.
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
#include "store/AccountStore.h"
#include "store/KeyText.h"
#include "store/NameList.h"
#include "store/Record.h"
#include "store/RecordFile.h"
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
        size > 1 && (data[1] & 1) != 0 ? CopyOrder::TemporaryFirst : CopyOrder::StoreFirst;
    const std::string rewriteError = Attempt([&] {
        store.CopyRecordsExcept(keyText, target, kFilteredTempName, order);
        store.ReplaceStore(kFilteredTempName);
    });
    Check(rewriteError == loadError, "the filtered rewrite failed otherwise than list loading");
    const std::string after = test::ReadBytes(store.StorePath());
    if (!rewriteError.empty()) {
        Check(after == bytes, "a failed filtered rewrite changed the store");
        return 0;
    }
    std::string kept;
    std::vector<std::string> keptNames;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != target) {
            kept.append(bytes, i * kRecordSize, kRecordSize);
            keptNames.push_back(names[i]);
        }
    }
    Check(after == kept, "the filtered rewrite kept other records than those of other names");
    Check(!FileExists(store.PathOf(kFilteredTempName)), "the temporary file was left behind");
    NameList namesAfter;
    store.LoadNames(keyText, namesAfter);
    Check(namesAfter.names() == keptNames, "the rewritten store lists other names");
    return 0;
}
