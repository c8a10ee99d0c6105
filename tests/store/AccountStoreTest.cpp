// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/AccountStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "StoreTestSupport.h"
#include "crypto/Error.h"
#include "store/RecordFile.h"
#include "store/StoreSession.h"
#include "tests/support/Child.h"
#include "tests/support/Settings.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

using test::MessageOf;

// GoogleTest builds a new fixture object for each test, so no test sees the store, session or
// files of another. The helpers are const where they change only the disk and not the fixture.
class AccountStoreTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ / name; }
    std::string StoreBytes() const { return test::ReadBytes(store_.StorePath()); }
    // Goes around AccountStore, so a test can plant contents that an append would not produce,
    // such as half a record or an undecodable slot.
    void SetStoreBytes(const std::string& bytes) const {
        test::WriteBytes(store_.StorePath(), bytes);
    }

    // The default account and password serve the tests that look only at names; all records are
    // sealed under key_, the key text of "master".
    void Add(const std::string& name, const std::string& account = "user",
             const std::string& password = "pw") {
        store_.AppendAccount(key_, name, account, password);
    }

    Names LoadNames(const std::string& keyText) const {
        // A fresh list for each call, so names from an earlier load cannot slip into the
        // comparison.
        NameList names;
        store_.LoadNames(keyText, names);
        return names.names();
    }
    Names LoadNames() const { return LoadNames(key_); }

    // The names loaded before a failure, and the failure's message.
    std::pair<Names, std::string> LoadNamesUntilFailure() const {
        // The list lives outside the lambda, so the names added before an exception are still
        // there once MessageOf has caught it. A load that succeeds gives the message "no error".
        NameList names;
        const std::string message = MessageOf([&] { store_.LoadNames(key_, names); });
        return {names.names(), message};
    }

    // The change of master password's rewrite: re-sealed through "hey.sde", then in place.
    void Reseal(const std::string& fromKey, const std::string& toKey) {
        // With no store there is nothing to re-seal: the answer is false and no temporary file
        // exists, so ReplaceStore must not be called.
        if (store_.ResealInto(fromKey, toKey, "hey.sde")) {
            store_.ReplaceStore("hey.sde");
        }
    }

    static AccountPlace Place(const std::uint64_t record, const std::string& name) {
        return AccountPlace{record, SecretText(name)};
    }

    // Counts records from 0: with records of 768 bytes, index 1 gives bytes 768 to 1535. An index
    // past the end of the bytes throws std::out_of_range, and a cut-off last record comes back
    // short.
    static std::string Record(const std::string& bytes, std::size_t index) {
        return bytes.substr(index * kRecordSize, kRecordSize);
    }

    // Must stay ahead of store_ and session_: members are initialized in the order they are
    // declared, and both take their path from this folder. Destruction runs the other way, so the
    // folder outlives them.
    const test::TempFolder folder_;
    AccountStore store_{folder_.path()};
    const std::string key_ = test::ReferenceKeyText("master");
    // Answers yes to whatever question Restore puts, so the outcome depends on the files alone.
    static bool GoOn(const StoreSession::RestoreQuestion&) { return true; }
    // Backup, which needs no key text.
    StoreSession session_{folder_.path(), [] { return std::unique_ptr<SettingsStore>(); }};
    // Restore judges the backup under the key text of a sign-in: a session signed in with the
    // password the records are sealed under, its verifier held in memory.
    StoreSession::RestoreResult Restore(const std::string& path) {
        // A session of its own on the same folder, because session_ is given no settings and so
        // has no verifier to sign in against.
        StoreSession session(folder_.path(), [] {
            return std::make_unique<test::VerifierInMemory>(
                test::ReferenceVerifier(test::ReferenceKeyText("master")));
        });
        // EXPECT and not ASSERT: a failing ASSERT does a plain return, which does not compile in a
        // function that returns a value.
        EXPECT_TRUE(session.SignIn([] { return std::optional(SecretText("master")); }));
        return session.Restore(path, GoOn);
    }
};

