// The store session, verb by verb: each table starts from a store written by the independent
// oracle and checks the files on disk with it.
#include "store/StoreSession.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "StoreOracle.h"
#include "tests/support/Errors.h"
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

const Accounts kStart = {
    {"Mail", "me@example.org", "m41l"},
    {"bank", "12345", "s\xE9sam"},
    {"Mail", "other@example.org", "second"},
    {"forum", "", "f"},
};

PasswordPrompt Answer(const std::string& password) {
    return [password] { return std::optional(SecretText(password)); };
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
    session_.ChangeMasterPassword(Answer("new"));
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("new")));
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
        EXPECT_EQ(names.names(), (std::vector<std::string>{"Mail", "bank", "Mail", "forum"}));
    }
    const std::optional<AccountFields> mail = session.Find("Mail");
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->account.str(), "other@example.org") << "the last record of the name";
    EXPECT_EQ(mail->password.str(), "second");
    EXPECT_FALSE(session.Find("mail")) << "names compare byte for byte";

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
    EXPECT_FALSE(session.Find("Mail"));
}

TEST_F(Session, AddEditDelete) {
    struct Case {
        const char* what;
        std::function<void(StoreSession&)> verb;
        Accounts after;
        std::string error;
    };
    const std::string tooLong(190, 'x');
    const Case cases[] = {
        {"add appends",
         [](StoreSession& s) { s.Add("new", "acc", "pw"); },
         {kStart[0], kStart[1], kStart[2], kStart[3], {"new", "acc", "pw"}},
         ""},
        {"add refuses a field that does not fit, writing nothing",
         [&](StoreSession& s) { s.Add("new", "acc", tooLong); }, kStart,
         "A field holds at most 189 characters"},
        {"edit replaces every record of the name by one, written last",
         [](StoreSession& s) { s.Edit("Mail", "Mail", "me", "new"); },
         {kStart[1], kStart[3], {"Mail", "me", "new"}},
         ""},
        {"edit renames",
         [](StoreSession& s) { s.Edit("bank", "Bank", "1", "2"); },
         {kStart[0], kStart[2], kStart[3], {"Bank", "1", "2"}},
         ""},
        {"edit refuses a field that does not fit",
         [&](StoreSession& s) { s.Edit("bank", tooLong, "1", "2"); }, kStart,
         "A field holds at most 189 characters"},
        {"delete removes every record of the name",
         [](StoreSession& s) { EXPECT_TRUE(s.Delete("Mail")); },
         {kStart[1], kStart[3]},
         ""},
        {"delete of a name not there keeps every record",
         [](StoreSession& s) { EXPECT_TRUE(s.Delete("mail")); }, kStart, ""},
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
    EXPECT_FALSE(session.Delete("Mail")) << "no store, nothing to delete";
    EXPECT_FALSE(fs::exists(StorePath()));
    session.Add("first", "a", "p");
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
         [&] { session.Restore(backup); }, "", other, other},
        {"restore of a missing file keeps the store", [] {}, [&] { session.Restore(backup); }, "",
         Sealed(kStart), std::nullopt},
        {"restore from the store itself is refused", [] {}, [&] { session.Restore(StorePath()); },
         "The account store cannot be restored from itself", Sealed(kStart), std::nullopt},
        {"restore of a partial record keeps the old store",
         [&] { test::WriteBytes(backup, other + "x"); }, [&] { session.Restore(backup); },
         "Read beyond end of file", Sealed(kStart), other + "x"},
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

// A backup the user may only read (as root ignores file modes, the restore runs as "nobody").
TEST_F(Session, RestoreFromAReadOnlyBackup) {
    const std::string backup = folder_ / "backup.bak";
    const std::string other = Sealed({{"restored", "a", "p"}});
    test::WriteBytes(backup, other);
    ASSERT_EQ(::chmod(backup.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0777), 0);
    const auto restore = [&] {
        StoreSession session(folder_.path(), [] { return std::unique_ptr<SettingsStore>(); });
        return test::MessageOf([&] { session.Restore(backup); });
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
        Change result;
        std::string passwordAfter;
    };
    const Case cases[] = {
        {"cancel changes nothing", true, Cancel(), Change::Cancelled, "master"},
        {"the store is re-sealed under the new password", true, Answer("n\xE9w"), Change::Resealed,
         "n\xE9w"},
        {"the same password again rewrites the same store", true, Answer("master"),
         Change::Resealed, "master"},
        {"without a store only the verifier moves", false, Answer("new"), Change::NoStore, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetSettings();
        test::WriteBytes(StorePath(), Sealed(kStart));
        StoreSession& session = SignedIn();
        if (!c.store) {
            fs::remove(StorePath());
        }
        const PasswordPrompt asked = [&] {
            EXPECT_TRUE(session.KeyText().empty()) << "no key text while the password is asked";
            return c.answer();
        };
        EXPECT_EQ(session.ChangeMasterPassword(asked), c.result);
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

    EXPECT_EQ(
        test::MessageOf<VerifierNotWritten>([&] { session.ChangeMasterPassword(Answer("new")); }),
        "Error! Could not write to registry...");
    EXPECT_EQ(session.KeyText().str(), ReferenceKeyText("master"));
    EXPECT_EQ(StoredVerifier(), ReferenceVerifier(ReferenceKeyText("master")));
    EXPECT_EQ(Stored("master"), kStart);
}

TEST_F(Session, EndForgetsThePassword) {
    StoreSession& session = SignedIn();
    session.End();
    EXPECT_TRUE(session.MasterPassword().empty());
    EXPECT_TRUE(session.KeyText().empty());
}

}  // namespace
}  // namespace orvane
