// SPDX-License-Identifier: GPL-3.0-or-later
// The store session, verb by verb: each table starts from a store written by the independent
// oracle and checks the files on disk with it.
#include "store/StoreSession.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "StoreOracle.h"
#include "WritingVerbs.h"
#include "store/RecordFile.h"
#include "tests/support/Child.h"
#include "tests/support/Errors.h"
#include "tests/support/FileSteps.h"
#include "tests/support/Files.h"
#include "tests/support/Nobody.h"
#include "tests/support/Settings.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using test::ReferenceKeyText;
using test::ReferenceVerifier;
using Accounts = std::vector<ReferenceAccount>;

// Three records named "Mail": each one is reached by its place alone.
const Accounts kStart = {
    {"Mail", "me@example.org", "m41l"},      {"bank", "12345", "s\xE9sam"},
    {"Mail", "other@example.org", "second"}, {"forum", "", "f"},
    {"Mail", "third@example.org", "3rd"},
};

AccountPlace Place(const std::uint64_t record, const std::string& name) {
    return AccountPlace{record, SecretText(name)};
}

// kStart without the records at the given places, then the added ones.
Accounts Except(const std::vector<std::size_t>& gone, const Accounts& added = {}) {
    Accounts kept;
    for (std::size_t i = 0; i < kStart.size(); ++i) {
        if (std::find(gone.begin(), gone.end(), i) == gone.end()) {
            kept.push_back(kStart[i]);
        }
    }
    kept.insert(kept.end(), added.begin(), added.end());
    return kept;
}

PasswordPrompt Answer(const std::string& password) {
    return [password] { return std::optional(SecretText(password)); };
}

bool GoOn(const StoreSession::RestoreQuestion&) {
    return true;
}

PasswordPrompt Cancel() {
    return [] { return std::optional<SecretText>(); };
}

// A program folder with the oracle's store of kStart under "master" and the settings store of
// the test process, emptied around every test.
class Session : public ::testing::Test {
protected:
    Session() {
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
    }
    ~Session() override { ForgetSettings(); }

    static void ForgetSettings() {
        fs::remove_all(fs::path(std::getenv("XDG_CONFIG_HOME")) / "tovik");
    }
    static std::string StoredVerifier() {
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        return settings.value("Butt").toString().toStdString();
    }
    static void StoreVerifier(const std::string& value) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        settings.setValue("Butt", QString::fromStdString(value));
        settings.sync();
    }

    std::string StorePath() const { return folder_ / "data.dat"; }
    static std::string Sealed(const Accounts& accounts, const std::string& password = "master") {
        return test::ReferencePackStore(accounts, ReferenceKeyText(password));
    }
    Accounts Stored(const std::string& password = "master") const {
        return test::ReferenceUnpackStore(test::ReadBytes(StorePath()), ReferenceKeyText(password));
    }
    // Files beside the store other than the store itself.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_.path())) {
            if (entry.path().filename() != "data.dat") {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
    // A session signed in with "master" (registered on this first use).
    StoreSession& SignedIn() {
        EXPECT_TRUE(session_.SignIn(Answer("master")));
        return session_;
    }

    test::TempFolder folder_;
    StoreSession session_{folder_.path(), &MakeQtSettingsStore};
};

TEST_F(Session, SignIn) {
    struct Case {
        const char* what;
        std::optional<std::string> verifierBefore;  // nothing: first use
        PasswordPrompt answer;
        std::string refusal;  // empty when signed in or cancelled
        bool signedIn;
        std::string verifierAfter;
    };
    const std::string master = ReferenceKeyText("master");
    const Case cases[] = {
        {"first use registers", std::nullopt, Answer("master"), "", true,
         ReferenceVerifier(master)},
        {"the right password", ReferenceVerifier(master), Answer("master"), "", true,
         ReferenceVerifier(master)},
        {"a wrong one (letter case counts)", ReferenceVerifier(master), Answer("Master"),
         "Wrong password. Terminating...", false, ReferenceVerifier(master)},
        {"a stored key text is replaced by its verifier", master, Answer("master"), "", true,
         ReferenceVerifier(master)},
        {"cancel", ReferenceVerifier(master), Cancel(), "", false, ReferenceVerifier(master)},
        {"cancel at first use registers nothing", std::nullopt, Cancel(), "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        if (c.verifierBefore) {
            StoreVerifier(*c.verifierBefore);
        }
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        bool signedIn = false;
        EXPECT_EQ(test::MessageOf<SignInRefused>([&] { signedIn = session.SignIn(c.answer); }),
                  c.refusal.empty() ? "no error" : c.refusal);
        EXPECT_EQ(signedIn, c.signedIn);
        EXPECT_EQ(StoredVerifier(), c.verifierAfter);
        EXPECT_EQ(session.KeyText().str(), c.signedIn ? master : "");
        EXPECT_EQ(session.MasterPassword().str(), c.signedIn ? "master" : "");
    }
}

// The verifier allows guessing the master password offline: the first sign-in makes its file
// 0600 in a 0700 folder, and a wider file of an earlier run is narrowed at the next write.
TEST_F(Session, TheVerifierFileIsTheUsersAlone) {
    const auto mode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 01000000u;
    };
    const std::string file = test::SettingsFilePath();
    const std::string folder = fs::path(file).parent_path().string();
    SignedIn();
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("master")));

    ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
    session_.ChangeMasterPassword(Answer("new"), Answer("new"));
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("new")));
}

// First use beside a store: a password under which the store's fields plainly are not text is
// registered only when the user says so; No asks for the password again. Stores too small to
// judge, and real text with an odd tab, are never questioned.
TEST_F(Session, FirstSignInBesideAStoreItDoesNotOpenIsQuestioned) {
    const Accounts tabbed = {{"Mail\tWork", "me\t@example.org", "pass\tword"},
                             {"bank", "12345", "s\xE9sam"}};
    struct Case {
        const char* what;
        std::optional<Accounts> store;  // nothing: no store
        std::vector<std::string> typed;
        std::vector<bool> answers;
        std::size_t questions;
        std::string registered;
    };
    const Case cases[] = {
        {"the right password", kStart, {"master"}, {}, 0, "master"},
        {"a wrong one, No, then the right one", kStart, {"mastre", "master"}, {false}, 1, "master"},
        {"a wrong one, Yes", kStart, {"mastre"}, {true}, 1, "mastre"},
        {"a store too small to judge", Accounts{{"a", "", "b"}}, {"mastre"}, {}, 0, "mastre"},
        {"an empty store", Accounts{}, {"mastre"}, {}, 0, "mastre"},
        {"no store", std::nullopt, {"mastre"}, {}, 0, "mastre"},
        {"real text with tabs", tabbed, {"master"}, {}, 0, "master"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        fs::remove(StorePath());
        if (c.store) {
            test::WriteBytes(StorePath(), Sealed(*c.store));
        }
        std::size_t typed = 0;
        std::size_t questions = 0;
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        EXPECT_TRUE(session.SignIn([&] { return std::optional(SecretText(c.typed.at(typed++))); },
                                   [&] { return c.answers.at(questions++); }));
        EXPECT_EQ(typed, c.typed.size());
        EXPECT_EQ(questions, c.questions);
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText(c.registered)));
        EXPECT_EQ(session.MasterPassword().str(), c.registered);
    }
}