TEST_F(AccountStoreTest, NoStoreReadsAsEmptyAndFirstAppendCreatesOneRecord) {
    EXPECT_EQ(LoadNames(), Names{});
    EXPECT_FALSE(store_.FindAccount(key_, "Mail").has_value());
    // Comes after a load and a search on purpose: neither may create the file as a side effect.
    EXPECT_FALSE(store_.StoreExists());

    Add("Mail");
    // The word struct is needed, since the function stat hides the type of the same name.
    struct stat info {};
    ASSERT_EQ(::stat(store_.StorePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_size, static_cast<off_t>(kRecordSize));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(LoadNames(), Names{"Mail"});
}

// A file of zero bytes is a store of zero records, not a damaged one. Searching for the empty name
// must find nothing here, although an empty name is a valid one once it has been stored.
TEST_F(AccountStoreTest, EmptyStoreHasNoNames) {
    SetStoreBytes("");
    EXPECT_EQ(LoadNames(), Names{});
    EXPECT_FALSE(store_.FindAccount(key_, "").has_value());
}

TEST_F(AccountStoreTest, NamesKeepFileOrderAndExactBytes) {
    // The set covers equal names, names differing only in case or a trailing blank, the empty
    // name, the longest one allowed, and one with a zero byte. That last one gives its length of
    // 3, as the constructor would otherwise stop at the zero.
    const Names names = {"Mail",
                         "mail",
                         "Mail ",
                         "",
                         "Mail",
                         std::string(kMaxFieldBytes, 'L'),
                         std::string("z\0\xff", 3)};
    // The index in account and password tells which record answered a search. "Mail" stands at 0
    // and 4, so "acct4" below proves that the later one was taken; "Mail " is 2 and the empty name
    // is 3.
    for (std::size_t i = 0; i < names.size(); ++i) {
        Add(names[i], "acct" + std::to_string(i), "pw" + std::to_string(i));
    }
    EXPECT_EQ(LoadNames(), names);

    // The later of two equal names wins; case and trailing blanks make other names.
    const auto mail = store_.FindAccount(key_, "Mail");
    ASSERT_TRUE(mail.has_value());
    EXPECT_EQ(mail->name.str(), "Mail");
    EXPECT_EQ(mail->account.str(), "acct4");
    EXPECT_EQ(mail->password.str(), "pw4");
    EXPECT_EQ(store_.FindAccount(key_, "Mail ")->password.str(), "pw2");
    EXPECT_EQ(store_.FindAccount(key_, "")->account.str(), "acct3");
    EXPECT_FALSE(store_.FindAccount(key_, "MAIL").has_value());
}

// CFB keeps the length of the text and carries no check value, so unsealing with a wrong key
// yields 4 and 12 other bytes and no error. Callers cannot take a load without failure as proof
// that the key was right.
TEST_F(AccountStoreTest, NamesUnderAWrongKeyAreOtherBytesWithoutFailure) {
    Add("Mail");
    Add("Bank account");
    const Names names = LoadNames(test::ReferenceKeyText("other"));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].size(), 4u);
    EXPECT_NE(names[0], "Mail");
    EXPECT_EQ(names[1].size(), 12u);
    EXPECT_FALSE(store_.FindAccount(test::ReferenceKeyText("other"), "Mail").has_value());
}

TEST_F(AccountStoreTest, PartialLastRecordFailsAfterWholeOnesUntilAnAppendMakesItWhole) {
    Add("One");
    Add("Two");
    // Two whole records and 100 stray bytes: 1536 + 100 = 1636.
    SetStoreBytes(StoreBytes() + std::string(100, 'x'));
    EXPECT_EQ(LoadNamesUntilFailure(),
              std::make_pair(Names{"One", "Two"}, std::string(kReadBeyondEndMessage)));
    // Even a name in the very first record is not returned. Since the later of two equal names
    // wins, the search has to read to the end, and there it meets the partial record.
    EXPECT_EQ(MessageOf([&] { store_.FindAccount(key_, "One"); }), kReadBeyondEndMessage);

    Add("Three");
    // The append goes to the last whole-record boundary, offset 1536, and covers the 100 stray
    // bytes, giving 2304 bytes and not 1636 + 768.
    EXPECT_EQ(StoreBytes().size(), 3 * kRecordSize);
    EXPECT_EQ(LoadNames(), (Names{"One", "Two", "Three"}));
}

