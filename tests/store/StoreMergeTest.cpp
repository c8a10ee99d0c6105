// SPDX-License-Identifier: GPL-3.0-or-later
// Merging copies of one store changed apart: the store and every copy are written by the
// independent oracle, and what the merge leaves is read back with it.
#include "store/StoreMerge.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "store/StoreSession.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using test::ReferenceKeyText;
using Accounts = std::vector<ReferenceAccount>;

// kMail and kMailChanged share name and account and differ in password, so the merge reports them
// as two versions of one account. kMailOther shares just the name, so it counts as another account
// and not as a version.
const ReferenceAccount kMail = {"Mail", "me@example.org", "m41l"};
const ReferenceAccount kMailChanged = {"Mail", "me@example.org", "n3w-pass"};
const ReferenceAccount kMailOther = {"Mail", "other@example.org", "second"};
// The byte E9 on its own is not valid UTF-8, so the expected result holds only if the merge
// carries fields as raw bytes and does not convert them.
const ReferenceAccount kBank = {"Bank", "12-345", "s\xE9sam"};
// The empty account field checks that a record with a blank field is matched and kept like the
// others.
const ReferenceAccount kShop = {"Shop", "", "s"};
const ReferenceAccount kForum = {"forum", "f", "f0rum"};
// The name fills a field to kMaxFieldBytes. Its length also makes a wrong key show when this
// record is part of a copy under another password.
const ReferenceAccount kLong = {std::string(kMaxFieldBytes, 'n'), "a", std::string(189, 'p')};
// Copies judged for their key hold a long field: a few short fields under a wrong key may show no
// byte that gives it away.
const ReferenceAccount kLongOther = {"long", std::string(100, 'q'), std::string(150, 'r')};

// The same accounts and password have to give the same bytes each time, because the merge matches
// records by their sealed bytes. The default password has to stay the one SignedIn and Stored use.
std::string Sealed(const Accounts& accounts, const std::string& password = "master") {
    return test::ReferencePackStore(accounts, ReferenceKeyText(password));
}

// The prompt holds its own copy of the password, as it may be called after the argument is gone. A
// prompt that returns an empty optional instead stands for a user who gave no password.
PasswordPrompt Answer(const std::string& password) {
    return [password] { return std::optional(SecretText(password)); };
}

// A copy of the store: its accounts and the master password it was made with.
struct Copy {
    // In the case tables the braces nest as list of copies, copy, accounts: {{{kShop, kForum}}} is
    // one copy with two accounts, while {{{kShop}}, {{kShop}}} is two copies with one account
    // each.
    Accounts accounts;
    std::string password = "master";
};

// One account with several versions, as the outcome names it.
struct Versions {
    std::string name;
    std::string account;
    std::size_t versions;
    // Indexes count from 1 among the records of the same name, not over the whole store. In a
    // store of Mail, Bank, Mail (other account), Mail (changed password), the two versions of the
    // first account are 1 and 3, although they are records 0 and 3 of the file.
    std::vector<std::uint64_t> indexes;
};