// A file named "hey.key" is trusted only when it is a mark of this program's form, the settings
// hold its old verifier and the store reads under the typed password as its new one; nothing
// else found under that name stops a sign-in.
TEST_F(Session, AChangeMarkIsHonouredOnlyWhenItFits) {
    const std::string oldVerifier = ReferenceVerifier(ReferenceKeyText("master"));
    const std::string newVerifier = ReferenceVerifier(ReferenceKeyText("new"));
    // The older form has no digest of the re-sealed store in its third slot.
    const auto mark = [](const std::string& from, const std::string& to,
                         const std::string& digest = {}) {
        std::string record(768, '\0');
        record[0] = static_cast<char>(from.size());
        record.replace(1, from.size(), from);
        record[256] = static_cast<char>(to.size());
        record.replace(257, to.size(), to);
        record[512] = static_cast<char>(digest.size());
        record.replace(513, digest.size(), digest);
        return record;
    };
    // One short record: too few bytes for the probe to tell the keys apart; the digest does.
    const Accounts one = {{"a", "", "b"}};
    const std::string movedDigest = test::Sha256(Sealed(one, "new"));
    const std::string markPath = folder_ / "hey.key";
    struct Case {
        const char* what;
        std::function<void()> place;  // puts whatever carries the mark's name
        std::string storeUnder;       // the password the store is sealed under
        std::string typed;
        std::string refusal;  // empty: signed in
        std::string verifierAfter;
        bool markLeft;
        Accounts accounts = kStart;  // the store's
    };
    const std::string wrong = "Wrong password. Terminating...";
    const Case cases[] = {
        {"the store moved, the new password typed: the verifier follows",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier)); }, "new", "new", "",
         newVerifier, false},
        {"the store moved, the old password typed: refused, nothing changed",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier)); }, "new", "master",
         wrong, oldVerifier, true},
        {"the store never moved: the new password does not open it",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier)); }, "master", "new",
         wrong, oldVerifier, true},
        {"a change never replaced the store (\"hey.sde\" there): the mark goes",
         [&] {
             test::WriteBytes(markPath, mark(oldVerifier, newVerifier));
             test::WriteBytes(folder_ / "hey.sde", Sealed(kStart, "new"));
         },
         "master", "master", "", oldVerifier, false},
        {"a foreign mark of the right size is left alone",
         [&] {
             test::WriteBytes(markPath,
                              mark(ReferenceVerifier(ReferenceKeyText("x")), newVerifier));
         },
         "master", "master", "", oldVerifier, true},
        {"an odd-sized file is left alone", [&] { test::WriteBytes(markPath, "odd"); }, "master",
         "master", "", oldVerifier, true},
        {"a folder is left alone", [&] { fs::create_directory(markPath); }, "master", "master", "",
         oldVerifier, true},
        {"with its digest, the store moved, the new password typed: the verifier follows",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier, movedDigest)); }, "new",
         "new", "", newVerifier, false, one},
        {"with its digest, the store moved, the old password typed: refused",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier, movedDigest)); }, "new",
         "master", wrong, oldVerifier, true, one},
        {"with its digest, the store never moved: the mark and \"hey.sde\" go",
         [&] {
             test::WriteBytes(markPath, mark(oldVerifier, newVerifier, movedDigest));
             test::WriteBytes(folder_ / "hey.sde", Sealed(one, "new"));
         },
         "master", "master", "", oldVerifier, false, one},
        {"with its digest, the store never moved, the new password typed: refused",
         [&] { test::WriteBytes(markPath, mark(oldVerifier, newVerifier, movedDigest)); }, "master",
         "new", wrong, oldVerifier, false, one},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        StoreVerifier(oldVerifier);
        fs::remove_all(markPath);
        fs::remove(folder_ / "hey.sde");
        test::WriteBytes(StorePath(), Sealed(c.accounts, c.storeUnder));
        c.place();
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        EXPECT_EQ(test::MessageOf<SignInRefused>([&] { session.SignIn(Answer(c.typed)); }),
                  c.refusal.empty() ? "no error" : c.refusal);
        EXPECT_EQ(StoredVerifier(), c.verifierAfter);
        EXPECT_EQ(fs::exists(markPath), c.markLeft);
        EXPECT_EQ(Stored(c.storeUnder), c.accounts) << "the store itself is never touched";
        if (!c.markLeft && c.accounts == one) {
            // A mark with its digest takes the re-sealed copy of a change that never happened
            // with it.
            EXPECT_FALSE(fs::exists(folder_ / "hey.sde"));
        }
    }
}

TEST_F(Session, SignInWithTheSettingsStoreUnreachableIsRefused) {
    test::SettingsFaults faults;
    faults.fails = test::FailAt(1);
    StoreSession session(folder_.path(), test::FaultySettingsMaker(faults));
    EXPECT_EQ(test::MessageOf<SignInRefused>([&] { session.SignIn(Answer("master")); }),
              "Error! Could not read from registry...");
    EXPECT_TRUE(session.KeyText().empty());
}

TEST_F(Session, SignInForgetsTheTextsOfTheEarlierOne) {
    SignedIn();
    EXPECT_FALSE(session_.SignIn([&]() -> std::optional<SecretText> {
        EXPECT_TRUE(session_.KeyText().empty()) << "nothing of the earlier sign-in is kept";
        EXPECT_TRUE(session_.MasterPassword().empty());
        return std::nullopt;
    }));
    EXPECT_TRUE(session_.KeyText().empty());
}

TEST_F(Session, ReadNamesAndFind) {
    StoreSession& session = SignedIn();
    {
        NameList names;
        session.ReadNames(names);
        EXPECT_EQ(names.names(),
                  (std::vector<std::string>{"Mail", "bank", "Mail", "forum", "Mail"}));
        EXPECT_EQ(names.records(), (std::vector<std::uint64_t>{0, 1, 2, 3, 4}));
    }
    for (const std::uint64_t record : {0U, 2U, 4U}) {
        SCOPED_TRACE(record);
        const AccountFields mail = session.Find(Place(record, "Mail"));
        EXPECT_EQ(mail.name.str(), kStart[record].name);
        EXPECT_EQ(mail.account.str(), kStart[record].account);
        EXPECT_EQ(mail.password.str(), kStart[record].password);
    }
    // A place whose record is gone or carries another name: the store has changed.
    for (const AccountPlace& gone : {Place(1, "Mail"), Place(0, "mail"), Place(5, "Mail")}) {
        EXPECT_EQ(test::MessageOf<StoreChanged>([&] { session.Find(gone); }),
                  "The account store has changed; the list is read again.");
    }

    // A partial last record: the names before it stay, the failure goes on.
    test::WriteBytes(StorePath(), Sealed(kStart) + std::string(100, 'A'));
    NameList names;
    EXPECT_EQ(test::MessageOf<FileError>([&] { session.ReadNames(names); }),
              "Read beyond end of file");
    EXPECT_EQ(names.size(), kStart.size());

    fs::remove(StorePath());
    NameList none;
    session.ReadNames(none);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_THROW(session.Find(Place(0, "Mail")), StoreChanged);
}