// Names are unsealed several records at a time. Every count around those batches reads back in
// file order, names of every length side by side; a slot that does not decode leaves exactly
// the names before it, wherever it falls in a batch.
TEST_F(AccountStoreTest, NamesReadBackAcrossBatchesAndStopAtAnUndecodableSlot) {
    struct Case {
        std::size_t records;
        std::optional<std::size_t> undecodable;
    };
    // The counts 63, 64 and 65 lie just below, on and just above a multiple of 64. Since 130 is 2
    // * 64 + 2, the bad slots fall first, second, at the start of the second group of 64, inside
    // it, and on the very last record.
    const Case cases[] = {{1, {}},  {63, {}}, {64, {}},  {65, {}},   {200, {}},
                          {130, 0}, {130, 1}, {130, 64}, {130, 100}, {130, 129}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, undecodable "
                                        << (c.undecodable ? std::to_string(*c.undecodable) : "-"));
        std::vector<test::ReferenceAccount> accounts;
        Names expected;
        for (std::size_t i = 0; i < c.records; ++i) {
            // The number makes each name unique, and the run of "n" varies from 0 to 59 letters so
            // that neighbours differ in length: record 0 is "0", record 9 has 63 % 60 = 3 and is
            // "9nnn".
            const std::string name = std::to_string(i) + std::string(i * 7 % 60, 'n');
            accounts.push_back({name, "a", "p"});
            expected.push_back(name);
        }
        std::string bytes = test::ReferencePackStore(accounts, key_);
        if (c.undecodable) {
            // The name is the first slot of a record, so the record's offset is also that of its
            // name's length byte.
            char* const slot = bytes.data() + *c.undecodable * kRecordSize;
            // Base64 text comes in groups of four and 255 is 63 * 4 + 3, so the length alone makes
            // the slot undecodable; the letters that follow are valid ones.
            slot[0] = static_cast<char>(255);
            std::memset(slot + 1, 'A', 255);
            // Only the names ahead of the bad record may be delivered: none for index 0, 129 for
            // index 129, even if others in its batch could have been unsealed.
            expected.resize(*c.undecodable);
            SetStoreBytes(bytes);
            EXPECT_EQ(LoadNamesUntilFailure(),
                      std::make_pair(expected, std::string("Base64: Incorrect string format")));
        } else {
            SetStoreBytes(bytes);
            EXPECT_EQ(LoadNames(), expected);
        }
    }
}

// A Name slot of 255 characters cannot be decoded: loading, searching and filtering stop there.
TEST_F(AccountStoreTest, UndecodableNameSlotStopsAtItsRecord) {
    Add("First");
    // Built by hand and written with AppendRecord, which takes the slots as they are, whereas
    // AppendAccount seals its fields first. The braces zero the other two slots.
    AccountRecord bad{};
    bad.name.bytes[0] = 255;
    std::memset(bad.name.bytes + 1, 'A', 255);
    store_.AppendRecord(bad);
    Add("Third");
    const std::string before = StoreBytes();

    EXPECT_EQ(LoadNamesUntilFailure(),
              std::make_pair(Names{"First"}, std::string("Base64: Incorrect string format")));
    // "Third" is stored intact, but it lies behind the bad record, and the search gives up there
    // instead of skipping it.
    EXPECT_EQ(MessageOf([&] { store_.FindAccount(key_, "Third"); }),
              "Base64: Incorrect string format");
    // Record 0 has already been written to hey.dat when the name of record 1 fails to decode. The
    // exception comes before any ReplaceStore, so the store keeps all three records and the
    // partial copy stays behind.
    EXPECT_EQ(MessageOf([&] {
                  store_.CopyRecordsExcept(key_, Place(1, "x"), "hey.dat", CopyOrder::StoreFirst);
              }),
              "Base64: Incorrect string format");
    EXPECT_EQ(test::ReadBytes(Path("hey.dat")), Record(before, 0));
    EXPECT_EQ(StoreBytes(), before);

    // Copies that do not unpack carry the record along unchanged.
    session_.Backup(Path("backup.bak"));
    EXPECT_EQ(test::ReadBytes(Path("backup.bak")), before);
}

TEST_F(AccountStoreTest, FieldTooLongIsRefusedBeforeAnythingIsWritten) {
    const std::string tooLong(kMaxFieldBytes + 1, 'x');
    // Each round makes just one field a byte too long. The store must not exist even when that is
    // the last one, so all three lengths have to be checked before the file is created.
    for (int position = 0; position < 3; ++position) {
        SCOPED_TRACE(position);
        EXPECT_EQ(MessageOf([&] {
                      store_.AppendAccount(key_, position == 0 ? tooLong : "n",
                                           position == 1 ? tooLong : "a",
                                           position == 2 ? tooLong : "p");
                  }),
                  kFieldTooLongMessage);
        EXPECT_FALSE(store_.StoreExists());
    }
    // The limit itself is allowed, in all three slots of one record at once.
    const std::string longest(kMaxFieldBytes, 'y');
    Add(longest, longest, longest);
    EXPECT_EQ(store_.FindAccount(key_, longest)->password.str(), longest);
}

