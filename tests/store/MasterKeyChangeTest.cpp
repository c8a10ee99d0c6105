// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/MasterKeyChange.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "StoreTestSupport.h"
#include "store/RecordFile.h"
#include "store/SignIn.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Journal = std::vector<std::string>;

const std::string kOldKey = test::ReferenceKeyText("old");
const std::string kNewKey = test::ReferenceKeyText("new");

struct Fields {
    std::string name;
    std::string account;
    std::string password;
};
const Fields kThree[] = {
    {"Mail", "me@example.org", "hunter2"},
    {"", "", ""},
    {"Bank", "12-345", std::string(kMaxFieldBytes, 'p')},
};

// A settings store in memory that writes into a journal shared with the file steps, so the
// order of settings writes and store replacements shows; writes fail from failFromWrite on.
class JournalSettings final : public SettingsStore {
public:
    explicit JournalSettings(Journal& journal) : journal_(journal) {}

    bool KeyExists() override { return keyExists; }
    void OpenKey(bool mayCreate) override { keyExists = keyExists || mayCreate; }
    bool ValueExists(const std::string& name) override { return values.count(name) > 0; }
    std::string ReadText(const std::string& name) override { return values.at(name); }
    void WriteText(const std::string& name, const std::string& text) override {
        ++writes;
        if (failFromWrite > 0 && writes >= failFromWrite) {
            throw SettingsError("write refused");
        }
        values[name] = text;
        journal_.push_back(text == test::ReferenceVerifier(kOldKey)   ? "old verifier"
                           : text == test::ReferenceVerifier(kNewKey) ? "new verifier"
                                                                      : "other");
    }

    bool keyExists = true;
    std::map<std::string, std::string> values{
        {kVerifierValueName, test::ReferenceVerifier(kOldKey)}};
    int writes = 0;
    int failFromWrite = 0;

private:
    Journal& journal_;
};

class MasterKeyChangeTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ / name; }
    std::string StoreBytes() const { return test::ReadBytes(store_.StorePath()); }

    void AddThree() {
        for (const auto& [name, account, password] : kThree) {
            store_.AppendAccount(kOldKey, name, account, password);
        }
    }

    // The three records as Botan seals them under keyText.
    static std::string ReferenceStore(const std::string& keyText) {
        std::string bytes;
        for (const auto& [name, account, password] : kThree) {
            for (const std::string& field : {name, account, password}) {
                const std::string text = test::FillRuleBase64(test::ReferenceSeal(keyText, field));
                std::string slot(kSlotSize, '\0');
                slot[0] = static_cast<char>(text.size());
                slot.replace(1, text.size(), text);
                bytes += slot;
            }
        }
        return bytes;
    }

    // Runs the change; "" or the failure's message, with " / " and the rollback failure's.
    std::string Change() {
        try {
            ChangeMasterKey(store_, settings_, kOldKey, kNewKey);
            return "";
        } catch (const VerifierNotWritten& failure) {
            return std::string(failure.what()) + " / " + failure.RollbackFailure();
        } catch (const Error& failure) {
            return failure.what();
        }
    }

    const test::TempFolder folder_;
    AccountStore store_{folder_.path()};
    Journal journal_;
    JournalSettings settings_{journal_};
    // Every store replacement and the change mark's coming and going go into the journal.
    const ScopedFileFault watch_{[this](FileStep step, const std::string& path) {
        const std::string file = fs::path(path).filename().string();
        if (step == FileStep::Rename) {
            journal_.push_back("replace with " + file);
        } else if (file == "hey.key" && step == FileStep::Create) {
            journal_.push_back("mark");
        } else if (file == "hey.key" && step == FileStep::Erase && fs::exists(path)) {
            journal_.push_back("unmark");
        }
        return 0;
    }};
};

