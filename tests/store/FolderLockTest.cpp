// One writer per store: the lock on the program folder, contended from other processes (forked
// children) and from other sessions of this process.
#include "store/FolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "store/StoreSession.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/Nobody.h"

extern char** environ;

namespace orvane {
namespace {

// What an attempt that got the lock (or went on without one) answers instead of a message.
constexpr const char* kGranted = "granted";

// One end of a pipe, closed on every path.
class PipeEnd {
public:
    explicit PipeEnd(int fd = -1) : fd_(fd) {}
    ~PipeEnd() { Close(); }
    PipeEnd(const PipeEnd&) = delete;
    PipeEnd& operator=(const PipeEnd&) = delete;
    int get() const { return fd_; }
    void Close() {
        if (fd_ >= 0) {
            ::close(std::exchange(fd_, -1));
        }
    }

private:
    int fd_;
};

// Both ends of a new pipe, closed across exec: a started program gets only what it is given.
std::pair<std::unique_ptr<PipeEnd>, std::unique_ptr<PipeEnd>> MakePipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
    }
    return {std::make_unique<PipeEnd>(ends[0]), std::make_unique<PipeEnd>(ends[1])};
}

// Another process that tries to lock folder and, when it got the lock, holds it until
// Release(). Answer() is what its attempt gave: kGranted, or the message of its error.
class LockInChild {
public:
    explicit LockInChild(const std::string& folder) {
        auto [answerIn, answerOut] = MakePipe();
        auto [releaseIn, releaseOut] = MakePipe();
        child_ = ::fork();
        if (child_ < 0) {
            throw std::runtime_error("no child");
        }
        if (child_ == 0) {
            answerIn->Close();
            releaseOut->Close();
            RunChild(folder, *answerOut, *releaseIn);
        }
        answerOut->Close();
        releaseIn->Close();
        release_ = std::move(releaseOut);
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(answerIn->get(), buffer, sizeof buffer)) > 0) {
            answer_.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ~LockInChild() { Release(); }
    LockInChild(const LockInChild&) = delete;
    LockInChild& operator=(const LockInChild&) = delete;

    const std::string& Answer() const { return answer_; }

    // Lets the child end, and with it its lock.
    void Release() {
        if (child_ > 0) {
            release_->Close();
            int status = 0;
            ::waitpid(std::exchange(child_, -1), &status, 0);
        }
    }

private:
    // The child answers, closes its end of the answer and waits until this process lets it
    // end; it never returns into the test runner.
    [[noreturn]] static void RunChild(const std::string& folder, PipeEnd& answerOut,
                                      PipeEnd& releaseIn) {
        std::optional<FolderLock> lock;
        std::string answer = kGranted;
        try {
            lock.emplace(folder);
        } catch (const Error& error) {
            answer = error.what();
        } catch (...) {
            ::_exit(1);
        }
        const bool told = ::write(answerOut.get(), answer.data(), answer.size()) ==
                          static_cast<ssize_t>(answer.size());
        answerOut.Close();
        char ignored = 0;
        while (::read(releaseIn.get(), &ignored, 1) > 0) {
        }
        ::_exit(told ? 0 : 1);
    }

    pid_t child_ = -1;
    std::unique_ptr<PipeEnd> release_;
    std::string answer_;
};

StoreSession::SettingsFactory NoSettings() {
    return [] { return std::unique_ptr<SettingsStore>(); };
}

class FolderLockTest : public ::testing::Test {
protected:
    const test::TempFolder folder_{"orvane-lock"};
};

TEST_F(FolderLockTest, AnotherProcessIsRefusedWhileThisOneHoldsTheFolder) {
    std::optional<FolderLock> held;
    held.emplace(folder_.path());
    {
        const LockInChild contender(folder_.path());
        EXPECT_EQ(contender.Answer(), kStoreBusyMessage);
    }
    held.reset();
    const LockInChild after(folder_.path());
    EXPECT_EQ(after.Answer(), kGranted);
}

TEST_F(FolderLockTest, ThisProcessIsRefusedWhileAnotherHoldsTheFolder) {
    LockInChild holder(folder_.path());
    ASSERT_EQ(holder.Answer(), kGranted);
    EXPECT_EQ(test::MessageOf<StoreBusy>([&] { const FolderLock lock(folder_.path()); }),
              kStoreBusyMessage);
    holder.Release();
    EXPECT_EQ(test::MessageOf([&] { const FolderLock lock(folder_.path()); }), "no error");
}

// Two sessions over one folder in one process: the second is refused until the first is
// destroyed; ending the first (as every sign-in does first) keeps the folder.
TEST_F(FolderLockTest, ASessionHoldsTheFolderUntilItIsDestroyed) {
    auto first = std::make_unique<StoreSession>(folder_.path(), NoSettings());
    StoreSession second(folder_.path(), NoSettings());
    first->Lock();
    EXPECT_EQ(test::MessageOf([&] { first->Lock(); }), "no error")
        << "a session must not contend with itself";
    EXPECT_EQ(test::MessageOf<StoreBusy>([&] { second.Lock(); }), kStoreBusyMessage);
    first->End();
    EXPECT_EQ(test::MessageOf<StoreBusy>([&] { second.Lock(); }), kStoreBusyMessage)
        << "End() released the folder";
    EXPECT_EQ(LockInChild(folder_.path()).Answer(), kStoreBusyMessage);

    first.reset();
    EXPECT_EQ(test::MessageOf([&] { second.Lock(); }), "no error");
    EXPECT_EQ(LockInChild(folder_.path()).Answer(), kStoreBusyMessage)
        << "the second session's lock must hold against other processes too";
}

// A program this one starts (a helper of the desktop, say) must not carry the lock beyond this
// run: the folder's descriptor is closed across exec.
TEST_F(FolderLockTest, AProgramStartedWhileHoldingDoesNotKeepTheFolder) {
    std::optional<FolderLock> held;
    held.emplace(folder_.path());
    auto [input, feed] = MakePipe();
    posix_spawn_file_actions_t actions;
    ASSERT_EQ(::posix_spawn_file_actions_init(&actions), 0);
    ::posix_spawn_file_actions_adddup2(&actions, input->get(), STDIN_FILENO);
    pid_t started = -1;
    char cat[] = "cat";
    char* argv[] = {cat, nullptr};
    const int spawned = ::posix_spawnp(&started, "cat", &actions, nullptr, argv, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0);
    input->Close();

    held.reset();
    EXPECT_EQ(LockInChild(folder_.path()).Answer(), kGranted)
        << "the started program, still running, holds the folder";

    feed->Close();  // cat reads to the end and ends
    int status = 0;
    ASSERT_EQ(::waitpid(started, &status, 0), started);
}

// A folder this user may write into but not read gives no lock to take: the program goes on as
// it would without one, since such a folder still holds a usable store. Root ignores modes, so
// as root the attempt runs in a child that has become "nobody".
TEST_F(FolderLockTest, AFolderThatCannotBeOpenedGoesOnWithoutALock) {
    const std::string writeOnly = folder_ / "write-only";
    ASSERT_EQ(::mkdir(writeOnly.c_str(), 0333), 0);
    ASSERT_EQ(::chmod(writeOnly.c_str(), 0333), 0);  // whatever the umask took away
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0711), 0);
    const auto attempt = [&] {
        return test::MessageOf([&] {
            const FolderLock first(writeOnly);
            const FolderLock second(writeOnly);
        });
    };
    EXPECT_EQ(::geteuid() == 0 ? test::AsNobody(attempt) : attempt(), "no error");
}

}  // namespace
}  // namespace orvane