// Gives each test a store without accounts and no registered password, so the first sign-in
// registers "master". Copies are written to a second folder: whatever Beside() then finds next to
// the store was put there by the test itself or left by the merge.
class Merge : public ::testing::Test {
protected:
    // The members, session_ included, are constructed before this body runs, so the store file
    // appears after the session object. That works because the tests sign in or merge later, once
    // the files are in place.
    Merge() {
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed({}));
    }
    ~Merge() override { ForgetSettings(); }
    // XDG_CONFIG_HOME must be set before this runs, since building a path from a null pointer is
    // undefined. A folder that does not exist is no error for remove_all.
    static void ForgetSettings() {
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "tovik");
    }

    std::string StorePath() const { return folder_ / "data.dat"; }
    // Accounts come back in file order, so comparing the result with a list checks the place of
    // each record as well as its presence.
    Accounts Stored(const std::string& password = "master") const {
        return test::ReferenceUnpackStore(test::ReadBytes(StorePath()), ReferenceKeyText(password));
    }
    // Call this after writing the store the test wants. The check is an EXPECT because a fatal
    // gtest assertion cannot stand in a function that returns a value; a failed sign-in is
    // therefore reported and the test runs on.
    StoreSession& SignedIn() {
        EXPECT_TRUE(session_.SignIn(Answer("master")));
        return session_;
    }
    std::vector<std::string> WriteCopies(const std::vector<Copy>& copies) const {
        std::vector<std::string> paths;
        for (const Copy& copy : copies) {
            // The number is taken before the path is added, so names start at copy1.dat. Each call
            // starts again at 1: a second call in one test overwrites the copies of the first and
            // returns the same paths.
            paths.push_back(elsewhere_ / ("copy" + std::to_string(paths.size() + 1) + ".dat"));
            test::WriteBytes(paths.back(), Sealed(copy.accounts, copy.password));
        }
        return paths;
    }
    // The files of the store's folder other than the store.
    std::vector<std::string> Beside() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path().filename() != "data.dat") {
                names.push_back(entry.path().filename().string());
            }
        }
        // A directory iterator gives names in no set order, so they are sorted to compare with a
        // fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TempFolder folder_;
    test::TempFolder elsewhere_;
    // This has to stay below folder_: members are initialised in the order they are declared, and
    // this one reads folder_'s path.
    StoreSession session_{folder_.path(), &MakeQtSettingsStore};
};

void ExpectVersions(const std::vector<AccountVersions>& found, const std::vector<Versions>& want) {
    // A size mismatch ends this helper before the loop could index past the end of found. It does
    // not end the calling test, which goes on to its next check.
    ASSERT_EQ(found.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(found[i].name.str(), want[i].name);
        EXPECT_EQ(found[i].account.str(), want[i].account);
        EXPECT_EQ(found[i].versions, want[i].versions);
        EXPECT_EQ(found[i].indexes, want[i].indexes);
    }
}

