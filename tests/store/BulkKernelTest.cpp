// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that touch many fields go through one kernel: one key setup per key whatever the
// number of records, and the bytes of the oracle (Botan's Twofish/CFB(8)) whether the fields
// run in one thread or are split over several.
#include <gtest/gtest.h>

#include <QSettings>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "StoreTestSupport.h"
#include "store/AccountStore.h"
#include "store/Sealing.h"
#include "store/StoreCheck.h"
#include "store/StoreSession.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using test::ReferenceKeyText;
using Accounts = std::vector<ReferenceAccount>;

// Field lengths the slots allow, the empty and the longest among them, met in turn.
constexpr std::size_t kLengths[] = {0, 189, 1, 15, 16, 17, 63, 100, 188, 5};

std::string Text(std::size_t length, std::size_t seed) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(static_cast<char>(' ' + (seed * 31 + i * 7) % 95));
    }
    return text;
}

// count accounts of every length; names repeat (of the same length and letter) so that the
// check has same-named records to find.
Accounts MakeAccounts(std::size_t count, std::size_t seed) {
    Accounts accounts;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t n = kLengths[i % std::size(kLengths)];
        accounts.push_back({std::string(n, static_cast<char>('a' + (i + seed) % 3)),
                            Text(kLengths[(i + 3) % std::size(kLengths)], i + seed),
                            Text(kLengths[(i + 7) % std::size(kLengths)], 2 * i + seed)});
    }
    return accounts;
}

Accounts Read(const StoreSession& session, AccountParts parts) {
    Accounts read;
    session.ReadAccounts(
        [&](std::uint64_t, const AccountFields& fields) {
            read.push_back({fields.name.str(), fields.account.str(), fields.password.str()});
        },
        parts);
    return read;
}

// Key setups made while work runs.
template <typename Work>
std::uint64_t KeySetupsOf(Work&& work) {
    const std::uint64_t before = FieldKeySetups();
    work();
    return FieldKeySetups() - before;
}

// Records and threads: no record, one, fewer than the lanes run side by side, many, and one more
// than a bulk call takes at a time; the fields in the calling thread alone, or split over three
// threads.
class BulkKernel : public ::testing::TestWithParam<std::tuple<std::size_t, unsigned>> {
protected:
    BulkKernel() : threads_(std::get<1>(GetParam())) {
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "tovik");
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        settings.setValue("Butt",
                          QString::fromStdString(test::ReferenceVerifier(ReferenceKeyText("m"))));
        settings.sync();
        test::WriteBytes(StorePath(), test::ReferencePackStore(accounts_, ReferenceKeyText("m")));
        EXPECT_TRUE(session_.SignIn([] { return std::optional<SecretText>(SecretText("m")); }));
    }
    std::string StorePath() const { return folder_ / "data.dat"; }

    const Accounts accounts_ = MakeAccounts(std::get<0>(GetParam()), 0);
    const ScopedBulkThreads threads_;
    test::TempFolder folder_;
    StoreSession session_{folder_.path(), &MakeQtSettingsStore};
};

TEST_P(BulkKernel, ReadingVerbsKeyOnceAndReadWhatTheOracleWrote) {
    NameList names;
    EXPECT_EQ(KeySetupsOf([&] { session_.ReadNames(names); }), 1U) << "list";
    std::vector<std::string> expectedNames;
    for (const ReferenceAccount& a : accounts_) {
        expectedNames.push_back(a.name);
    }
    EXPECT_EQ(names.names(), expectedNames);

    Accounts all;
    EXPECT_EQ(KeySetupsOf([&] { all = Read(session_, AccountParts::All); }), 1U) << "export";
    EXPECT_EQ(all, accounts_);

    Accounts found;
    EXPECT_EQ(KeySetupsOf([&] { found = Read(session_, AccountParts::NameAndAccount); }), 1U)
        << "search";
    Accounts withoutPasswords = accounts_;
    for (ReferenceAccount& a : withoutPasswords) {
        a.password.clear();
    }
    EXPECT_EQ(found, withoutPasswords) << "a search never unseals a password";
}

TEST_P(BulkKernel, CheckKeysOnceAndFindsEverySameNamedGroup) {
    std::optional<StoreReport> report;
    EXPECT_EQ(KeySetupsOf([&] {
                  report = CheckStore(AccountStore(folder_.path()), ReferenceKeyText("m"));
              }),
              1U);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->records, accounts_.size());
    EXPECT_TRUE(report->notBase64.empty());
    EXPECT_TRUE(report->notText.empty());
    std::map<std::string, std::vector<std::uint64_t>> byName;
    std::vector<std::string> firstSeen;
    for (std::uint64_t i = 0; i < accounts_.size(); ++i) {
        if (byName[accounts_[i].name].empty()) {
            firstSeen.push_back(accounts_[i].name);
        }
        byName[accounts_[i].name].push_back(i);
    }
    std::vector<std::pair<std::string, std::vector<std::uint64_t>>> expected;
    for (const std::string& name : firstSeen) {
        if (byName[name].size() > 1) {
            expected.emplace_back(name, byName[name]);
        }
    }
    std::vector<std::pair<std::string, std::vector<std::uint64_t>>> groups;
    for (const SameNamed& group : report->sameNamed) {
        groups.emplace_back(group.name.str(), group.records);
    }
    EXPECT_EQ(groups, expected);
}

// An import seals under the key in force, a change of master password re-seals under the new
// one: one key setup per key, and the oracle reads every field back.
TEST_P(BulkKernel, WritingVerbsKeyOncePerKeyAndWriteWhatTheOracleReads) {
    const Accounts added = MakeAccounts(std::get<0>(GetParam()), 1);
    std::vector<AccountFields> fields;
    for (const ReferenceAccount& a : added) {
        fields.push_back({SecretText(a.name), SecretText(a.account), SecretText(a.password)});
    }
    EXPECT_EQ(KeySetupsOf([&] { session_.AddAll(fields); }), 1U) << "import";
    Accounts expected = accounts_;
    expected.insert(expected.end(), added.begin(), added.end());
    EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(StorePath()), ReferenceKeyText("m")),
              expected);

    AccountStore store(folder_.path());
    std::optional<std::string> digest;
    EXPECT_EQ(KeySetupsOf([&] {
                  digest =
                      store.ResealInto(ReferenceKeyText("m"), ReferenceKeyText("new"), "hey.sde");
              }),
              2U)
        << "passwd";
    const std::string resealed = test::ReadBytes(store.PathOf("hey.sde"));
    EXPECT_EQ(test::ReferenceUnpackStore(resealed, ReferenceKeyText("new")), expected);
    EXPECT_EQ(digest, test::Sha256(resealed));
}

INSTANTIATE_TEST_SUITE_P(RecordsAndThreads, BulkKernel,
                         ::testing::Combine(::testing::Values(0u, 1u, 7u, 1000u, kBulkRecords + 1),
                                            ::testing::Values(1u, 3u)));

}  // namespace
}  // namespace orvane
