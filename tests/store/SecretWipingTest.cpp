// SPDX-License-Identifier: GPL-3.0-or-later
// The store layer wipes every key, context and plain text it makes, on every path: seen through
// the wiping seam (what was wiped) and through the freed heap blocks (what was released
// without a wipe).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "SecretWatch.h"
#include "StoreTestSupport.h"
#include "crypto/Error.h"
#include "crypto/Twofish.h"
#include "crypto/Wipe.h"
#include "store/AccountStore.h"
#include "store/Record.h"
#include "store/RecordFile.h"
#include "store/Sealing.h"
#include "store/SignIn.h"

namespace orvane {
namespace {

using test::MessageOf;

// What a sealing under one key text leaves in its own storage: the field key, the key schedule
// of its context and the field vector (the encipherment of the zero block).
struct KeyMaterial {
    explicit KeyMaterial(const std::string& keyText) : fieldKey(test::Sha1(keyText)) {
        TwofishContext context;
        TwofishSetKey(context, reinterpret_cast<const std::uint8_t*>(fieldKey.data()),
                      static_cast<int>(fieldKey.size()), nullptr);
        schedule.assign(reinterpret_cast<const char*>(context.subkeys), sizeof context.subkeys);
        std::uint8_t block[kTwofishBlockSize] = {};
        TwofishEncryptBlock(context, block, block);
        fieldVector.assign(reinterpret_cast<const char*>(block), sizeof block);
        WipeBytes(&context, sizeof context);
    }
    // Contexts wiped while still keyed under this key text.
    std::size_t ContextsWiped(const test::WipeRecorder& recorder) const {
        return recorder.CountWiped(sizeof(TwofishContext), schedule);
    }

    std::string fieldKey;
    std::string schedule;
    std::string fieldVector;
};

// Names of the secrets that were released without a wipe, for the failure message.
std::string Released(const test::FreedSecretWatch& watch, const std::vector<std::string>& what) {
    std::string names;
    for (const std::size_t i : watch.Released()) {
        names += (names.empty() ? "" : ", ") + what[i];
    }
    return names;
}

class SecretWipingTest : public ::testing::Test {
protected:
    struct Fields {
        std::string name;
        std::string account;
        std::string password;
    };

    static AccountRecord Pack(const std::string& keyText, const Fields& fields) {
        AccountRecord record{};
        record.name = PackField(keyText, fields.name);
        record.account = PackField(keyText, fields.account);
        record.password = PackField(keyText, fields.password);
        return record;
    }
    static std::string Bytes(const AccountRecord& record) {
        return std::string(reinterpret_cast<const char*>(&record), sizeof record);
    }