// The union: every account of every input in the result, the store's first and in place, an
// account in two inputs byte for byte once, two passwords of one account both kept and named.
TEST_F(Merge, TheUnionOfTheStoreAndItsCopies) {
    struct Case {
        const char* what;
        Accounts store;
        std::vector<Copy> copies;
        Accounts after;
        // Records the merge appends, summed over the copies; an addition two copies share counts
        // once.
        std::uint64_t added;
        std::vector<Versions> versions;
    };
    // A record ends up as often as it occurs in the one input that has it most. With kShop twice
    // in the store and three times in a copy, one is added; with one kShop in each of two copies
    // and none in the store, one is added, not two. In the two-copy case with kLong, the second
    // copy's kBank already came with the first, so the sum is 2 + 2 = 4.
    const std::vector<Case> cases = {
        {"disjoint copies",
         {kMail, kBank},
         {{{kShop, kForum}}},
         {kMail, kBank, kShop, kForum},
         2,
         {}},
        {"an account in both, once",
         {kMail, kBank},
         {{{kBank, kShop, kMail}}},
         {kMail, kBank, kShop},
         1,
         {}},
        {"a changed password kept twice, named with both records' --index",
         {kMail, kBank, kMailOther},
         {{{kMailChanged, kBank, kMailOther}}},
         {kMail, kBank, kMailOther, kMailChanged},
         1,
         {{"Mail", "me@example.org", 2, {1, 3}}}},
        {"records of one name never collapsed unless byte-equal",
         {kMail, kMailOther},
         {{{kMailOther, {"Mail", "third", "3"}, kMail}}},
         {kMail, kMailOther, {"Mail", "third", "3"}},
         1,
         {}},
        {"a record twice in the store, once in the copy",
         {kShop, kShop},
         {{{kShop}}},
         {kShop, kShop},
         0,
         {}},
        {"a record three times in the copy, twice in the store",
         {kShop, kBank, kShop},
         {{{kShop, kShop, kShop}}},
         {kShop, kBank, kShop, kShop},
         1,
         {}},
        {"each copy's additions in its order, one after the other",
         {kMail},
         {{{kShop, kBank}}, {{kBank, kForum, kLong}}},
         {kMail, kShop, kBank, kForum, kLong},
         4,
         {}},
        {"the same copy twice adds nothing the second time",
         {kMail},
         {{{kShop}}, {{kShop}}},
         {kMail, kShop},
         1,
         {}},
        {"versions of one account in two copies",
         {kMail},
         {{{kMailChanged}}, {{{"Mail", "me@example.org", "third"}}}},
         {kMail, kMailChanged, {"Mail", "me@example.org", "third"}},
         2,
         {{"Mail", "me@example.org", 3, {1, 2, 3}}}},
        {"into an empty store", {}, {{{kBank, kMail}}}, {kBank, kMail}, 2, {}},
        {"an empty copy", {kMail}, {{{}}}, {kMail}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is set up once for the whole table, so each case clears the settings itself
        // and signs in as a first use, with a session of its own over the store just written.
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(c.store));
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        ASSERT_TRUE(session.SignIn(Answer("master")));
        const std::vector<std::string> paths = WriteCopies(c.copies);
        std::vector<std::string> copyBytes;
        for (const std::string& path : paths) {
            copyBytes.push_back(test::ReadBytes(path));
        }
        const MergeOutcome outcome = session.Merge(paths);
        EXPECT_EQ(Stored(), c.after);
        EXPECT_EQ(outcome.added, c.added);
        EXPECT_EQ(outcome.storeAccounts, c.store.size());
        // Both the result and the written flag follow from the number added: a merge that finds
        // nothing new does not count as a write, even with copies given.
        EXPECT_EQ(outcome.result, c.added == 0 ? MergeOutcome::Result::NothingToMerge
                                               : MergeOutcome::Result::Merged);
        EXPECT_EQ(outcome.written, c.added != 0);
        ExpectVersions(outcome.versions, c.versions);
        // The loop below indexes outcome.copies by the position of the path, so the sizes must
        // agree first.
        ASSERT_EQ(outcome.copies.size(), c.copies.size());
        for (std::size_t i = 0; i < paths.size(); ++i) {
            EXPECT_EQ(outcome.copies[i].path, paths[i]);
            // This counts what the copy holds, not what it contributed: the copy with kShop three
            // times reports 3 here, while one record is added.
            EXPECT_EQ(outcome.copies[i].accounts, c.copies[i].accounts.size());
            // The copies in this table are sealed under the store's own password, so none needs
            // re-sealing.
            EXPECT_FALSE(outcome.copies[i].resealed);
            EXPECT_EQ(test::ReadBytes(paths[i]), copyBytes[i]) << "a copy is only read";
        }
        EXPECT_EQ(Beside(), std::vector<std::string>{});
    }
}

