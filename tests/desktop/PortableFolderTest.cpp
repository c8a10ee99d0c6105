// SPDX-License-Identifier: GPL-3.0-or-later
// The portable folder that its user cannot write: the store lives beside the executable, so
// the first command that writes must fail with the program's own "File access denied" and
// leave the folder as it was. Real file modes, not the fault seam: root ignores them, so as
// root each case runs in a child that has become "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "crypto/Error.h"
#include "store/Account.h"
#include "store/AccountStore.h"
#include "store/KeyDerivation.h"
#include "store/NameList.h"
#include "store/RecordFile.h"
#include "store/SecretText.h"
#include "store/SessionFiles.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/Nobody.h"
#include "tests/support/Settings.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

using test::kNobody;
using test::MessageOf;

class ReadOnlyFolderTest : public ::testing::Test {
protected:
    // Writable again, so that the folder can go with everything in it.
    void TearDown() override { fs::permissions(folder_.path(), fs::perms::owner_all); }

    // Gives the folder's user the store file (when there is one) but not the folder itself.
    void LockFolder() {
        if (fs::exists(StorePath()) && ::geteuid() == 0) {
            ASSERT_EQ(::chown(StorePath().c_str(), kNobody, kNobody), 0);
        }
        fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                            fs::perms::group_read | fs::perms::group_exec |
                                            fs::perms::others_read | fs::perms::others_exec);
    }

    // Runs action as a user without write access to the folder and returns what it returned.
    static std::string AsFolderUser(const std::function<std::string()>& action) {
        if (::geteuid() != 0) {
            return action();
        }
        return test::AsNobody(action);
    }

    std::string StorePath() const { return folder_ / kStoreFileName; }

    const test::TempFolder folder_;
    static constexpr const char* kPassword = "portable";
    const std::string key_ = MakeKeyText(kPassword);
};

// A fresh folder unpacked where its user cannot write: the first Add is refused and no store
// appears.
TEST_F(ReadOnlyFolderTest, FirstAddIsDeniedAndCreatesNothing) {
    LockFolder();
    const std::string folder = folder_.path();
    const std::string answer = AsFolderUser([&] {
        AccountStore store(folder);
        return MessageOf([&] { store.AppendAccount(key_, "Mail", "me", "secret"); });
    });
    EXPECT_EQ(answer, kAccessDeniedMessage);
    EXPECT_FALSE(fs::exists(StorePath()));
}

// Only the store file writable (say, made so by an administrator): Add still works, but the
// rewrites (Delete and Edit here; Restore and the change of master password likewise) create a
// temporary file beside the store and are refused, with the store unchanged. The whole folder
// has to be the user's.
TEST_F(ReadOnlyFolderTest, RewritesNeedTheFolderNotJustTheStore) {
    const test::ConfigHome configHome;
    const std::uint64_t mail =
        AccountStore(folder_.path()).AppendAccount(key_, "Mail", "me", "secret");
    StoreSession session(folder_.path(), MakeQtSettingsStore);
    ASSERT_TRUE(session.SignIn([] { return std::optional(SecretText(kPassword)); }));
    LockFolder();
    const std::string answer = AsFolderUser([&] {
        const std::string added = MessageOf([&] { session.Add("Bank", "me", "1234"); });
        const std::string deleted = MessageOf([&] {
            session.Delete(AccountPlace{mail, SecretText("Mail")});
        });
        return added + "|" + deleted;
    });
    EXPECT_EQ(answer, std::string("no error|") + kAccessDeniedMessage);
    NameList names;
    AccountStore(folder_.path()).LoadNames(key_, names);
    EXPECT_EQ(names.names(), (std::vector<std::string>{"Mail", "Bank"}));
    EXPECT_FALSE(fs::exists(folder_ / kFilteredTempName));
}

}  // namespace
}  // namespace orvane