    const test::TempFolder folder_;
    AccountStore store_{folder_.path()};
    // Every secret is longer than a std::string keeps inside itself, so each lives on the heap.
    const std::string key_ = test::ReferenceKeyText("master password");
    const KeyMaterial material_{key_};
    const Fields other_{"name of another account", "account of another one", "other password!!"};
    const Fields wanted_{"name of the wanted account", "account of the wanted one",
                         "password of the wanted one"};
};

TEST_F(SecretWipingTest, SealingWipesFieldKeyScheduleAndVector) {
    for (const bool seal : {true, false}) {
        SCOPED_TRACE(seal ? "seal" : "unseal");
        std::string text = wanted_.password;
        const std::vector<std::string> secrets = {material_.fieldKey, wanted_.password};
        const test::FreedSecretWatch watch(secrets);
        const test::WipeRecorder recorder;
        if (seal) {
            SealText(key_, text);
        } else {
            UnsealText(key_, text);
        }
        EXPECT_TRUE(recorder.Wiped(material_.fieldKey));
        EXPECT_EQ(material_.ContextsWiped(recorder), 1u);
        EXPECT_EQ(recorder.CountWiped(kTwofishBlockSize, material_.fieldVector), 1u);
        EXPECT_EQ(Released(watch, {"field key", "plain text"}), "");
        WipeText(text);
    }
}

// A stored key text is replaced by its verifier; what was read and the key material of the
// verifier are wiped (the settings store of the program is Qt's, whose own buffers are not ours:
// this one answers from memory).
TEST_F(SecretWipingTest, SignInWipesTheKeyTextItReadAndTheDigests) {
    class StoredKeyText final : public SettingsStore {
    public:
        explicit StoredKeyText(const std::string& value) : value_(value) {}
        bool KeyExists() override { return true; }
        void OpenKey(bool) override {}
        bool ValueExists(const std::string&) override { return true; }
        std::string ReadText(const std::string&) override { return value_; }
        void WriteText(const std::string&, const std::string& text) override { written_ = text; }
        const std::string& written() const { return written_; }

    private:
        const std::string& value_;
        std::string written_;
    } settings(key_);

    const std::vector<std::string> secrets = {key_, material_.fieldKey};
    {
        const test::FreedSecretWatch watch(secrets);
        const test::WipeRecorder recorder;
        CheckSignIn(key_, settings);
        EXPECT_TRUE(recorder.Wiped(key_));
        EXPECT_TRUE(recorder.Wiped(material_.fieldKey));
        EXPECT_EQ(Released(watch, {"key text", "field key"}), "");
    }
    EXPECT_EQ(settings.written(), test::ReferenceVerifier(key_));
}

// The search keeps the fields of a match; whether it ends normally, at an undecodable slot of
// the match or at a file error after it, every field it unpacked is wiped, and so is every
// context it keyed (one per unpacked field).
TEST_F(SecretWipingTest, FindAccountWipesEveryFieldOnEveryPath) {
    struct Case {
        const char* what;
        bool badPassword;     // the match's password slot cannot be decoded
        std::string tail;     // bytes after the last record
        int closeError;       // the store's close fails with this errno
        const char* message;  // "no error" when the search succeeds
        bool passwordUnpacked;
        std::size_t contexts;
    };
    const std::vector<Case> cases = {
        {"found", false, "", 0, "no error", true, 5},
        {"undecodable password of the match", true, "", 0, "Base64: Incorrect string format", false,
         3},
        {"partial record after the match", false, std::string(100, 'x'), 0, kReadBeyondEndMessage,
         true, 5},
        {"close fails after the match", false, "", EIO,
         "I/O error 5: The disk or device failed to read or write", true, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AccountRecord wanted = Pack(key_, wanted_);
        if (c.badPassword) {
            wanted.password.bytes[0] = 5;
        }
        test::WriteBytes(store_.StorePath(), Bytes(Pack(key_, other_)) + Bytes(wanted) +
                                                 Bytes(Pack(key_, other_)) + c.tail);
        const std::vector<std::string> secrets = {wanted_.name, wanted_.account, wanted_.password,
                                                  other_.name, material_.fieldKey};
        const test::FreedSecretWatch watch(secrets);
        const test::WipeRecorder recorder;
        const ScopedFileFault fault([&](FileStep step, const std::string&) {
            return step == FileStep::Close ? c.closeError : 0;
        });
        const std::string message = MessageOf([&] {
            const std::optional<AccountFields> found = store_.FindAccount(key_, wanted_.name);
            ASSERT_TRUE(found.has_value());
            EXPECT_EQ(found->password.str(), wanted_.password);
        });
        EXPECT_EQ(message, c.message);
        EXPECT_TRUE(recorder.Wiped(wanted_.name));
        EXPECT_TRUE(recorder.Wiped(wanted_.account));
        EXPECT_EQ(recorder.Wiped(wanted_.password), c.passwordUnpacked);
        EXPECT_TRUE(recorder.Wiped(other_.name));
        EXPECT_EQ(material_.ContextsWiped(recorder), c.contexts);
        EXPECT_EQ(Released(watch, {"name", "account", "password", "other name", "field key"}), "");
    }
}

// The rewrites unpack fields (the filtered copy the name at its place, the change of master
// password every field under the old key and packs them under the new one); a slot that cannot
// be decoded stops them. Nothing unpacked is released unwiped either way.
TEST_F(SecretWipingTest, RewritesWipeEveryUnpackedFieldAlsoWhenStoppedHalfway) {
    const std::string newKey = test::ReferenceKeyText("the new master password");
    const KeyMaterial newMaterial(newKey);
    for (const bool stopped : {false, true}) {
        for (const bool reseal : {false, true}) {
            SCOPED_TRACE(std::string(reseal ? "reseal" : "filtered copy") +
                         (stopped ? ", stopped" : ""));
            AccountRecord last = Pack(key_, other_);
            if (stopped) {
                last.name.bytes[0] = 7;
            }
            test::WriteBytes(store_.StorePath(), Bytes(Pack(key_, wanted_)) + Bytes(last));
            const std::vector<std::string> secrets = {
                wanted_.name,    wanted_.account,    wanted_.password,    other_.name,
                other_.password, material_.fieldKey, newMaterial.fieldKey};
            const test::FreedSecretWatch watch(secrets);
            const test::WipeRecorder recorder;
            const std::string message = MessageOf([&] {
                if (reseal) {
                    if (store_.ResealInto(key_, newKey, "hey.sde")) {
                        store_.ReplaceStore("hey.sde");
                    }
                } else {
                    store_.CopyRecordsExcept(key_, AccountPlace{1, SecretText(other_.name)},
                                             "hey.dat", CopyOrder::StoreFirst);
                }
            });
            EXPECT_EQ(message, stopped ? "Base64: Incorrect string format" : "no error");
            if (!reseal) {
                // The filtered copy unpacks the name at its place alone (the second record's).
                EXPECT_FALSE(recorder.Wiped(wanted_.name));
                EXPECT_TRUE(recorder.Wiped(other_.name))
                    << "the filtered copy's place carries the name as well";
                EXPECT_FALSE(recorder.Wiped(wanted_.password));
                EXPECT_FALSE(recorder.Wiped(other_.password));
            }
            // The change of master password seals each field over in place, so no plain field
            // reaches a wipe; the watch below shows that none is released either. It keys one
            // context per key for the whole store; the filtered copy one per name it unpacks.
            const std::size_t records = stopped ? 1 : 2;
            EXPECT_EQ(material_.ContextsWiped(recorder), reseal ? 1 : records - 1);
            EXPECT_EQ(newMaterial.ContextsWiped(recorder), reseal ? 1 : 0);
            EXPECT_EQ(Released(watch, {"name", "account", "password", "other name",
                                       "other password", "old field key", "new field key"}),
                      "");
        }
    }
}

// Short names live inside the strings of the list's vector; while the vector grows, and when
// the list goes, no copy of one may be left in a buffer it frees.
TEST_F(SecretWipingTest, LoadingNamesLeavesNoNameInFreedMemory) {
    // Reserved at once: a vector that grows leaves its short texts in the blocks it frees, and
    // a later block of that size, handed out again and filled only in part, would carry them
    // into the watch as if the code under test had left them.
    std::vector<std::string> secrets;
    secrets.reserve(40);
    std::string bytes;
    for (int i = 0; i < 40; ++i) {
        secrets.push_back("short name " + std::to_string(100 + i));  // 14 bytes: inline
        bytes += Bytes(Pack(key_, {secrets.back(), "a", "p"}));
    }
    test::WriteBytes(store_.StorePath(), bytes);
    const test::FreedSecretWatch watch(secrets);
    {
        NameList names;
        store_.LoadNames(key_, names);
        EXPECT_EQ(names.names(), secrets);
    }
    EXPECT_EQ(watch.Released(), std::vector<std::size_t>{});
}

}  // namespace
}  // namespace orvane