// A copy made under another master password: asked for as an older backup's is, re-sealed under
// the current one; a password that does not open it, or none, changes nothing.
TEST_F(Merge, ACopyUnderAnotherMasterPassword) {
    test::WriteBytes(StorePath(), Sealed({kMail, kBank}));
    StoreSession& session = SignedIn();
    // kLong is in the copy so that a wrong key gives itself away; with short fields alone the
    // wrong password might pass unnoticed.
    const std::vector<std::string> paths = WriteCopies({{{kBank, kShop, kLong}, "other"}});
    const std::string before = test::ReadBytes(StorePath());

    std::vector<std::string> asked;
    // Builds a prompt that notes the path it is asked about. The list is held by reference, so all
    // prompts share it; the password is copied. An empty password stands for a user who declines.
    const auto answer = [&asked](const std::string& password) {
        return [&asked, password](const std::string& path) {
            asked.push_back(path);
            return password.empty() ? std::nullopt : std::optional(SecretText(password));
        };
    };
    // Three ways to fail: the prompt declines, there is no prompt at all, and the password does
    // not open the copy. The first two are ordinary outcomes, the third is thrown. The store is
    // compared once after all three.
    EXPECT_EQ(session.Merge(paths, answer("")).result, MergeOutcome::Result::Declined);
    EXPECT_EQ(session.Merge(paths).result, MergeOutcome::Result::Declined);
    EXPECT_EQ(test::MessageOf<CopyPasswordWrong>([&] { session.Merge(paths, answer("wrong")); }),
              "The accounts of " + paths[0] +
                  " do not open with that password either. Nothing was merged.");
    EXPECT_EQ(test::ReadBytes(StorePath()), before);
    EXPECT_EQ(Beside(), std::vector<std::string>{});

    // The failed attempts above have noted the same path already, so the list is emptied to show
    // that this merge asks exactly once.
    asked.clear();
    const MergeOutcome outcome = session.Merge(paths, answer("other"));
    EXPECT_EQ(asked, paths);
    EXPECT_EQ(outcome.result, MergeOutcome::Result::Merged);
    EXPECT_TRUE(outcome.copies.at(0).resealed);
    EXPECT_EQ(outcome.added, 2U);
    // The copy's bank, once re-sealed, is the store's bank byte for byte.
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, kShop, kLong}));

    // Many copies of one other password: it is asked for once.
    asked.clear();
    // The second copy opens with the password given for the first, and the third is under the
    // current one, so a single question is enough. New are kForum, kLongOther, x and w: four,
    // because kLongOther is in two of the copies.
    const std::vector<std::string> more = WriteCopies({{{kForum, kLongOther}, "other"},
                                                       {{kLongOther, {"x", "y", "z"}}, "other"},
                                                       {{{"w", "", "w"}}}});
    EXPECT_EQ(session.Merge(more, answer("other")).added, 4U);
    EXPECT_EQ(asked, std::vector<std::string>{more[0]});
    EXPECT_EQ(
        Stored(),
        (Accounts{
            kMail, kBank, kShop, kLong, kForum, kLongOther, {"x", "y", "z"}, {"w", "", "w"}}));
}

TEST_F(Merge, ADryRunTellsAndWritesNothing) {
    test::WriteBytes(StorePath(), Sealed({kMail, kBank}));
    StoreSession& session = SignedIn();
    const std::vector<std::string> paths = WriteCopies({{{kMailChanged, kShop, kBank}}});
    const std::string before = test::ReadBytes(StorePath());
    // The empty second argument means no password prompt, and true asks for the dry run. The
    // result still reads Merged, as it tells what a real run would do; the written flag is what
    // tells the two apart.
    const MergeOutcome outcome = session.Merge(paths, {}, true);
    EXPECT_EQ(outcome.result, MergeOutcome::Result::Merged);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.added, 2U);
    // The indexes describe the store as it would become: Mail, Bank, Mail changed, Shop. The
    // changed record is the second of the name Mail.
    ExpectVersions(outcome.versions, {{"Mail", "me@example.org", 2, {1, 2}}});
    EXPECT_EQ(test::ReadBytes(StorePath()), before);
    EXPECT_EQ(Beside(), std::vector<std::string>{});
}

