// SPDX-License-Identifier: GPL-3.0-or-later
// The store session's verbs for front ends that take the whole store at once: every account
// read (export), many added in one rewrite (import), and the check that changes nothing. The
// stores are written and read back by the oracle.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "StoreTestSupport.h"
#include "store/RecordFile.h"
#include "store/StoreSession.h"
#include "tests/support/Child.h"
#include "tests/support/KilledRun.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using test::ReferenceKeyText;
using test::ReferenceVerifier;
using Accounts = std::vector<ReferenceAccount>;

const Accounts kStart = {
    {"Mail", "me@example.org", "m41l"},
    {"bank", "12345", "s\xE9sam"},
    {"Mail", "other@example.org", "second"},
};

std::vector<AccountFields> Fields(const Accounts& accounts) {
    std::vector<AccountFields> fields;
    for (const ReferenceAccount& a : accounts) {
        fields.push_back({SecretText(a.name), SecretText(a.account), SecretText(a.password)});
    }
    return fields;
}

class Bulk : public ::testing::Test {
protected:
    Bulk() {
        ForgetSettings();
        StoreVerifier(ReferenceVerifier(ReferenceKeyText("master")));
        test::WriteBytes(StorePath(), Sealed(kStart));
        EXPECT_TRUE(
            session_.SignIn([] { return std::optional<SecretText>(SecretText("master")); }));
    }
    ~Bulk() override { ForgetSettings(); }

    static void ForgetSettings() {
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "tovik");
    }
    static void StoreVerifier(const std::string& value) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        settings.setValue("Butt", QString::fromStdString(value));
        settings.sync();
    }
    static std::string Sealed(const Accounts& accounts, const std::string& password = "master") {
        return test::ReferencePackStore(accounts, ReferenceKeyText(password));
    }
    std::string StorePath() const { return folder_ / "data.dat"; }
    Accounts Stored() const {
        return test::ReferenceUnpackStore(test::ReadBytes(StorePath()), ReferenceKeyText("master"));
    }
    std::optional<StoreReport> CheckWith(const std::string& password) const {
        return session_.Check([&] { return std::optional<SecretText>(SecretText(password)); });
    }

    test::TempFolder folder_;
    StoreSession session_{folder_.path(), &MakeQtSettingsStore};
};

TEST_F(Bulk, ReadAccountsVisitsEveryRecordWithItsPlaceInFileOrder) {
    Accounts read;
    std::vector<std::uint64_t> places;
    session_.ReadAccounts([&](std::uint64_t record, const AccountFields& fields) {
        places.push_back(record);
        read.push_back({fields.name.str(), fields.account.str(), fields.password.str()});
    });
    EXPECT_EQ(read, kStart);
    EXPECT_EQ(places, (std::vector<std::uint64_t>{0, 1, 2}));
}

TEST_F(Bulk, AddAllAppendsEveryAccountInOneRewrite) {
    const Accounts added = {{"forum", "", "f"}, {"Mail", "third", "3rd"}};
    EXPECT_EQ(session_.AddAll(Fields(added)), 3U);
    Accounts expected = kStart;
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(Stored(), expected);
    EXPECT_EQ(test::FileNames(folder_.path()), std::vector<std::string>{"data.dat"});

    // Into a folder without a store: the store is made.
    fs::remove(StorePath());
    EXPECT_EQ(session_.AddAll(Fields(added)), 0U);
    EXPECT_EQ(Stored(), added);
}

// Nothing is written unless every account fits and every step succeeds: the old store stays
// whole and no temporary file is left.
TEST_F(Bulk, AFailedAddAllLeavesTheOldStore) {
    const std::string before = test::ReadBytes(StorePath());
    const struct {
        const char* what;
        Accounts added;
        FileStep failing;
    } cases[] = {
        {"a field too long", {{"ok", "a", "p"}, {std::string(190, 'x'), "a", "p"}}, FileStep::Open},
        {"the disk full at a write", {{"ok", "a", "p"}}, FileStep::Write},
        {"the sync failing", {{"ok", "a", "p"}}, FileStep::Sync},
        {"the rename failing", {{"ok", "a", "p"}}, FileStep::Rename},
    };
    for (const auto& c : cases) {
        const bool fieldCase = c.added.size() == 2;
        {
            const ScopedFileFault fault([&](FileStep step, const std::string&) {
                return !fieldCase && step == c.failing ? ENOSPC : 0;
            });
            EXPECT_NE(test::MessageOf([&] { session_.AddAll(Fields(c.added)); }), "no error")
                << c.what;
        }
        EXPECT_EQ(test::ReadBytes(StorePath()), before) << c.what;
        EXPECT_EQ(test::FileNames(folder_.path()), std::vector<std::string>{"data.dat"}) << c.what;
    }
}

// A store cut short by a partial record is not rewritten: the accounts after it would hide
// behind the damage.
TEST_F(Bulk, AddAllRefusesAStoreWithAPartialRecord) {
    const std::string before = test::ReadBytes(StorePath()) + std::string(100, 'A');
    test::WriteBytes(StorePath(), before);
    EXPECT_EQ(test::MessageOf([&] {
                  session_.AddAll(Fields({{"ok", "a", "p"}}));
              }),
              "Read beyond end of file");
    EXPECT_EQ(test::ReadBytes(StorePath()), before);
}

