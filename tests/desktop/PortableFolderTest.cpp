// The portable folder that its user cannot write: the store lives beside the executable, so
// the first command that writes must fail with the program's own "File access denied" and
// leave the folder as it was. Real file modes, not the fault seam: root ignores them, so as
// root each case runs in a child that has become "nobody".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "crypto/Error.h"
#include "store/AccountStore.h"
#include "store/KeyText.h"
#include "store/RecordFile.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

class ReadOnlyFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvane-portable-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }

    void TearDown() override {
        fs::permissions(folder_, fs::perms::owner_all);
        fs::remove_all(folder_);
    }

    // Gives the folder's user the store file (when there is one) but not the folder itself.
    void LockFolder() {
        if (fs::exists(StorePath()) && ::geteuid() == 0) {
            ASSERT_EQ(::chown(StorePath().c_str(), kNobody, kNobody), 0);
        }
        fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    }

    // Runs action as a user without write access to the folder and returns what it returned.
    static std::string AsFolderUser(const std::function<std::string()>& action) {
        if (::geteuid() != 0) {
            return action();
        }
        int channel[2];
        if (::pipe(channel) != 0) {
            return "no pipe";
        }
        const pid_t child = ::fork();
        if (child < 0) {
            return "no child";
        }
        if (child == 0) {
            ::close(channel[0]);
            std::string answer = "could not become nobody";
            try {
                if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
                    answer = action();
                }
            } catch (...) {
                ::_exit(1);  // never back into the test runner from the child
            }
            const ssize_t written = ::write(channel[1], answer.data(), answer.size());
            ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
        }
        ::close(channel[1]);
        std::string answer;
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0) {
            answer.append(buffer, static_cast<std::size_t>(count));
        }
        ::close(channel[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        return answer;
    }

    std::string StorePath() const { return (folder_ / kStoreFileName).string(); }

    fs::path folder_;
    const std::string key_ = MakeKeyText("portable");
};

// A fresh folder unpacked where its user cannot write: the first Add is refused and no store
// appears.
TEST_F(ReadOnlyFolderTest, FirstAddIsDeniedAndCreatesNothing) {
    LockFolder();
    const std::string folder = folder_.string();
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
    AccountStore(folder_.string()).AppendAccount(key_, "Mail", "me", "secret");
    LockFolder();
    const std::string folder = folder_.string();
    const std::string answer = AsFolderUser([&] {
        AccountStore store(folder);
        const std::string added =
            MessageOf([&] { store.AppendAccount(key_, "Bank", "me", "1234"); });
        const std::string deleted = MessageOf([&] {
            store.CopyRecordsExcept(key_, "Mail", kFilteredTempName, CopyOrder::StoreFirst);
        });
        return added + "|" + deleted;
    });
    EXPECT_EQ(answer, std::string("no error|") + kAccessDeniedMessage);
    std::vector<std::string> names;
    AccountStore(folder_.string()).LoadNames(key_, names);
    EXPECT_EQ(names, (std::vector<std::string>{"Mail", "Bank"}));
    EXPECT_FALSE(fs::exists(folder_ / kFilteredTempName));
}

}  // namespace
}  // namespace orvane
