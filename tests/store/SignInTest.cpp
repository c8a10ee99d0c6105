// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SignIn.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QSettings>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "StoreTestSupport.h"
#include "store/SettingsStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// The settings store of the real program (QSettings) over a file in the process's own
// XDG_CONFIG_HOME (set by the test main), emptied around every test.
class SignInTest : public ::testing::Test {
protected:
    void SetUp() override { fs::remove_all(Folder()); }
    void TearDown() override { fs::remove_all(Folder()); }

    static fs::path Folder() { return fs::path(std::getenv("XDG_CONFIG_HOME")) / "tovik"; }
    static std::string File() { return (Folder() / "pro.conf").string(); }

    static void WriteSettingsFile(const std::string& content) {
        fs::create_directories(Folder());
        test::WriteBytes(File(), content);
    }

    static std::string StoredValue() {
        const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
        return settings.value("Butt").toString().toStdString();
    }

    // Identity of the file's last write: a rewrite gives a new inode or a new time.
    static std::string Stamp() {
        struct stat info {};
        if (::stat(File().c_str(), &info) != 0) {
            return "absent";
        }
        return std::to_string(info.st_ino) + ":" + std::to_string(info.st_mtim.tv_sec) + "." +
               std::to_string(info.st_mtim.tv_nsec) + ":" + test::ReadBytes(File());
    }

    // One start of the program: a fresh store, the decision; "" when accepted, else the message.
    static std::string SignIn(const std::string& password, SettingsStore* store = nullptr) {
        const std::unique_ptr<SettingsStore> real = MakeQtSettingsStore();
        try {
            CheckSignIn(test::ReferenceKeyText(password), store != nullptr ? *store : *real);
            return "";
        } catch (const SignInRefused& refused) {
            return refused.what();
        }
    }
};

TEST_F(SignInTest, FirstUseRegistersAndLaterStartsAcceptWithoutRewriting) {
    ASSERT_FALSE(fs::exists(File()));
    EXPECT_EQ(SignIn("Secret1"), "");
    ASSERT_TRUE(fs::exists(File()));
    EXPECT_EQ(StoredValue(), test::ReferenceVerifier(test::ReferenceKeyText("Secret1")));

    const std::string before = Stamp();
    EXPECT_EQ(SignIn("Secret1"), "");
    EXPECT_EQ(SignIn("Secret1"), "");
    EXPECT_EQ(Stamp(), before);
}

TEST_F(SignInTest, OtherPasswordsAreRefusedAndNothingIsWritten) {
    ASSERT_EQ(SignIn("Secret1"), "");
    const std::string before = Stamp();
    for (const char* other : {"secret1", "SECRET1", "Secret1 ", "Secret", "x"}) {
        EXPECT_EQ(SignIn(other), kWrongPasswordMessage) << other;
    }
    EXPECT_EQ(Stamp(), before);
}

TEST_F(SignInTest, StoredKeyTextIsAcceptedAndReplacedByVerifier) {
    const std::string keyText = test::ReferenceKeyText("Secret1");
    WriteSettingsFile("[General]\nButt=" + keyText + "\n");
    EXPECT_EQ(SignIn("Secret2"), kWrongPasswordMessage);
    EXPECT_EQ(StoredValue(), keyText);

    EXPECT_EQ(SignIn("Secret1"), "");
    EXPECT_EQ(StoredValue(), test::ReferenceVerifier(keyText));
    const std::string before = Stamp();
    EXPECT_EQ(SignIn("Secret1"), "");
    EXPECT_EQ(Stamp(), before);
}

TEST_F(SignInTest, MissingOrEmptyValueRefusesEveryPassword) {
    for (const char* content : {"[General]\nOther=x\n", "[General]\nButt=\n", ""}) {
        SCOPED_TRACE(content);
        WriteSettingsFile(content);
        const std::string before = Stamp();
        for (const char* password : {"Secret1", "x", "another one"}) {
            EXPECT_EQ(SignIn(password), kWrongPasswordMessage) << password;
        }
        EXPECT_EQ(Stamp(), before);
    }
}

TEST_F(SignInTest, ValueThatIsNotTextReportsSettingsFailure) {
    const std::string verifier = test::ReferenceVerifier(test::ReferenceKeyText("Secret1"));
    for (const std::string& value :
         {"@ByteArray(" + verifier + ")", verifier + ", x", std::string("@Invalid()")}) {
        SCOPED_TRACE(value);
        WriteSettingsFile("[General]\nButt=" + value + "\n");
        EXPECT_EQ(SignIn("Secret1"), kSettingsReadFailedMessage);
    }
}

// A file Qt cannot parse is a failed read, whatever it could make of the rest. Qt tells only
// the QSettings that parsed the file; one opened after it is served from Qt's cache as sound.
TEST_F(SignInTest, SettingsFileThatCannotBeParsedReportsFailure) {
    const std::string verifier = test::ReferenceVerifier(test::ReferenceKeyText("Secret1"));
    WriteSettingsFile("[General\nButt=" + verifier + "\n");
    const std::string before = Stamp();
    EXPECT_EQ(SignIn("Secret1"), kSettingsReadFailedMessage);
    EXPECT_EQ(Stamp(), before);
}

// A settings "file" that is a folder cannot be read at all.
TEST_F(SignInTest, UnreadableStoreReportsSettingsFailure) {
    fs::create_directories(File());
    EXPECT_EQ(SignIn("Secret1"), kSettingsReadFailedMessage);
}

// Root ignores file modes, so the store is made unwritable for real by a plain file standing
// where its folder must be created.
TEST_F(SignInTest, FirstUseThatCannotWriteReportsFailureAndRegistersNothing) {
    fs::create_directories(Folder().parent_path());
    test::WriteBytes(Folder().string(), "not a folder");
    EXPECT_EQ(SignIn("Secret1"), kSettingsReadFailedMessage);
    EXPECT_TRUE(fs::is_regular_file(Folder()));
    fs::remove(Folder());
    EXPECT_EQ(SignIn("Secret2"), "");  // the first password was not registered
}

// Writing over a stored key text fails (a store that refuses writes, delegating reads to the
// real file): the failure is reported and the value keeps the key text.
TEST_F(SignInTest, KeyTextThatCannotBeReplacedReportsFailure) {
    const std::string keyText = test::ReferenceKeyText("Secret1");
    WriteSettingsFile("[General]\nButt=" + keyText + "\n");
    // Reads go to the real store; every write fails as a full or read-only disk would make it.
    test::SettingsFaults faults;
    faults.fails = test::FailWritesFrom(1);
    test::FaultySettings failing(faults);
    EXPECT_EQ(SignIn("Secret1", &failing), kSettingsReadFailedMessage);
    EXPECT_EQ(faults.Count(test::SettingsOp::WriteText), 1);
    EXPECT_EQ(StoredValue(), keyText);
}

}  // namespace
}  // namespace orvane