// What is not a copy of the store is refused before anything is written, naming the file.
TEST_F(Merge, FilesThatAreNoStoreAreRefused) {
    test::WriteBytes(StorePath(), Sealed({kMail}));
    StoreSession& session = SignedIn();
    const std::string before = test::ReadBytes(StorePath());
    const std::string good = WriteCopies({{{kShop}}}).at(0);
    const std::string partial = elsewhere_ / "partial.dat";
    // One whole record and three bytes more makes 771 bytes, which is no multiple of 768.
    test::WriteBytes(partial, Sealed({kBank}) + "xyz");
    const std::string notBase64 = elsewhere_ / "picture.png";
    std::string record = Sealed({kBank});
    // Base64 text comes in groups of four characters, so a length of 5 cannot be right. The file
    // size is unchanged, so this case gets past the check for whole records and reaches the one
    // for the fields.
    record[0] = 5;  // a slot of 5 characters
    test::WriteBytes(notBase64, record);
    const std::string pipe = elsewhere_ / "pipe";
    // Nothing opens the pipe for writing, so a plain open for reading would wait without end. The
    // refusal has to come from the kind of file, before such an open.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::string file;
        std::string message;
    };
    // The last two cases name the store itself, once by a different spelling of its path, so
    // comparing the path texts would not be enough to catch it.
    const std::vector<Case> cases = {
        {partial, partial + " is not a backup of the account store: it is not made of whole "
                            "records of 768 bytes"},
        {notBase64, notBase64 + " is not a backup of the account store: record 1 holds a field "
                                "that is not Base64 text"},
        {pipe, pipe + " is not a copy of the account store: not a regular file"},
        {StorePath(), kMergeWithStoreMessage},
        {folder_ / "./data.dat", kMergeWithStoreMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The good copy first: nothing of it is written either.
        EXPECT_EQ(test::MessageOf<InputRefused>([&] { session.Merge({good, c.file}); }), c.message);
        EXPECT_EQ(test::ReadBytes(StorePath()), before);
    }
    // A file that does not exist is a different error type from a file that is there but refused.
    EXPECT_EQ(test::MessageOf<FileError>([&] { session.Merge({elsewhere_ / "none.dat"}); }),
              "File not found");
    EXPECT_EQ(Beside(), std::vector<std::string>{});
}

TEST(ConflictCopyNames, TheSyncToolsNamesAndNoOthers) {
    struct Case {
        const char* name;
        bool copy;
    };
    // A match has consequences, since matching files are merged and then removed. The near misses
    // each break one part of the pattern: another ending, a date of seven digits, another stem, no
    // date, or something after the final .dat. The E2 80 99 bytes are the typographic apostrophe
    // in UTF-8.
    const Case cases[] = {
        {"data.sync-conflict-20270104-121500-ABCDEFG.dat", true},
        {"data (conflicted copy 2027-01-04 121500).dat", true},
        {"data (Ann's conflicted copy 2027-01-04).dat", true},
        {"data (Ann\xE2\x80\x99s conflicted copy 2027-01-04).dat", true},
        {"data (Ann's conflicted copy 2027-01-04 (1)).dat", true},
        {"data.dat", false},
        {"data.sync-conflict-20270104-121500-ABCDEFG.bak", false},
        {"data.sync-conflict-2027014-121500-ABCDEFG.dat", false},
        {"other.sync-conflict-20270104-121500-ABCDEFG.dat", false},
        {"data (conflicted copy).dat", false},
        {"data (Ann's conflicted copy 2027-01-04).dat.tmp", false},
        {"hey.dat", false},
        {".syncthing.data.dat.tmp", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsConflictCopyName(c.name), c.copy) << c.name;
    }
}