TEST_F(Session, AddEditDelete) {
    struct Case {
        const char* what;
        std::function<void(StoreSession&)> verb;
        Accounts after;
        std::string error;
    };
    const std::string tooLong(190, 'x');
    const std::string changed = "The account store has changed; the list is read again.";
    const Case cases[] = {
        {"add appends, a name that exists too",
         [](StoreSession& s) { EXPECT_EQ(s.Add("Mail", "acc", "pw"), kStart.size()); },
         Except({}, {{"Mail", "acc", "pw"}}), ""},
        {"add refuses a field that does not fit, writing nothing",
         [&](StoreSession& s) { s.Add("new", "acc", tooLong); }, kStart,
         "A field holds at most 189 characters"},
        {"edit of the first of three Mails: that record alone, written last",
         [](StoreSession& s) { s.Edit(Place(0, "Mail"), "Mail", "me", "new"); },
         Except({0}, {{"Mail", "me", "new"}}), ""},
        {"edit of the second Mail",
         [](StoreSession& s) { s.Edit(Place(2, "Mail"), "Post", "me", "new"); },
         Except({2}, {{"Post", "me", "new"}}), ""},
        {"edit renames", [](StoreSession& s) { s.Edit(Place(1, "bank"), "Bank", "1", "2"); },
         Except({1}, {{"Bank", "1", "2"}}), ""},
        {"edit refuses a field that does not fit",
         [&](StoreSession& s) { s.Edit(Place(1, "bank"), tooLong, "1", "2"); }, kStart,
         "A field holds at most 189 characters"},
        {"edit of a record no longer at its place changes nothing",
         [](StoreSession& s) { s.Edit(Place(1, "Mail"), "Mail", "x", "y"); }, kStart, changed},
        {"delete of the last of three Mails", [](StoreSession& s) { s.Delete(Place(4, "Mail")); },
         Except({4}), ""},
        {"delete of the middle Mail", [](StoreSession& s) { s.Delete(Place(2, "Mail")); },
         Except({2}), ""},
        {"delete of a record no longer at its place changes nothing",
         [](StoreSession& s) { s.Delete(Place(2, "mail")); }, kStart, changed},
        {"delete past the end changes nothing", [](StoreSession& s) { s.Delete(Place(9, "Mail")); },
         kStart, changed},
    };
    StoreSession& session = SignedIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(StorePath(), Sealed(kStart));
        EXPECT_EQ(test::MessageOf([&] { c.verb(session); }),
                  c.error.empty() ? "no error" : c.error);
        EXPECT_EQ(Stored(), c.after);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    fs::remove(StorePath());
    EXPECT_THROW(session.Delete(Place(0, "Mail")), StoreChanged) << "no store, nothing to delete";
    EXPECT_FALSE(fs::exists(StorePath()));
    EXPECT_EQ(session.Add("first", "a", "p"), 0u);
    EXPECT_EQ(Stored(), (Accounts{{"first", "a", "p"}})) << "add creates the store";
}

TEST_F(Session, BackupAndRestore) {
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "backup.bak";
    const std::string other = Sealed({{"restored", "a", "p"}});
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> verb;
        std::string error;
        std::string store;                 // the store's bytes afterwards
        std::optional<std::string> after;  // the backup file's bytes, or nothing: absent
    };
    const Case cases[] = {
        {"backup copies the store byte for byte", [] {}, [&] { session.Backup(backup); }, "",
         Sealed(kStart), Sealed(kStart)},
        {"backup replaces an existing file", [&] { test::WriteBytes(backup, "old"); },
         [&] { session.Backup(backup); }, "", Sealed(kStart), Sealed(kStart)},
        {"backup without a store creates nothing", [&] { fs::remove(StorePath()); },
         [&] { session.Backup(backup); }, "", "", std::nullopt},
        {"backup onto the store itself is refused", [] {},
         [&] { session.Backup(folder_ / "./data.dat"); },
         "The backup cannot be written over the account store itself", Sealed(kStart),
         std::nullopt},
        {"restore puts the backup in the store's place", [&] { test::WriteBytes(backup, other); },
         [&] { session.Restore(backup, GoOn); }, "", other, other},
        {"restore of a missing file keeps the store", [] {}, [&] { session.Restore(backup, GoOn); },
         "", Sealed(kStart), std::nullopt},
        {"restore from the store itself is refused", [] {},
         [&] { session.Restore(StorePath(), GoOn); },
         "The account store cannot be restored from itself", Sealed(kStart), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(backup);
        fs::remove(folder_ / "hey.bak");
        test::WriteBytes(StorePath(), Sealed(kStart));
        c.prepare();
        EXPECT_EQ(test::MessageOf([&] { c.verb(); }), c.error.empty() ? "no error" : c.error);
        EXPECT_EQ(test::TryReadBytes(StorePath()).value_or(""), c.store);
        EXPECT_EQ(test::TryReadBytes(backup), c.after);
    }
}

// Restore reads the file before it changes anything: what is not a store is refused with a
// message naming it; otherwise the question tells both counts and whether the file opens with the
// password in force, and No changes nothing. A file that does not open is restored only with the
// password it was made with, its accounts sealed under the one in force; no password, or a wrong
// one, changes nothing.
TEST_F(Session, RestoreChecksTheFileAndAsksFirst) {
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "backup.bak";
    const Accounts two = {{"mail account", "me@example.org", "secret words"},
                          {"bank account", "12-345-678", "another secret"}};
    std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string("\0\x10JFIF\0", 8);
    jpeg.resize(2 * 768, '\x5A');
    const std::string notAStore = backup + " is not a backup of the account store: ";
    struct Case {
        const char* what;
        std::string file;
        bool answer;
        std::string error;  // empty: asked
        StoreSession::RestoreQuestion asked;
        bool replaced;  // by the two accounts, under "master"
        std::optional<std::string> backupPassword = std::nullopt;  // nothing: none given
        int passwordsAsked = 0;
    };
    const Case cases[] = {
        {"an empty file", "", true, notAStore + "it is empty", {}, false},
        {"one byte",
         "x",
         true,
         notAStore + "it is not made of whole records of 768 bytes",
         {},
         false},
        {"a picture the size of two records",
         jpeg,
         true,
         notAStore + "record 1 holds a field that is not Base64 text",
         {},
         false},
        {"a backup, Yes", Sealed(two), true, "", {kStart.size(), 2, true}, true},
        {"a backup, No", Sealed(two), false, "", {kStart.size(), 2, true}, false},
        {"a backup under another password, No",
         Sealed(two, "older"),
         false,
         "",
         {kStart.size(), 2, false},
         false},
        {"a backup under another password, Yes, no password given",
         Sealed(two, "older"),
         true,
         "",
         {kStart.size(), 2, false},
         false,
         std::nullopt,
         1},
        {"a backup under another password, Yes, a wrong password",
         Sealed(two, "older"),
         true,
         "The accounts of the backup do not open with that password either. Nothing was "
         "restored.",
         {kStart.size(), 2, false},
         false,
         "master",
         1},
        {"a backup under another password, Yes, its password",
         Sealed(two, "older"),
         true,
         "",
         {kStart.size(), 2, false},
         true,
         "older",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(StorePath(), Sealed(kStart));
        test::WriteBytes(backup, c.file);
        std::vector<StoreSession::RestoreQuestion> asked;
        int passwordsAsked = 0;
        std::optional<StoreSession::RestoreResult> result;
        EXPECT_EQ(test::MessageOf([&] {
                      result = session.Restore(
                          backup,
                          [&](const StoreSession::RestoreQuestion& q) {
                              asked.push_back(q);
                              return c.answer;
                          },
                          [&]() -> std::optional<SecretText> {
                              ++passwordsAsked;
                              if (!c.backupPassword) {
                                  return std::nullopt;
                              }
                              return SecretText(*c.backupPassword);
                          });
                  }),
                  c.error.empty() ? "no error" : c.error);
        EXPECT_EQ(passwordsAsked, c.passwordsAsked);
        if (c.error.empty() || c.passwordsAsked > 0) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].storeAccounts, c.asked.storeAccounts);
            EXPECT_EQ(asked[0].backupAccounts, c.asked.backupAccounts);
            EXPECT_EQ(asked[0].opensUnderPassword, c.asked.opensUnderPassword);
            if (c.error.empty()) {
                EXPECT_EQ(result, c.replaced ? StoreSession::RestoreResult::Restored
                                             : StoreSession::RestoreResult::Declined);
            }
        } else {
            EXPECT_TRUE(asked.empty()) << "nothing is asked about a file that is no store";
        }
        EXPECT_EQ(test::ReadBytes(StorePath()), c.replaced ? Sealed(two) : Sealed(kStart));
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"backup.bak"});
    }
}