// Delete and Edit: every record but the one at the place, in its old order, byte for byte,
// however many carry its name; a place whose record is gone or renamed copies every record and
// says so. No temporary file left; both opening orders.
TEST_F(AccountStoreTest, FilteredRewriteLeavesOutTheOneRecordAtItsPlace) {
    struct Case {
        std::uint64_t record;
        const char* name;
        bool found;
        std::vector<std::size_t> kept;
    };
    // Place 2 drops the second "Mail" and keeps the first. Places 1 and 3 hold "Bank" and "mail",
    // so the name does not match, and 5 is one past the last record; these three copy everything
    // and answer false.
    const Case cases[] = {
        {0, "Mail", true, {1, 2, 3, 4}},     {2, "Mail", true, {0, 1, 3, 4}},
        {4, "Mail ", true, {0, 1, 2, 3}},    {1, "Mail", false, {0, 1, 2, 3, 4}},
        {3, "Mail", false, {0, 1, 2, 3, 4}}, {5, "Mail", false, {0, 1, 2, 3, 4}},
    };
    for (const CopyOrder order : {CopyOrder::StoreFirst, CopyOrder::TemporaryFirst}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.record) + " " + c.name);
            // The previous case has rewritten the store, so each one starts again from the same
            // five records.
            fs::remove(store_.StorePath());
            for (const char* name : {"Mail", "Bank", "Mail", "mail", "Mail "}) {
                Add(name);
            }
            const std::string before = StoreBytes();
            EXPECT_EQ(store_.CopyRecordsExcept(key_, Place(c.record, c.name), "hey.dat", order),
                      c.found);
            // Also runs when nothing was found: the temporary file is then a full copy, and
            // putting it in place changes no byte.
            store_.ReplaceStore("hey.dat");
            std::string expected;
            for (const std::size_t index : c.kept) {
                expected += Record(before, index);
            }
            EXPECT_EQ(StoreBytes(), expected);
            EXPECT_FALSE(fs::exists(Path("hey.dat")));
        }
    }
}

// The opening order shows in what is left behind. StoreFirst fails before hey.dat is created,
// while TemporaryFirst has already made it and leaves it empty. StoreFirst has to be tried first
// here, or the leftover of the other would spoil its check.
TEST_F(AccountStoreTest, FilteredCopyWithoutStoreFailsAfterItsFirstStep) {
    EXPECT_EQ(MessageOf([&] {
                  store_.CopyRecordsExcept(key_, Place(0, "x"), "hey.dat", CopyOrder::StoreFirst);
              }),
              kFileNotFoundMessage);
    EXPECT_FALSE(fs::exists(Path("hey.dat")));
    EXPECT_EQ(MessageOf([&] {
                  store_.CopyRecordsExcept(key_, Place(0, "x"), "hey.dat",
                                           CopyOrder::TemporaryFirst);
              }),
              kFileNotFoundMessage);
    EXPECT_EQ(fs::file_size(Path("hey.dat")), 0u);
}

TEST_F(AccountStoreTest, ResealingKeepsOrderAndFieldsUnderTheNewKey) {
    const std::string newKey = test::ReferenceKeyText("new master");
    Reseal(key_, newKey);  // no store: nothing, and no temporary file
    EXPECT_FALSE(store_.StoreExists());
    EXPECT_FALSE(fs::exists(Path("hey.sde")));

    // An existing but empty store does take the whole path through the temporary file, and must
    // come out empty, not missing.
    SetStoreBytes("");
    Reseal(key_, newKey);
    EXPECT_EQ(StoreBytes(), "");

    // Between them the three records take an ordinary, an empty and a longest field through
    // unsealing and sealing again.
    Add("Mail", "me@example.org", "hunter2");
    Add("", "", "");
    Add("Bank", std::string(kMaxFieldBytes, 'a'), "1234");
    Reseal(key_, newKey);
    EXPECT_EQ(StoreBytes().size(), 3 * kRecordSize);
    EXPECT_EQ(LoadNames(newKey), (Names{"Mail", "", "Bank"}));
    const auto bank = store_.FindAccount(newKey, "Bank");
    ASSERT_TRUE(bank.has_value());
    EXPECT_EQ(bank->account.str(), std::string(kMaxFieldBytes, 'a'));
    EXPECT_EQ(bank->password.str(), "1234");
    EXPECT_EQ(store_.FindAccount(newKey, "Mail")->password.str(), "hunter2");
    EXPECT_FALSE(fs::exists(Path("hey.sde")));

    // The same key again writes the same slots.
    const std::string same = StoreBytes();
    // Sealing uses no random start value: the cipher register begins at a value derived from the
    // key, so the same key and text give the same bytes.
    Reseal(newKey, newKey);
    EXPECT_EQ(StoreBytes(), same);
}