// The copies beside the store are merged once agreed, and removed only then; declined, or
// without a password for one, they stay and nothing changes.
TEST_F(Merge, ConflictCopiesBesideTheStore) {
    test::WriteBytes(StorePath(), Sealed({kMail, kBank}));
    StoreSession& session = SignedIn();
    const std::string syncthing = folder_ / "data.sync-conflict-20270104-121500-ABCDEFG.dat";
    const std::string nextcloud = folder_ / "data (conflicted copy 2027-01-04 121500).dat";
    test::WriteBytes(syncthing, Sealed({kMail, kShop}));
    test::WriteBytes(nextcloud, Sealed({kBank, kForum, kLong}, "other"));
    // Its name matches the pattern, but a folder is no copy: it must be neither listed nor
    // counted, and must still be there at the end.
    fs::create_directory(folder_ / "data (Ann's conflicted copy 2027-01-04).dat");  // a folder
    const std::string before = test::ReadBytes(StorePath());

    // The list is sorted by name, and a space sorts before a dot, so "data (" comes before
    // "data.sync". The merge takes the copies in this order, which is why kForum and kLong precede
    // kShop in the result below.
    EXPECT_EQ(session.ConflictCopies(), (std::vector<std::string>{nextcloud, syncthing}));
    std::vector<std::size_t> told;
    // Builds the question put before a merge: it notes how many copies it was told of and gives a
    // fixed answer.
    const auto goOn = [&told](const bool answer) {
        return [&told, answer](const std::size_t copies) {
            told.push_back(copies);
            return answer;
        };
    };
    EXPECT_EQ(session.MergeConflictCopies(goOn(false)).result, MergeOutcome::Result::Declined);
    // The user agrees, but one copy is under another password and no prompt is given. The other
    // copy, which would open, is not merged on its own: it is all or nothing.
    EXPECT_EQ(session.MergeConflictCopies(goOn(true)).result, MergeOutcome::Result::Declined)
        << "no password for the copy under another one";
    EXPECT_EQ(told, (std::vector<std::size_t>{2, 2}));
    EXPECT_EQ(test::ReadBytes(StorePath()), before);
    EXPECT_TRUE(fs::exists(syncthing) && fs::exists(nextcloud));

    const MergeOutcome outcome = session.MergeConflictCopies(
        goOn(true), [](const std::string&) { return std::optional(SecretText("other")); });
    EXPECT_EQ(outcome.result, MergeOutcome::Result::Merged);
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, kForum, kLong, kShop}));
    EXPECT_FALSE(fs::exists(syncthing));
    EXPECT_FALSE(fs::exists(nextcloud));
    EXPECT_EQ(Beside(), std::vector<std::string>{"data (Ann's conflicted copy 2027-01-04).dat"});

    // Nothing beside: nothing asked.
    told.clear();
    EXPECT_EQ(session.MergeConflictCopies(goOn(true)).result, MergeOutcome::Result::NothingToMerge);
    EXPECT_TRUE(told.empty());

    // A copy holding nothing new is removed all the same: the store holds all it had.
    test::WriteBytes(syncthing, Sealed({kBank}));
    // kBank is already in the store, so nothing is added, yet the question is answered with yes
    // and the file goes.
    EXPECT_EQ(session.MergeConflictCopies(goOn(true)).result, MergeOutcome::Result::NothingToMerge);
    EXPECT_FALSE(fs::exists(syncthing));
    EXPECT_EQ(Stored(), (Accounts{kMail, kBank, kForum, kLong, kShop}));
}

// git's three-way merge: BASE the common ancestor, OURS rewritten with the merge, THEIRS read.
TEST_F(Merge, ThreeWay) {
    const ReferenceAccount kBankChanged = {"Bank", "12-345", "changed"};
    const ReferenceAccount kBankOther = {"Bank", "12-345", "other side"};
    struct Case {
        const char* what;
        Accounts base;
        Accounts ours;
        Accounts theirs;
        Accounts after;
        std::vector<Versions> versions;
    };
    // Ours keeps its order, loses the records that are in base but gone from theirs, and gains at
    // its end the records of theirs that neither base nor ours has. A changed password is a
    // deletion and an addition: when theirs turns kBank into kBankChanged, kBank drops out of ours
    // and kBankChanged is appended. When both sides changed it, both new records stay and are
    // reported as versions. An empty base shows no deletions, so the result is the plain union.
    const std::vector<Case> cases = {
        {"each side added", {kMail}, {kMail, kShop}, {kMail, kForum}, {kMail, kShop, kForum}, {}},
        {"the same added on both", {kMail}, {kMail, kShop}, {kMail, kShop}, {kMail, kShop}, {}},
        {"deleted on one side, unchanged on the other",
         {kMail, kBank, kShop},
         {kMail, kShop},
         {kMail, kBank, kShop, kForum},
         {kMail, kShop, kForum},
         {}},
        {"deleted on their side",
         {kMail, kBank},
         {kMail, kBank, kShop},
         {kBank},
         {kBank, kShop},
         {}},
        {"changed on one side",
         {kMail, kBank},
         {kMail, kBank},
         {kMail, kBankChanged},
         {kMail, kBankChanged},
         {}},
        {"changed on our side, theirs added",
         {kMail, kBank},
         {kMail, kBankChanged},
         {kMail, kBank, kShop},
         {kMail, kBankChanged, kShop},
         {}},
        {"changed differently on both: both versions kept",
         {kMail, kBank},
         {kMail, kBankChanged},
         {kBankOther, kMail},
         {kMail, kBankChanged, kBankOther},
         {{"Bank", "12-345", 2, {1, 2}}}},
        {"same-named records kept apart",
         {kMail},
         {kMail, kMailOther},
         {kMail, {"Mail", "third", "3"}},
         {kMail, kMailOther, {"Mail", "third", "3"}},
         {}},
        {"no common ancestor (an empty one)", {}, {kMail}, {kShop, kMail}, {kMail, kShop}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = elsewhere_ / "base";
        const std::string ours = elsewhere_ / "ours";
        const std::string theirs = elsewhere_ / "theirs";
        test::WriteBytes(base, Sealed(c.base));
        test::WriteBytes(ours, Sealed(c.ours));
        test::WriteBytes(theirs, Sealed(c.theirs));
        // No sign-in comes first: the three files are given by path, and the prompt passed here
        // supplies the password.
        const ThreeWayOutcome outcome =
            session_.MergeThreeWay(base, ours, theirs, Answer("master"));
        EXPECT_EQ(outcome.result, ThreeWayOutcome::Result::Merged);
        EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(ours), ReferenceKeyText("master")),
                  c.after);
        EXPECT_EQ(outcome.accounts, c.after.size());
        ExpectVersions(outcome.versions, c.versions);
    }
}