// A backup the user may only read (as root ignores file modes, the restore runs as "nobody").
TEST_F(Session, RestoreFromAReadOnlyBackup) {
    const std::string backup = folder_ / "backup.bak";
    const std::string other = Sealed({{"restored", "a", "p"}});
    test::WriteBytes(backup, other);
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
    // "nobody" cannot read root's settings file: the verifier comes from memory, so that the
    // session signs in and judges the backup under the password in force.
    const auto restore = [&] {
        StoreSession session(folder_.path(), [] {
            return std::make_unique<test::VerifierInMemory>(
                ReferenceVerifier(ReferenceKeyText("master")));
        });
        return test::MessageOf([&] {
            ASSERT_TRUE(session.SignIn(Answer("master")));
            session.Restore(backup, GoOn);
        });
    };
    EXPECT_EQ(::geteuid() == 0 ? test::AsNobody(restore) : restore(), "no error");
    EXPECT_EQ(test::ReadBytes(StorePath()), other);
}

TEST_F(Session, ChangeMasterPassword) {
    using Change = StoreSession::PasswordChange;
    struct Case {
        const char* what;
        bool store;
        PasswordPrompt answer;
        PasswordPrompt again;
        Change result;
        std::string passwordAfter;
    };
    const Case cases[] = {
        {"cancel changes nothing", true, Cancel(), Answer("x"), Change::Cancelled, "master"},
        {"cancel at the second entry changes nothing", true, Answer("new"), Cancel(),
         Change::Cancelled, "master"},
        {"two entries that differ change nothing", true, Answer("new"), Answer("New"),
         Change::Differs, "master"},
        {"the store is re-sealed under the new password", true, Answer("n\xE9w"), Answer("n\xE9w"),
         Change::Resealed, "n\xE9w"},
        {"the same password again rewrites the same store", true, Answer("master"),
         Answer("master"), Change::Resealed, "master"},
        {"without a store only the verifier moves", false, Answer("new"), Answer("new"),
         Change::NoStore, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        StoreSession& session = SignedIn();
        if (!c.store) {
            fs::remove(StorePath());
        }
        const auto asked = [&](const PasswordPrompt& answer) -> PasswordPrompt {
            return [&] {
                EXPECT_TRUE(session.KeyText().empty()) << "no key text while a password is asked";
                return answer();
            };
        };
        EXPECT_EQ(session.ChangeMasterPassword(asked(c.answer), asked(c.again)), c.result);
        EXPECT_EQ(session.MasterPassword().str(), c.passwordAfter);
        EXPECT_EQ(session.KeyText().str(), ReferenceKeyText(c.passwordAfter));
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText(c.passwordAfter)));
        if (c.store) {
            EXPECT_EQ(Stored(c.passwordAfter), kStart);
        } else {
            EXPECT_FALSE(fs::exists(StorePath()));
        }
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

TEST_F(Session, ChangeWithTheSettingsStoreFailingKeepsTheOldPassword) {
    SignedIn();
    test::SettingsFaults faults;
    faults.fails = test::FailWritesFrom(1);
    StoreSession session(folder_.path(), test::FaultySettingsMaker(faults));
    ASSERT_TRUE(session.SignIn(Answer("master")));

    EXPECT_EQ(test::MessageOf<VerifierNotWritten>(
                  [&] { session.ChangeMasterPassword(Answer("new"), Answer("new")); }),
              "Error! Could not write to registry...");
    EXPECT_EQ(session.KeyText().str(), ReferenceKeyText("master"));
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("master")));
    EXPECT_EQ(Stored("master"), kStart);
}

// One key per run: once another run (here another session over the same files) has changed
// the master password, a write of a session signed in before it would seal accounts under the
// old key beside the re-sealed ones. Each writing verb refuses, writing nothing, and the
// session writes again only after a new sign-in.
TEST_F(Session, AWriteAfterAnotherRunChangedTheMasterPasswordWritesNothing) {
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    const test::VerbInputs inputs{
        1, "bank", backup, elsewhere / "copy.bak", "third", elsewhere / "merged.dat", "master"};
    for (const test::WritingVerb& verb : test::WritingVerbs()) {
        if (!verb.sealsUnderKey) {
            continue;  // a byte copy of the store, under whatever key it is
        }
        SCOPED_TRACE(verb.name);
        const auto run = [&](StoreSession& s) { verb.run(s, inputs); };
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        test::WriteBytes(backup, Sealed({{"restored", "a", "p"}}, "other"));
        test::WriteBytes(inputs.mergeCopy, Sealed({kStart[1], test::kVerbMerged}));
        StoreSession& stale = SignedIn();

        StoreSession other(folder_.path(), &MakeQtSettingsStore);
        ASSERT_TRUE(other.SignIn(Answer("master")));
        ASSERT_EQ(other.ChangeMasterPassword(Answer("other"), Answer("other")),
                  StoreSession::PasswordChange::Resealed);
        const std::string store = test::ReadBytes(StorePath());
        const std::string settings = test::ReadBytes(test::SettingsFilePath());

        EXPECT_EQ(test::MessageOf<KeyChangedElsewhere>([&] { run(stale); }),
                  "The master password was changed by another run of Orvane. Sign in again.");
        EXPECT_EQ(test::ReadBytes(StorePath()), store);
        EXPECT_EQ(Stored("other"), kStart);
        EXPECT_EQ(test::ReadBytes(test::SettingsFilePath()), settings);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});

        // Signed in again with the password in force, the same verb writes.
        ASSERT_TRUE(stale.SignIn(Answer("other")));
        EXPECT_EQ(test::MessageOf([&] { run(stale); }), "no error");
        EXPECT_NE(test::ReadBytes(StorePath()), store);
    }

    // A settings store that cannot be read confirms nothing; a verifier removed meanwhile names
    // no other key.
    ForgetSettings();
    test::WriteBytes(StorePath(), Sealed(kStart));
    StoreSession& session = SignedIn();
    fs::rename(test::SettingsFilePath(), folder_ / "pro.conf");
    fs::create_directories(test::SettingsFilePath());  // a folder where the file should be
    EXPECT_EQ(test::MessageOf<SettingsUnreadable>([&] { session.Add("new", "acc", "pw"); }),
              "Error! Could not read from registry...");
    EXPECT_EQ(Stored(), kStart);
    ForgetSettings();
    EXPECT_EQ(test::MessageOf([&] { session.Add("new", "acc", "pw"); }), "no error");
    EXPECT_EQ(Stored(), Except({}, {{"new", "acc", "pw"}}));
    fs::remove(folder_ / "pro.conf");
}

// Re-sealing is only for what opens: a store whose fields are not text under the key text in
// force (a backup of before a change, copied in as it was) is refused before anything is asked,
// and nothing is written.
TEST_F(Session, AChangeIsRefusedWhenTheStoreDoesNotOpen) {
    StoreSession& session = SignedIn();
    const std::string foreign = Sealed(kStart, "older");
    test::WriteBytes(StorePath(), foreign);
    int asked = 0;
    const PasswordPrompt counted = [&] {
        ++asked;
        return std::optional(SecretText("new"));
    };
    EXPECT_EQ(session.ChangeMasterPassword(counted, counted),
              StoreSession::PasswordChange::StoreDoesNotOpen);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(test::ReadBytes(StorePath()), foreign);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("master")));
    EXPECT_EQ(session.KeyText().str(), ReferenceKeyText("master"));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A store of one short record gives the judgement few bytes: about one in seven is odd under a