TEST_F(AccountStoreTest, ResealingThatFailsLeavesTheStoreWhole) {
    for (const char* name : {"One", "Two", "Three"}) {
        Add(name);
    }
    const std::string before = StoreBytes();
    int writes = 0;
    // The conditions are tested from left to right, so only writes to hey.sde are counted. The
    // first passes and the second fails with EIO, which is the 5 in the message, leaving an
    // incomplete temporary file that must not reach the store.
    const ScopedFileFault fault([&](FileStep step, const std::string& path) {
        return step == FileStep::Write && path == Path("hey.sde") && ++writes == 2 ? EIO : 0;
    });
    EXPECT_EQ(MessageOf([&] { Reseal(key_, test::ReferenceKeyText("new")); }),
              "I/O error 5: The disk or device failed to read or write");
    EXPECT_EQ(StoreBytes(), before);
    EXPECT_EQ(LoadNames(), (Names{"One", "Two", "Three"}));
}

TEST_F(AccountStoreTest, BackupAndRestoreCopyWholeRecords) {
    session_.Backup(Path("backup.bak"));  // no store: nothing is created
    EXPECT_FALSE(fs::exists(Path("backup.bak")));

    Add("Old");
    const std::string old = StoreBytes();
    test::WriteBytes(Path("backup.bak"), "something longer than any record file would be");
    session_.Backup(Path("backup.bak"));
    EXPECT_EQ(test::ReadBytes(Path("backup.bak")), old);

    // Added after the backup, so the restored store can equal the old bytes only if this record is
    // gone again.
    Add("New");
    Restore(Path("backup.bak"));
    EXPECT_EQ(StoreBytes(), old);
    EXPECT_FALSE(fs::exists(Path("hey.bak")));

    Restore(Path("missing.bak"));  // nothing to restore: the store stays
    EXPECT_EQ(StoreBytes(), old);
}

// A store others may read (made by hand, copied with a wide umask) is the owner's alone after
// its next write of any kind, the append included; under any umask, no write makes it wider.
TEST_F(AccountStoreTest, EveryWriteLeavesTheStorePrivate) {
    using test::ReferenceAccount;
    const std::vector<ReferenceAccount> start = {{"one", "u1", "p1"}, {"two", "u2", "p2"}};
    const std::string startBytes =
        test::ReferencePackStore(start, test::ReferenceKeyText("master"));
    test::WriteBytes(Path("backup.bak"), startBytes);
    // Each entry pairs a kind of write with the accounts it must leave, so the loop checks
    // contents as well as mode: a store made private by losing records would fail.
    const struct {
        const char* what;
        std::function<void()> write;
        std::vector<ReferenceAccount> after;  // the store's accounts after the write
    } writes[] = {
        {"append", [&] { Add("three", "u3", "p3"); }, With(start, {"three", "u3", "p3"})},
        {"filtered rewrite",
         [&] {
             // An ASSERT that fails inside this lambda returns from the lambda only, not from the
             // test; the checks after the call still run.
             ASSERT_TRUE(
                 store_.CopyRecordsExcept(key_, Place(0, "one"), "hey.dat", CopyOrder::StoreFirst));
             store_.ReplaceStore("hey.dat");
         },
         Without(start, 0)},
        {"reseal", [&] { Reseal(key_, key_); }, start},
        {"copy over the store",
         [&] { store_.CopyAllRecords(Path("backup.bak"), store_.StorePath()); }, start},
    };
    // A umask of 0 takes no bits away, so a file created with wide permissions would show up as
    // such; under 022 part of that would be masked.
    for (const mode_t umask : {mode_t{022}, mode_t{0}}) {
        // The umask belongs to the whole process, so the old one is kept and set again after the
        // round. The loop variable hides the function's name, hence the leading colons.
        const mode_t saved = ::umask(umask);
        for (const mode_t wide : {mode_t{0644}, mode_t{0666}, mode_t{0640}, mode_t{0604}}) {
            for (const auto& w : writes) {
                char modes[32];
                std::snprintf(modes, sizeof modes, " over mode %03o, umask %03o", wide, umask);
                SCOPED_TRACE(w.what + std::string(modes));
                SetStoreBytes(startBytes);
                // chmod sets exactly the mode given, whatever the umask, which creating the file
                // with that mode would not.
                ASSERT_EQ(::chmod(store_.StorePath().c_str(), wide), 0);
                w.write();
                struct stat info {};
                ASSERT_EQ(::stat(store_.StorePath().c_str(), &info), 0);
                // The mask 07777 takes in the set-user, set-group and sticky bits too, so none of
                // those may be set either.
                EXPECT_EQ(info.st_mode & 07777, 0600U);
                EXPECT_EQ(
                    test::ReferenceUnpackStore(StoreBytes(), test::ReferenceKeyText("master")),
                    w.after);
            }
        }
        ::umask(saved);
    }
}