TEST_F(Bulk, CheckTellsHowTheVerifierStandsAndWritesNothing) {
    const std::string keyText = ReferenceKeyText("master");
    const struct {
        const char* what;
        std::optional<std::string> stored;      // nothing: no settings at all
        std::optional<VerifierState> expected;  // nothing: refused as a wrong password
    } cases[] = {
        {"the verifier of the password", ReferenceVerifier(keyText), VerifierState::Matches},
        {"the key text itself (an older form)", keyText, VerifierState::HoldsKeyText},
        {"another password's verifier", ReferenceVerifier(ReferenceKeyText("other")), std::nullopt},
        {"an empty value", std::string(), std::nullopt},
        {"nothing registered", std::nullopt, VerifierState::Missing},
    };
    const std::string store = test::ReadBytes(StorePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        if (c.stored) {
            StoreVerifier(*c.stored);
        }
        const std::string settingsFile = test::SettingsFilePath();
        const std::optional<std::string> settings = test::TryReadBytes(settingsFile);
        if (c.expected) {
            const std::optional<StoreReport> report = CheckWith("master");
            ASSERT_TRUE(report);
            EXPECT_EQ(report->verifier, *c.expected);
            EXPECT_EQ(report->records, kStart.size());
        } else {
            EXPECT_THROW(CheckWith("master"), WrongPassword);
        }
        EXPECT_EQ(test::TryReadBytes(settingsFile), settings);
        EXPECT_EQ(test::ReadBytes(StorePath()), store);
    }
    EXPECT_FALSE(session_.Check([] { return std::optional<SecretText>(); }))
        << "a cancelled check reports nothing";
}

// A pipe, a folder or a device in the store's place is refused: a pipe would be waited on, a
// device read for ever, and a folder would read as an empty store, all well. Each attempt runs
// in a child with a time limit, so a wait shows as a failure, not a hang.
TEST_F(Bulk, CheckRefusesAStoreThatIsNotARegularFile) {
    const std::string store = StorePath();
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0); }},
        {"a folder", [&] { ASSERT_TRUE(fs::create_directory(store)); }},
        {"a link to a device", [&] { fs::create_symlink("/dev/zero", store); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        fs::remove_all(store);
        make();
        const std::string answer = test::InChild(
            [&] { return test::MessageOf<NotRegularFile>([&] { CheckWith("master"); }); }, 10);
        EXPECT_EQ(answer, StorePath() + " is not a regular file");
    }
}

// Leftovers of killed runs are listed apart from an unfinished change of master password, and
// left where they are: the check removes nothing. Only what a run recorded as it made it counts:
// the user's own files of such names, and copies of pro.conf, are no leftovers.
TEST_F(Bulk, CheckFindsSameNamedRecordsLeftoversAndAnUnfinishedChange) {
    test::LeaveAsKilledRun(folder_.path(), {"hey.dat", ".orvane-a1b2c3", "hey.sde"});
    test::WriteBytes(folder_ / ".orvane-Mine00", "the user's own");
    const std::string settings = test::SettingsFilePath();
    test::WriteBytes(settings + ".Xy12Zw", "");
    const auto names = [&](const std::vector<std::string>& files) {
        std::vector<std::string> paths;
        for (const std::string& file : files) {
            paths.push_back(file.front() == '/' ? file : folder_ / file);
        }
        return paths;
    };
    const std::optional<StoreReport> report = CheckWith("master");
    ASSERT_TRUE(report);
    ASSERT_EQ(report->sameNamed.size(), 1U);
    EXPECT_EQ(report->sameNamed[0].name.str(), "Mail");
    EXPECT_EQ(report->sameNamed[0].records, (std::vector<std::uint64_t>{0, 2}));
    EXPECT_EQ(report->leftovers, names({".orvane-a1b2c3", "hey.dat", "hey.sde"}));
    EXPECT_TRUE(report->strayFiles.empty());
    EXPECT_TRUE(report->notText.empty());
    EXPECT_FALSE(report->Unreadable());
    EXPECT_TRUE(report->AllWell()) << "leftovers are no damage";

    // With a change mark, "hey.sde" is the change's re-sealed store, no leftover.
    test::WriteBytes(folder_ / "hey.key", "");
    const std::optional<StoreReport> marked = CheckWith("master");
    ASSERT_TRUE(marked);
    EXPECT_EQ(marked->strayFiles, (std::vector<std::string>{"hey.key", "hey.sde"}));
    EXPECT_EQ(marked->leftovers, names({".orvane-a1b2c3", "hey.dat"}));
    EXPECT_FALSE(marked->AllWell());
    EXPECT_EQ(test::FileNames(folder_.path()),
              (std::vector<std::string>{".orvane-Mine00", ".orvane-a1b2c3", ".orvane.lock",
                                        "data.dat", "hey.dat", "hey.key", "hey.sde"}));
    EXPECT_TRUE(fs::exists(settings + ".Xy12Zw"));

    // Under another password every field is bytes no text holds (the fields are long enough
    // for that to show in each).
    test::WriteBytes(
        StorePath(),
        Sealed({{std::string(80, 'n'), std::string(80, 'a'), std::string(80, 'p')}}, "other"));
    const std::optional<StoreReport> other = CheckWith("master");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->notText.size(), 3U);
}

}  // namespace
}  // namespace orvane