// wrong key, so four odd bytes in thirteen are rare, while one is likely. A change of password
// and a restore's question both take any evidence: of a hundred keys that are not the one in
// force most are caught (without that, about one in ten was), and under the key in force, odd
// tab and all, none is.
TEST_F(Session, AOneRecordStoreUnderAnotherKeyIsCaughtBeforeItIsSealedTwice) {
    const Accounts one = {{"bank", "me", "pin1234"}};
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "one.bak";
    const auto noChange = [] { return std::optional<SecretText>(); };
    int changesRefused = 0;
    int restoresAsked = 0;
    for (int i = 0; i < 100; ++i) {
        const std::string sealed = Sealed(one, "older" + std::to_string(i));
        test::WriteBytes(StorePath(), sealed);
        test::WriteBytes(backup, sealed);
        if (session.ChangeMasterPassword(noChange, noChange) ==
            StoreSession::PasswordChange::StoreDoesNotOpen) {
            ++changesRefused;
        }
        session.Restore(backup, [&](const StoreSession::RestoreQuestion& q) {
            restoresAsked += q.opensUnderPassword ? 0 : 1;
            return false;
        });
        ASSERT_EQ(test::ReadBytes(StorePath()), sealed);
    }
    EXPECT_GE(changesRefused, 70);
    EXPECT_GE(restoresAsked, 70);

    for (const Accounts& own : {one, Accounts{{"b\tnk", "m\te", "p\tn"}}}) {
        test::WriteBytes(StorePath(), Sealed(own));
        test::WriteBytes(backup, Sealed(own));
        EXPECT_EQ(session.ChangeMasterPassword(noChange, noChange),
                  StoreSession::PasswordChange::Cancelled);
        session.Restore(backup, [&](const StoreSession::RestoreQuestion& q) {
            EXPECT_TRUE(q.opensUnderPassword);
            return false;
        });
    }
}

// The sequence that used to lose every account: a backup, a change of password, that backup
// restored with the password it was made with, then another change. Every account stays
// readable under the password in force, read back by the oracle; the backup is only read.
TEST_F(Session, RestoringAnOlderBackupThenChangingKeepsEveryAccount) {
    using Change = StoreSession::PasswordChange;
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "last-month.bak";
    session.Backup(backup);
    ASSERT_EQ(session.ChangeMasterPassword(Answer("second"), Answer("second")), Change::Resealed);
    ASSERT_EQ(Stored("second"), kStart);

    std::vector<bool> opens;
    std::vector<std::string> typed;
    ASSERT_EQ(StoreSession::RestoreResult::Restored,
              session.Restore(
                  backup,
                  [&](const StoreSession::RestoreQuestion& q) {
                      opens.push_back(q.opensUnderPassword);
                      return true;
                  },
                  [&] {
                      typed.push_back("master");
                      return std::optional(SecretText("master"));
                  }));
    EXPECT_EQ(opens, std::vector<bool>{false});
    EXPECT_EQ(typed.size(), 1u);
    EXPECT_EQ(Stored("second"), kStart);
    EXPECT_EQ(test::ReadBytes(backup), Sealed(kStart));

    ASSERT_EQ(session.ChangeMasterPassword(Answer("third"), Answer("third")), Change::Resealed);
    EXPECT_EQ(Stored("third"), kStart);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("third")));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"last-month.bak"});
}

// The master password is never empty and never holds a NUL byte: neither a change to one nor a
// first registration of one writes anything, and neither asks for the second entry.
TEST_F(Session, EmptyOrNulMasterPasswordsAreRefused) {
    const std::string empty = "The master password cannot be empty.";
    const std::string nul = "The master password cannot hold a NUL character.";
    const std::pair<std::string, std::string> cases[] = {
        {"", empty}, {std::string("pass\0word", 9), nul}, {std::string(1, '\0'), nul}};
    for (const auto& [password, message] : cases) {
        SCOPED_TRACE(message + " (" + std::to_string(password.size()) + " bytes)");
        int again = 0;
        const PasswordPrompt second = [&] {
            ++again;
            return std::optional(SecretText(password));
        };

        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        StoreSession& session = SignedIn();
        EXPECT_EQ(test::MessageOf<MasterPasswordRefused>(
                      [&] { session.ChangeMasterPassword(Answer(password), second); }),
                  message);
        EXPECT_EQ(session.KeyText().str(), ReferenceKeyText("master"));
        EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("master")));
        EXPECT_EQ(test::ReadBytes(StorePath()), Sealed(kStart));

        for (const bool withStore : {true, false}) {
            ForgetSettings();
            if (!withStore) {
                fs::remove(StorePath());
            }
            StoreSession first(folder_.path(), &MakeQtSettingsStore);
            EXPECT_EQ(test::MessageOf<MasterPasswordRefused>(
                          [&] { first.SignIn(Answer(password), {}, second); }),
                      message);
            EXPECT_EQ(StoredVerifier(), "");
            EXPECT_TRUE(first.KeyText().empty());
        }
        EXPECT_EQ(again, 0);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

// A first registration asks for the password twice, with or without a store beside it; two
// entries that differ register nothing, and Cancel at the second ends the sign-in as a cancel.
// Once a password is registered, it is asked for once.
TEST_F(Session, AFirstRegistrationAsksTwice) {
    struct Case {
        const char* what;
        std::optional<std::string> again;  // nothing: Cancel
        std::string refusal;               // empty: none
        bool signedIn;
    };
    const Case cases[] = {
        {"the same twice", "master", "", true},
        {"two that differ", "mastre", "The two passwords differ. Nothing was registered.", false},
        {"cancel at the second", std::nullopt, "", false},
    };
    for (const bool withStore : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (withStore ? " beside a store" : " alone"));
            ForgetSettings();
            fs::remove(StorePath());
            if (withStore) {
                test::WriteBytes(StorePath(), Sealed(kStart));
            }
            int asked = 0;
            const PasswordPrompt second = [&]() -> std::optional<SecretText> {
                ++asked;
                if (!c.again) {
                    return std::nullopt;
                }
                return SecretText(*c.again);
            };
            StoreSession session(folder_.path(), &MakeQtSettingsStore);
            bool signedIn = false;
            EXPECT_EQ(test::MessageOf<MasterPasswordRefused>(
                          [&] { signedIn = session.SignIn(Answer("master"), {}, second); }),
                      c.refusal.empty() ? "no error" : c.refusal);
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(signedIn, c.signedIn);
            EXPECT_EQ(StoredVerifier(),
                      c.signedIn ? ReferenceVerifier(ReferenceKeyText("master")) : "");
            EXPECT_EQ(session.KeyText().str(), c.signedIn ? ReferenceKeyText("master") : "");
            if (c.signedIn) {
                StoreSession next(folder_.path(), &MakeQtSettingsStore);
                EXPECT_TRUE(next.SignIn(Answer("master"), {}, second));
                EXPECT_EQ(asked, 1) << "a registered password is asked for once";
            }
        }
    }
}

TEST_F(Session, EndForgetsThePassword) {
    StoreSession& session = SignedIn();
    session.End();
    EXPECT_TRUE(session.MasterPassword().empty());
    EXPECT_TRUE(session.KeyText().empty());
}

// --- Files beside the store that are not what they seem, and failures halfway ---

// The verbs that write the store through a file beside it, each from the start store under
// "master": the name of its temporary file (nothing: a name nobody else uses), and the store
// it leaves.
struct Rewrite {
    const char* what;
    const char* temporary;
    std::function<void(StoreSession&, const std::string& backup)> verb;
    Accounts after;
    const char* password;
};

std::vector<Rewrite> Rewrites() {
    const Accounts backup = {{"restored", "r", "pr"}, {"other", "", "po"}};
    return {
        {"Edit", "hey.dat",
         [](StoreSession& s, const std::string&) { s.Edit(Place(2, "Mail"), "Post", "a", "p"); },
         Except({2}, {{"Post", "a", "p"}}), "master"},
        {"Delete", "hey.dat",
         [](StoreSession& s, const std::string&) { s.Delete(Place(1, "bank")); }, Except({1}),
         "master"},
        {"Restore", nullptr,
         [](StoreSession& s, const std::string& from) { s.Restore(from, GoOn); }, backup, "master"},
        {"Change of master password", "hey.sde",
         [](StoreSession& s, const std::string&) {
             s.ChangeMasterPassword(Answer("new"), Answer("new"));
         },
         kStart, "new"},
    };
}