TEST_F(AccountStoreTest, RestoreFromPartialSourceLeavesTheOldStore) {
    Add("Old");
    const std::string old = StoreBytes();
    // Not whole records: refused before anything is copied.
    test::WriteBytes(Path("broken.bak"), old + old + std::string(10, 'x'));
    EXPECT_EQ(MessageOf([&] { Restore(Path("broken.bak")); }),
              Path("broken.bak") +
                  " is not a backup of the account store: it is not made of whole records of 768 "
                  "bytes");
    EXPECT_EQ(StoreBytes(), old);
    // Whole records, but the copy fails halfway.
    test::WriteBytes(Path("broken.bak"), old + old);
    {
        int writes = 0;
        // Counts writes to any file and lets the first one through. The fault lasts only to the
        // end of the inner block, so the checks of the store and the folder run without it.
        const ScopedFileFault fault([&](FileStep step, const std::string&) {
            return step == FileStep::Write && ++writes == 2 ? ENOSPC : 0;
        });
        EXPECT_EQ(MessageOf([&] { Restore(Path("broken.bak")); }), kDiskFullMessage);
    }
    EXPECT_EQ(StoreBytes(), old);
    // What was copied so far goes with the failure: the store and the source are all there is.
    EXPECT_EQ(test::FileNames(folder_.path()),
              (std::vector<std::string>{"broken.bak", "data.dat"}));
}

TEST_F(AccountStoreTest, TheStoreItselfIsRefusedAsBackupTargetOrRestoreSource) {
    Add("Kept");
    const std::string before = StoreBytes();
    // A hard link is a second name for the same file and shares no text with the store's path, so
    // comparing paths, even resolved ones, would miss it.
    ASSERT_EQ(::link(store_.StorePath().c_str(), Path("hard-link.bak").c_str()), 0);
    fs::create_directory(Path("sub"));
    for (const std::string& alias :
         {store_.StorePath(), Path("./data.dat"), Path("sub/../data.dat"), Path("hard-link.bak")}) {
        SCOPED_TRACE(alias);
        EXPECT_TRUE(store_.IsStoreFile(alias));
        EXPECT_EQ(MessageOf([&] { session_.Backup(alias); }), kBackupOntoStoreMessage);
        // session_ has not signed in, yet the answer is about the source file: the check for the
        // store itself comes before any need for a key text.
        EXPECT_EQ(MessageOf([&] { session_.Restore(alias, GoOn); }), kRestoreFromStoreMessage);
        EXPECT_EQ(StoreBytes(), before);
    }
    EXPECT_FALSE(store_.IsStoreFile(Path("data.dat.bak")));
    EXPECT_EQ(MessageOf([&] { store_.CopyAllRecords(Path("hard-link.bak"), store_.StorePath()); }),
              kCopyOntoItselfMessage);
    EXPECT_EQ(MessageOf([&] { session_.Restore(Path("hey.bak"), GoOn); }), "no error");
    // With the store gone there is no file identity left to compare, so the next answer has to
    // come from the path. It matters because a backup written there would become the store.
    fs::remove(store_.StorePath());
    EXPECT_TRUE(store_.IsStoreFile(Path("./data.dat")));  // also while there is no store
}