TEST_F(MasterKeyChangeTest, TheNewVerifierIsWrittenOnlyOnceTheStoreHasMoved) {
    AddThree();
    ASSERT_EQ(StoreBytes(), ReferenceStore(kOldKey));

    EXPECT_EQ(Change(), "");

    EXPECT_EQ(journal_,
              (Journal{"old verifier", "mark", "replace with hey.sde", "new verifier", "unmark"}));
    EXPECT_FALSE(KeyChangeMarked(store_));
    EXPECT_EQ(StoreBytes(), ReferenceStore(kNewKey)) << "same order, same texts, new key";
    EXPECT_EQ(settings_.values[kVerifierValueName], test::ReferenceVerifier(kNewKey));
}

TEST_F(MasterKeyChangeTest, WithoutStoreOrSettingsKeyOnlyWhatExistsMoves) {
    settings_.keyExists = false;
    AddThree();
    EXPECT_TRUE(ChangeMasterKey(store_, settings_, kOldKey, kNewKey));
    EXPECT_EQ(journal_, Journal{"replace with hey.sde"});
    EXPECT_FALSE(settings_.keyExists) << "a missing key is not created";

    journal_.clear();
    fs::remove(store_.StorePath());
    settings_.keyExists = true;
    EXPECT_FALSE(ChangeMasterKey(store_, settings_, kOldKey, kNewKey));
    EXPECT_EQ(journal_, Journal{"new verifier"});
    EXPECT_FALSE(store_.StoreExists());
    EXPECT_FALSE(fs::exists(Path("hey.sde")));

    // No store and the verifier not writable: nothing else was touched.
    journal_.clear();
    settings_.failFromWrite = settings_.writes + 1;
    EXPECT_EQ(Change(), std::string(kSettingsWriteFailedMessage) + " / ");
    EXPECT_TRUE(journal_.empty());
    EXPECT_FALSE(store_.StoreExists());
}

// Every failure on the way leaves the old store and the old verifier, and no change mark: the
// first write fails before any file is touched, a failing re-seal before the replacement, a
// failing second write after it (the mark goes, then the store is put back).
TEST_F(MasterKeyChangeTest, AnyFailureLeavesTheOldStoreAndVerifier) {
    AddThree();
    const std::string before = StoreBytes();
    const std::string oldVerifier = test::ReferenceVerifier(kOldKey);

    settings_.failFromWrite = 1;
    EXPECT_EQ(Change(), std::string(kSettingsWriteFailedMessage) + " / ");
    EXPECT_TRUE(journal_.empty());
    EXPECT_FALSE(fs::exists(Path("hey.sde"))) << "no file was touched";

    settings_.failFromWrite = 0;
    journal_.clear();
    {
        const ScopedFileFault fail(
            [](FileStep step, const std::string&) { return step == FileStep::Rename ? EIO : 0; });
        EXPECT_EQ(Change(), "I/O error 5: The disk or device failed to read or write");
    }
    EXPECT_EQ(journal_, Journal{"old verifier"});
    EXPECT_FALSE(KeyChangeMarked(store_));

    journal_.clear();
    settings_.writes = 0;
    settings_.failFromWrite = 2;
    EXPECT_EQ(Change(), std::string(kSettingsWriteFailedMessage) + " / ");
    EXPECT_EQ(journal_, (Journal{"old verifier", "mark", "replace with hey.sde", "unmark",
                                 "replace with hey.sde"}));
    EXPECT_FALSE(KeyChangeMarked(store_));

    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(settings_.values[kVerifierValueName], oldVerifier);
}

// Should the store not go back either, the records stay whole under the new key text, and the
// failure says so.
TEST_F(MasterKeyChangeTest, AFailedRollbackIsReported) {
    AddThree();
    settings_.failFromWrite = 2;
    int renames = 0;
    const ScopedFileFault fail([&](FileStep step, const std::string&) {
        return step == FileStep::Rename && ++renames == 2 ? EIO : 0;
    });

    EXPECT_EQ(Change(), std::string(kSettingsWriteFailedMessage) +
                            " / I/O error 5: The disk or device failed to read or write");
    EXPECT_EQ(StoreBytes(), ReferenceStore(kNewKey));
    EXPECT_EQ(settings_.values[kVerifierValueName], test::ReferenceVerifier(kOldKey));
}

}  // namespace
}  // namespace orvane