// The backup that Restore of the table above restores, sealed under "master".
std::string RewriteBackup() {
    return test::ReferencePackStore({{"restored", "r", "pr"}, {"other", "", "po"}},
                                    ReferenceKeyText("master"));
}

std::string LinkText(const std::string& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    return error ? std::string("not a link") : target.string();
}

// "hey.dat", "hey.sde", "hey.key" and "hey.bak" planted as links to files elsewhere: no rewrite
// writes through them, and none removes them (the verb's temporary gets a name nobody uses),
// but "hey.key" (beside a "hey.sde" it reads as a change that never replaced the store, and the
// change of master password makes its own).
TEST_F(Session, TemporaryNamesPlantedAsLinksAreNeverFollowed) {
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    test::WriteBytes(backup, RewriteBackup());
    const std::vector<std::string> planted = {"hey.bak", "hey.dat", "hey.key", "hey.sde"};
    for (const Rewrite& r : Rewrites()) {
        SCOPED_TRACE(r.what);
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        for (const std::string& name : planted) {
            test::WriteBytes(elsewhere / ("victim-" + name), "the user's " + name);
            fs::remove(folder_ / name);
            fs::create_symlink(elsewhere / ("victim-" + name), folder_ / name);
        }
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        ASSERT_TRUE(session.SignIn(Answer("master")));

        EXPECT_EQ(test::MessageOf([&] { r.verb(session, backup); }), "no error");

        EXPECT_EQ(Stored(r.password), r.after);
        EXPECT_EQ(LinkText(StorePath()), "not a link");
        std::vector<std::string> left;
        for (const std::string& name : planted) {
            EXPECT_EQ(test::ReadBytes(elsewhere / ("victim-" + name)), "the user's " + name);
            if (name != "hey.key") {
                EXPECT_EQ(LinkText(folder_ / name), elsewhere / ("victim-" + name));
                left.push_back(name);
            }
        }
        EXPECT_EQ(test::FileNames(folder_.path()), [&] {
            left.push_back("data.dat");
            std::sort(left.begin(), left.end());
            return left;
        }());
    }
}

// A user's own "hey.bak" beside the store is no business of Restore's, not even as its source.
TEST_F(Session, AUsersHeyBakSurvivesRestore) {
    const std::string mine = folder_ / "hey.bak";
    const test::TempFolder elsewhere;
    for (const bool restoreFromIt : {false, true}) {
        SCOPED_TRACE(restoreFromIt ? "restored from it" : "restored from elsewhere");
        test::WriteBytes(StorePath(), Sealed(kStart));
        test::WriteBytes(mine, RewriteBackup());
        test::WriteBytes(elsewhere / "other.bak", Sealed({{"x", "y", "z"}}));
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        ASSERT_TRUE(session.SignIn(Answer("master")));
        session.Restore(restoreFromIt ? mine : elsewhere / "other.bak", GoOn);
        EXPECT_EQ(test::ReadBytes(StorePath()),
                  restoreFromIt ? RewriteBackup() : Sealed({{"x", "y", "z"}}));
        EXPECT_EQ(test::ReadBytes(mine), RewriteBackup());
        EXPECT_EQ(Leftovers(), std::vector<std::string>{"hey.bak"});
    }
}

// "data.dat" as a link, into another folder or to a file beside it: each rewrite replaces the
// file it points to, the link stays, and no temporary file is left in either folder.
TEST_F(Session, ALinkedStoreStaysALinkAndItsFileIsRewritten) {
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    test::WriteBytes(backup, RewriteBackup());
    struct Link {
        const char* what;
        std::string text;  // the link's own text
        std::string file;  // where it leads
    };
    const std::string other = fs::path(elsewhere.path()).filename().string();
    const Link links[] = {
        {"relative, into another folder", "../" + other + "/real.dat", elsewhere / "real.dat"},
        {"absolute, into another folder", elsewhere / "real.dat", elsewhere / "real.dat"},
        {"to a file beside it", "real.dat", folder_ / "real.dat"},
    };
    std::vector<Rewrite> rewrites = Rewrites();
    rewrites.push_back({"Add", nullptr,
                        [](StoreSession& s, const std::string&) { s.Add("added", "a", "p"); },
                        Except({}, {{"added", "a", "p"}}), "master"});
    for (const Link& link : links) {
        for (const Rewrite& r : rewrites) {
            SCOPED_TRACE(std::string(link.what) + ": " + r.what);
            ForgetSettings();
            fs::remove(StorePath());
            fs::remove(link.file);
            test::WriteBytes(link.file, Sealed(kStart));
            fs::create_symlink(link.text, StorePath());
            StoreSession session(folder_.path(), &MakeQtSettingsStore);
            ASSERT_TRUE(session.SignIn(Answer("master")));

            EXPECT_EQ(test::MessageOf([&] { r.verb(session, backup); }), "no error");

            EXPECT_EQ(LinkText(StorePath()), link.text);
            EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(link.file),
                                                 ReferenceKeyText(r.password)),
                      r.after);
            const bool beside = link.file == folder_ / "real.dat";
            EXPECT_EQ(test::FileNames(folder_.path()),
                      beside ? (std::vector<std::string>{"data.dat", "real.dat"})
                             : std::vector<std::string>{"data.dat"});
            EXPECT_EQ(test::FileNames(elsewhere.path()),
                      beside ? (std::vector<std::string>{"backup.bak"})
                             : (std::vector<std::string>{"backup.bak", "real.dat"}));
        }
        fs::remove(link.file);
    }
}