// Copies under different master passwords cannot be matched by their bytes: ours stays as it
// was, and git leaves the conflict. A common ancestor under another password tells nothing:
// both sides are kept whole.
TEST_F(Merge, ThreeWayUnderDifferentPasswords) {
    const std::string base = elsewhere_ / "base";
    const std::string ours = elsewhere_ / "ours";
    const std::string theirs = elsewhere_ / "theirs";
    struct Case {
        const char* what;
        std::string base;
        std::string ours;
        std::string theirs;
        ThreeWayOutcome::Result result;
    };
    // In the last case the base does not open, so no deletion can be read from it. With a base
    // under "master", kMail (missing in theirs) and kBank (missing in ours) would both be dropped,
    // leaving kShop, kLong and kForum; here all five records stay.
    const std::vector<Case> cases = {
        {"theirs changed the password", "master", "master", "other",
         ThreeWayOutcome::Result::KeysDiffer},
        {"ours changed the password", "master", "other", "master",
         ThreeWayOutcome::Result::KeysDiffer},
        {"both changed it alike since", "other", "master", "master",
         ThreeWayOutcome::Result::Merged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every file holds kLong, so that a key that does not fit shows.
        test::WriteBytes(base, Sealed({kMail, kBank, kLong}, c.base));
        test::WriteBytes(ours, Sealed({kMail, kShop, kLong}, c.ours));
        test::WriteBytes(theirs, Sealed({kBank, kForum, kLong}, c.theirs));
        const std::string oursBefore = test::ReadBytes(ours);
        const ThreeWayOutcome outcome =
            session_.MergeThreeWay(base, ours, theirs, Answer("master"));
        EXPECT_EQ(outcome.result, c.result);
        if (c.result == ThreeWayOutcome::Result::KeysDiffer) {
            EXPECT_EQ(test::ReadBytes(ours), oursBefore);
        } else {
            EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(ours), ReferenceKeyText("master")),
                      (Accounts{kMail, kShop, kLong, kBank, kForum}));
        }
    }
    // Ours was rewritten by the last case, so its bytes are read afresh. The files of that case
    // are still in place, and the one thing that changes is a prompt that gives no password.
    const std::string oursBefore = test::ReadBytes(ours);
    EXPECT_EQ(session_.MergeThreeWay(base, ours, theirs, [] { return std::optional<SecretText>(); })
                  .result,
              ThreeWayOutcome::Result::NoPassword);
    EXPECT_EQ(test::ReadBytes(ours), oursBefore);
}

}  // namespace
}  // namespace orvane