// Failures produced for real: a full device, a missing folder, no free descriptor.
TEST_F(AccountStoreTest, RealFileFailuresLeaveTheStoreAsItWas) {
    Add("Kept");
    const std::string before = StoreBytes();
    EXPECT_EQ(MessageOf([&] { session_.Backup("/dev/full"); }), kDiskFullMessage);

    AccountStore missingFolder(Path("no-such-folder"));
    EXPECT_EQ(MessageOf([&] { missingFolder.AppendAccount(key_, "n", "a", "p"); }),
              kInvalidFilenameMessage);
    EXPECT_EQ(MessageOf([&] { session_.Backup(Path("no-such-folder/b.bak")); }),
              kInvalidFilenameMessage);

    const std::string other = Path("other");
    fs::create_directory(other);
    // A store that is a device is refused before anything is written to it.
    fs::create_symlink("/dev/full", other + "/data.dat");
    EXPECT_EQ(MessageOf([&] { AccountStore(other).AppendAccount(key_, "n", "a", "p"); }),
              other + "/data.dat is not a regular file");
    EXPECT_EQ(StoreBytes(), before);
}

// A read-only store cannot even be read: it is opened for reading and writing. Root ignores
// file modes, so as root the read runs in a child that has become "nobody".
TEST_F(AccountStoreTest, ReadOnlyStoreIsDeniedForReal) {
    Add("Kept");
    ASSERT_EQ(::chmod(store_.StorePath().c_str(), 0444), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(LoadNamesUntilFailure().second, kAccessDeniedMessage);
        return;
    }
    // The child runs as another user and needs search permission on the folder; without it the
    // denial could come from the folder and not from the store's mode.
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    // Makes "nobody" the owner, so that the owner bits of 0444 decide: reading is allowed, and
    // opening for reading and writing is still denied.
    ASSERT_EQ(::chown(store_.StorePath().c_str(), test::kNobody, test::kNobody), 0);
    // The child has its own copy of memory, so count and message travel back as one string; "0:"
    // shows that no name was loaded before the denial.
    const std::string answer = test::AsNobody([this] {
        const auto [names, message] = LoadNamesUntilFailure();
        return std::to_string(names.size()) + ":" + message;
    });
    EXPECT_EQ(answer, std::string("0:") + kAccessDeniedMessage);
}

TEST_F(AccountStoreTest, AppendThatFailsLeavesTheStoreUnchanged) {
    Add("Kept");
    const std::string before = StoreBytes();
    // These are the steps an append goes through; failing each one in turn shows that none of them
    // leaves a changed file or an open descriptor.
    for (const FileStep failing :
         {FileStep::Open, FileStep::Size, FileStep::Seek, FileStep::Write}) {
        SCOPED_TRACE(static_cast<int>(failing));
        const int openBefore = test::OpenDescriptorCount();
        const ScopedFileFault fault(
            [&](FileStep step, const std::string&) { return step == failing ? EACCES : 0; });
        EXPECT_EQ(MessageOf([&] { Add("New"); }), kAccessDeniedMessage);
        // The fault is still in force here, so the bytes have to be read by the test's own reader;
        // loading through the store could fail at the same step.
        EXPECT_EQ(StoreBytes(), before);
        EXPECT_EQ(test::OpenDescriptorCount(), openBefore);
    }
}

// The filtered rewrite (Delete, Edit) failing at each of its file steps in turn, and crashing
// at each in a child process: the store is always the old one or the new one, whole; the
// temporary file holds whole records copied so far; no file stays open.
class FilteredRewriteTest : public AccountStoreTest {
protected:
    // "Gone" appears twice so that the rewrite must drop record 0 and keep record 2. The old store
    // has 4 * 768 = 3072 bytes and the new one 2304, so the two cannot be confused.
    void SetUp() override {
        for (const char* name : {"Gone", "Bank", "Gone", "Mail"}) {
            Add(name);
        }
        old_ = StoreBytes();
        new_ = Record(old_, 1) + Record(old_, 2) + Record(old_, 3);
    }

    // Undoes whatever the last run left, including a partial hey.dat that would otherwise be taken
    // for the work of the next run.
    void Restart() const {
        SetStoreBytes(old_);
        fs::remove(Path("hey.dat"));
    }

    // The answer of the copy is not looked at: a failure arrives as an exception, and the callers
    // compare the store with old_ and new_ anyway.
    void Rewrite(CopyOrder order) {
        store_.CopyRecordsExcept(key_, Place(0, "Gone"), "hey.dat", order);
        store_.ReplaceStore("hey.dat");
    }