// A pipe, a device or a folder chosen as backup is refused by name, never read (a pipe without
// a writer would be waited on for ever: the restore runs in a child that is killed if it
// waits), and the store stays as it was.
TEST_F(Session, RestoreRefusesWhatIsNotARegularFile) {
    const test::TempFolder elsewhere;
    ASSERT_EQ(::mkfifo((elsewhere / "pipe").c_str(), 0600), 0);
    fs::create_symlink(elsewhere / "pipe", elsewhere / "link-to-pipe");
    for (const std::string& source : {elsewhere / "pipe", std::string("/dev/null"),
                                      elsewhere.path(), elsewhere / "link-to-pipe"}) {
        SCOPED_TRACE(source);
        test::WriteBytes(StorePath(), Sealed(kStart));
        const std::string message = test::InChild(
            [&] {
                StoreSession session(folder_.path(),
                                     [] { return std::unique_ptr<SettingsStore>(); });
                return test::MessageOf([&] { session.Restore(source, GoOn); });
            },
            20);
        EXPECT_EQ(message, source + " is not a backup file: not a regular file");
        EXPECT_EQ(Stored(), kStart);
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

// The settings file as a pipe (Qt would wait for a writer for ever), a device or a folder: the
// sign-in is refused with the settings message, in a child that is killed if it waits.
TEST_F(Session, ASettingsFileThatIsNotARegularFileRefusesTheSignIn) {
    const std::string file = test::SettingsFilePath();
    struct Case {
        const char* what;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); }},
        {"a link to /dev/null", [&] { fs::create_symlink("/dev/null", file); }},
        {"a folder", [&] { fs::create_directory(file); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        fs::create_directories(fs::path(file).parent_path());
        c.make();
        const std::string answer = test::InChild(
            [&] {
                StoreSession session(folder_.path(), &MakeQtSettingsStore);
                return test::MessageOf<SignInRefused>([&] { session.SignIn(Answer("master")); });
            },
            20);
        EXPECT_EQ(answer, "Error! Could not read from registry...");
        EXPECT_EQ(Stored(), kStart);
    }
}

// An Add that fails once its record has begun to be written leaves no part of it behind; the
// store is as long as before, and every command works after. A cut that fails as well leaves
// the record whole, and the first failure is the one reported.
TEST_F(Session, AFailedAddLeavesNoPartOfItsRecord) {
    struct Case {
        const char* what;
        std::function<std::string(StoreSession&)> add;  // the Add; its message
        std::string message;
        Accounts after;
    };
    const auto failing = [](std::function<int(FileStep)> fail) {
        return [fail](StoreSession& s) {
            const ScopedFileFault fault(
                [fail](FileStep step, const std::string&) { return fail(step); });
            return test::MessageOf([&] { s.Add("new", "a", "p"); });
        };
    };
    const Case cases[] = {
        {"the disk is full at the write",
         failing([](FileStep step) { return step == FileStep::Write ? ENOSPC : 0; }), "Disk full",
         kStart},
        {"the sync fails after the write",
         failing([](FileStep step) { return step == FileStep::Sync ? EIO : 0; }),
         "I/O error 5: The disk or device failed to read or write", kStart},
        {"the write is cut short: 256 bytes reach the disk",
         [this](StoreSession& s) {
             return test::InChild([&] {
                 const rlim_t limit = fs::file_size(StorePath()) + 256;
                 const rlimit low{limit, limit};
                 ::signal(SIGXFSZ, SIG_IGN);
                 if (::setrlimit(RLIMIT_FSIZE, &low) != 0) {
                     return std::string("no file size limit");
                 }
                 return test::MessageOf([&] { s.Add("new", "a", "p"); });
             });
         },
         "I/O error 27: The file is too large", kStart},
        {"the cut fails too", failing([](FileStep step) {
             return step == FileStep::Sync || step == FileStep::Truncate ? EIO : 0;
         }),
         "I/O error 5: The disk or device failed to read or write",
         Except({}, {{"new", "a", "p"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        ASSERT_TRUE(session.SignIn(Answer("master")));

        EXPECT_EQ(c.add(session), c.message);
        EXPECT_EQ(test::ReadBytes(StorePath()).size(), c.after.size() * kRecordSize);
        EXPECT_EQ(Stored(), c.after);

        // Every command after it: the list, a view, an edit, a delete, an add, a backup and a
        // change of master password.
        NameList names;
        session.ReadNames(names);
        EXPECT_EQ(names.size(), c.after.size());
        EXPECT_EQ(session.Find(Place(3, "forum")).password.str(), "f");
        session.Edit(Place(0, "Mail"), "Mail", "edited", "e");
        session.Delete(Place(0, "bank"));
        EXPECT_EQ(session.Add("later", "l", "pl"), c.after.size() - 1);
        session.Backup(folder_ / "after.bak");
        EXPECT_EQ(session.ChangeMasterPassword(Answer("new"), Answer("new")),
                  StoreSession::PasswordChange::Resealed);
        Accounts expected = c.after;
        expected.erase(expected.begin(), expected.begin() + 2);
        expected.push_back({"Mail", "edited", "e"});
        expected.push_back({"later", "l", "pl"});
        EXPECT_EQ(Stored("new"), expected);
        EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(folder_ / "after.bak"),
                                             ReferenceKeyText("master")),
                  expected);
        fs::remove(folder_ / "after.bak");
        EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
}

// Backup over an existing file replaces it by a rename: a witness holding the old file (a hard
// link) keeps the old bytes, the new file is the user's alone, and a link given as target
// stays, the file it points to replaced.
TEST_F(Session, BackupReplacesAnExistingFileByARename) {
    StoreSession& session = SignedIn();
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    test::WriteBytes(backup, "an older backup");
    ASSERT_EQ(::chmod(backup.c_str(), 0644), 0);
    ASSERT_EQ(::link(backup.c_str(), (elsewhere / "witness").c_str()), 0);
    fs::create_symlink("backup.bak", elsewhere / "link.bak");

    session.Backup(backup);
    EXPECT_EQ(test::ReadBytes(backup), Sealed(kStart));
    EXPECT_EQ(test::ReadBytes(elsewhere / "witness"), "an older backup");
    struct stat info {};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    test::WriteBytes(StorePath(), Sealed({{"later", "l", "pl"}}));
    session.Backup(elsewhere / "link.bak");
    EXPECT_EQ(LinkText(elsewhere / "link.bak"), "backup.bak");
    EXPECT_EQ(test::ReadBytes(backup), Sealed({{"later", "l", "pl"}}));
    EXPECT_EQ(test::FileNames(elsewhere.path()),
              (std::vector<std::string>{"backup.bak", "link.bak", "witness"}));
}

// Backup failing at each of its file steps in turn: the file it was to replace is the old one,
// whole, until the rename, and the new one after it; no temporary file is left.
TEST_F(Session, BackupFailingAtAnyStepLeavesTheOldFileWhole) {
    StoreSession& session = SignedIn();
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    const std::string old = Sealed({{"old", "o", "po"}});
    std::vector<FileStep> steps;
    test::WriteBytes(backup, old);
    {
        const ScopedFileFault count([&](FileStep step, const std::string&) {
            steps.push_back(step);
            return 0;
        });
        session.Backup(backup);
    }
    ASSERT_EQ(test::ReadBytes(backup), Sealed(kStart));
    bool renamed = false;
    for (std::size_t k = 0; k < steps.size(); ++k) {
        SCOPED_TRACE(std::to_string(k + 1) + " " + test::StepName(steps[k]));
        test::WriteBytes(backup, old);
        std::size_t taken = 0;
        const ScopedFileFault fault(
            [&](FileStep, const std::string&) { return taken++ == k ? EIO : 0; });
        renamed = renamed || steps[k] == FileStep::SyncFolder;
        // Once renamed into place the backup is made: the folder's sync failing is a warning.
        EXPECT_EQ(test::MessageOf([&] { session.Backup(backup); }),
                  renamed ? "no error" : "I/O error 5: The disk or device failed to read or write");
        const std::optional<FileError> warning = session.TakeWarning();
        EXPECT_EQ(warning ? std::string(warning->what()) : "none",
                  renamed ? "I/O error 5: The disk or device failed to read or write" : "none");
        EXPECT_EQ(test::ReadBytes(backup), renamed ? Sealed(kStart) : old);
        EXPECT_EQ(test::FileNames(elsewhere.path()), std::vector<std::string>{"backup.bak"});
        EXPECT_EQ(Stored(), kStart);
    }
    EXPECT_TRUE(renamed) << "the folder's sync after the rename is one of the steps";
}

// A backup the user may not replace, as "nobody" (root may replace anything): a file of
// another user in a folder nobody may write, the same in a folder anybody may write, and a
// file anybody may write in a folder where only its owner may remove it (sticky, as /tmp). The
// old file stays whole and no temporary file is left.
TEST_F(Session, BackupOntoAFileOfAnotherUserLeavesItWhole) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    struct Case {
        const char* what;
        mode_t folderMode;
        mode_t fileMode;
    };
    const Case cases[] = {
        {"a folder nobody may write", 0755, 0644},
        {"a folder anybody may write", 0777, 0644},
        {"a sticky folder", 01777, 0666},
    };
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(StorePath().c_str(), 0644), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempFolder elsewhere;
        const std::string backup = elsewhere / "backup.bak";
        test::WriteBytes(backup, "root's own backup");
        ASSERT_EQ(::chmod(backup.c_str(), c.fileMode), 0);
        ASSERT_EQ(::chmod(elsewhere.path().c_str(), c.folderMode), 0);
        const std::string answer = test::AsNobody([&] {
            StoreSession session(folder_.path(), [] { return std::unique_ptr<SettingsStore>(); });
            return test::MessageOf([&] { session.Backup(backup); });
        });
        EXPECT_EQ(answer, "File access denied");
        EXPECT_EQ(test::ReadBytes(backup), "root's own backup");
        EXPECT_EQ(test::FileNames(elsewhere.path()), std::vector<std::string>{"backup.bak"});
    }
}

// A backup onto an existing file this user may write, in a folder this user may not (root's,
// 0755), as "nobody": after the question it is written where it is, as QSaveFile does, keeping
// its owner and mode; and the folder gets no temporary file.
TEST_F(Session, BackupOntoAWritableFileInAClosedFolderIsWrittenInPlace) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to act as another user";
    }
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(StorePath().c_str(), 0644), 0);
    const test::TempFolder elsewhere;
    const std::string backup = elsewhere / "backup.bak";
    test::WriteBytes(backup, "root's own backup, to be replaced");
    ASSERT_EQ(::chmod(backup.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(elsewhere.path().c_str(), 0755), 0);
    const std::string answer = test::AsNobody([&] {
        StoreSession session(folder_.path(), [] { return std::unique_ptr<SettingsStore>(); });
        int asked = 0;
        const StoreSession::BackupResult result = session.Backup(backup, [&] {
            ++asked;
            return true;
        });
        return std::string(result == StoreSession::BackupResult::BackedUp ? "backed up"
                                                                          : "not backed up") +
               ", asked " + std::to_string(asked);
    });
    EXPECT_EQ(answer, "backed up, asked 1");
    EXPECT_EQ(test::ReadBytes(backup), test::ReadBytes(StorePath()));
    struct stat info {};
    ASSERT_EQ(::stat(backup.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0U);
    EXPECT_EQ(info.st_mode & 0777, 0666U);
    EXPECT_EQ(test::FileNames(elsewhere.path()), std::vector<std::string>{"backup.bak"});
}

// Each verb says what happened: backed up, nothing to back up or the old file kept; restored,
// nothing to restore or declined. Only a backup or a restore changes a file.
TEST_F(Session, BackupAndRestoreSayWhatHappened) {
    using Backed = StoreSession::BackupResult;
    using Restored = StoreSession::RestoreResult;
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "backup.bak";
    const auto no = [] { return false; };
    const auto yes = [] { return true; };

    EXPECT_EQ(session.Backup(backup, no), Backed::BackedUp) << "no file to keep: not asked";
    EXPECT_EQ(test::ReadBytes(backup), Sealed(kStart));
    test::WriteBytes(backup, "old");
    EXPECT_EQ(session.Backup(backup, no), Backed::KeptTarget);
    EXPECT_EQ(test::ReadBytes(backup), "old");
    EXPECT_EQ(session.Backup(backup, yes), Backed::BackedUp);
    EXPECT_EQ(test::ReadBytes(backup), Sealed(kStart));

    const std::string other = Sealed({{"restored", "a", "p"}});
    test::WriteBytes(backup, other);
    EXPECT_EQ(session.Restore(backup, [](const auto&) { return false; }), Restored::Declined);
    EXPECT_EQ(test::ReadBytes(StorePath()), Sealed(kStart));
    EXPECT_EQ(session.Restore(folder_ / "missing.bak", GoOn), Restored::NothingToRestore);
    EXPECT_EQ(test::ReadBytes(StorePath()), Sealed(kStart));
    EXPECT_EQ(session.Restore(backup, GoOn), Restored::Restored);
    EXPECT_EQ(test::ReadBytes(StorePath()), other);

    fs::remove(StorePath());
    EXPECT_EQ(session.Backup(folder_ / "none.bak", yes), Backed::NothingToBackUp);
    EXPECT_FALSE(fs::exists(folder_ / "none.bak"));
}

// The source of a restore is opened once: another file renamed into its place after the check
// (while the question is open, or the backup's password asked for) is never read, and the
// store becomes what was checked. Both ways in: copied as it is, and re-sealed.
TEST_F(Session, ARestoreCopiesTheFileItCheckedEvenWhenAnotherTakesItsName) {
    StoreSession& session = SignedIn();
    const std::string backup = folder_ / "backup.bak";
    const std::string swapped = folder_ / "swapped.bak";
    const Accounts checked = {{"checked", "c", "pc"}};
    const Accounts intruder = {{"intruder", "i", "pi"}, {"second", "s", "ps"}};
    const auto swap = [&] {
        test::WriteBytes(swapped, Sealed(intruder));
        fs::rename(swapped, backup);
    };
    struct Case {
        const char* what;
        std::string backupPassword;  // the password its accounts are sealed under
    };
    for (const Case& c : {Case{"under the password in force", "master"},
                          Case{"under an older password", "older"}}) {
        SCOPED_TRACE(c.what);
        test::WriteBytes(StorePath(), Sealed(kStart));
        test::WriteBytes(backup, Sealed(checked, c.backupPassword));
        std::uint64_t asked = 0;
        const StoreSession::RestoreResult result = session.Restore(
            backup,
            [&](const StoreSession::RestoreQuestion& question) {
                asked = question.backupAccounts;
                swap();
                return true;
            },
            [&] { return std::optional(SecretText(c.backupPassword)); });
        EXPECT_EQ(result, StoreSession::RestoreResult::Restored);
        EXPECT_EQ(asked, checked.size());
        EXPECT_EQ(Stored(), checked);
        EXPECT_EQ(test::ReadBytes(backup), Sealed(intruder)) << "the new file is left alone";
    }
}

// check under a password other than the registered one stops at the verifier: no file of
// records is opened, and the failure is the wrong password's.
TEST_F(Session, CheckUnderAnotherPasswordReadsNoRecord) {
    SignedIn();
    StoreSession checker(folder_.path(), &MakeQtSettingsStore);
    std::vector<std::string> opened;
    const ScopedFileFault watch([&](const FileStep step, const std::string& path) {
        if (step == FileStep::Open) {
            opened.push_back(path);
        }
        return 0;
    });
    EXPECT_THROW(checker.Check(Answer("not master")), WrongPassword);
    EXPECT_EQ(opened, std::vector<std::string>{});
    const std::optional<StoreReport> report = checker.Check(Answer("master"));
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->records, kStart.size());
    EXPECT_FALSE(opened.empty()) << "the seam sees the reads of a check";
}

// Failures come as types a front end can tell apart: a wrong password, a damaged store, input
// refused.
TEST_F(Session, FailuresAreTypedByWhatWentWrong) {
    const auto kind = [](const std::function<void()>& run) -> std::string {
        try {
            run();
        } catch (const WrongPassword&) {
            return "wrong password";
        } catch (const StoreDamaged&) {
            return "damaged";
        } catch (const InputRefused&) {
            return "refused";
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        return "none";
    };
    StoreSession& session = SignedIn();
    // The first record's password slot one character short of whole groups of four.
    std::string notBase64 = Sealed(kStart);
    --notBase64[2 * 256];
    std::string cut = Sealed(kStart);
    cut.resize(cut.size() - 10);
    StoreSession other(folder_.path(), &MakeQtSettingsStore);
    EXPECT_EQ(kind([&] { other.SignIn(Answer("not master")); }), "wrong password");
    test::WriteBytes(StorePath(), notBase64);
    EXPECT_EQ(kind([&] { session.Find(Place(0, "Mail")); }), "damaged");
    test::WriteBytes(StorePath(), cut);
    test::WriteBytes(folder_ / "cut.bak", cut);
    EXPECT_EQ(kind([&] { session.Restore(folder_ / "cut.bak", GoOn); }), "refused");
    EXPECT_EQ(kind([&] { session.Backup(StorePath()); }), "refused");
}

}  // namespace
}  // namespace orvane