    std::string old_;
    std::string new_;
};

TEST_F(FilteredRewriteTest, FailureAtAnyStepLeavesOldOrNewStore) {
    for (const CopyOrder order : {CopyOrder::StoreFirst, CopyOrder::TemporaryFirst}) {
        bool completed = false;
        // No step count is written down. If a rewrite takes n steps, runs 1 to n each fail at one
        // of them, and run n + 1 never reaches its failing step and completes, which ends the
        // loop.
        for (int failAt = 1; !completed; ++failAt) {
            SCOPED_TRACE(failAt);
            Restart();
            const int openBefore = test::OpenDescriptorCount();
            int steps = 0;
            const ScopedFileFault fault(
                [&](FileStep, const std::string&) { return ++steps == failAt ? EIO : 0; });
            const std::string message = MessageOf([&] { Rewrite(order); });
            EXPECT_EQ(test::OpenDescriptorCount(), openBefore);
            const std::string store = StoreBytes();
            if (message == "no error") {
                completed = true;
                EXPECT_EQ(store, new_);
                continue;
            }
            EXPECT_EQ(message, "I/O error 5: The disk or device failed to read or write");
            // A reported error does not imply the old store: a step that fails after the rename
            // finds the new one already in place.
            ASSERT_TRUE(store == old_ || store == new_);
            if (store == old_ && fs::exists(Path("hey.dat"))) {
                const std::string temp = test::ReadBytes(Path("hey.dat"));
                EXPECT_EQ(temp.size() % kRecordSize, 0u);
                // What was copied must be a leading part of the new store: a temporary file of
                // 1536 bytes, for example, has to hold records 1 and 2 of the old one, in that
                // order.
                EXPECT_EQ(new_.substr(0, temp.size()), temp);
            }
        }
        EXPECT_FALSE(fs::exists(Path("hey.dat")));
    }
}

TEST_F(FilteredRewriteTest, CrashAtAnyStepLeavesOldOrNewStore) {
    // Differs from 0, a completed rewrite, and from 1, an exception in the child, so the parent
    // can tell the planned crash from an unexpected failure.
    constexpr int kCrashed = 42;
    int seenNew = 0;
    for (int crashAt = 1;; ++crashAt) {
        SCOPED_TRACE(crashAt);
        Restart();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves only through _exit, which runs no destructors and flushes no stdio
        // buffers. That is what makes it a crash, and it also keeps the child's copy of the
        // fixture from cleaning up the folder the parent still needs.
        if (child == 0) {
            int steps = 0;
            const ScopedFileFault fault([&](FileStep, const std::string&) {
                if (++steps == crashAt) {
                    ::_exit(kCrashed);
                }
                return 0;
            });
            try {
                Rewrite(CopyOrder::TemporaryFirst);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        int status = 0;
        // The store may be read only once the child has ended; before that it could still be
        // changing.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        const std::string store = StoreBytes();
        ASSERT_TRUE(store == old_ || store == new_);
        seenNew += store == new_ ? 1 : 0;
        // Exit code 0 means that crashAt lies beyond the last step, so every step has had its
        // crash and the loop can stop.
        if (WEXITSTATUS(status) == 0) {
            EXPECT_EQ(store, new_);
            break;
        }
        ASSERT_EQ(WEXITSTATUS(status), kCrashed);
    }
    // The completed run accounts for one of the two, so at least one crashed run must have left
    // the new store.
    EXPECT_GE(seenNew, 2);  // a crash after the rename already leaves the new store
}

// A copy never reads what is not a regular file: a pipe without a writer would give nothing, or
// be waited on; a device would give what it gives. The copy runs in a child that is killed if
// it waits.
TEST_F(AccountStoreTest, CopyRefusesASourceThatIsNotARegularFile) {
    Add("Kept");
    ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
    for (const std::string& source : {Path("pipe"), std::string("/dev/zero")}) {
        SCOPED_TRACE(source);
        // MessageOf has to run inside the child, since an exception cannot cross to the parent;
        // only the resulting string does.
        const std::string answer = test::InChild(
            [&] { return MessageOf([&] { store_.CopyAllRecords(source, Path("copy.bak")); }); },
            20);
        EXPECT_EQ(answer, source + " is not a regular file");
        // The source is refused before the target is created, so no empty copy remains that could
        // pass for a backup.
        EXPECT_FALSE(fs::exists(Path("copy.bak")));
    }
}

}  // namespace
}  // namespace orvane
