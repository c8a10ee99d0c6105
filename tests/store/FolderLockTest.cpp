// SPDX-License-Identifier: GPL-3.0-or-later
// One writer per store: the lock on the folder of the store, contended from other processes
// (forked children) and from other sessions of this process; where no lock can be had; who holds
// it; and what its holder removes of what killed runs left.
#include "store/FolderLock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLockFile>
#include <QString>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "store/Leftovers.h"
#include "store/RecordFile.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/Errors.h"
#include "tests/support/Files.h"
#include "tests/support/KilledRun.h"
#include "tests/support/Nobody.h"
#include "tests/support/Settings.h"

extern char** environ;

namespace orvane {
namespace {

namespace fs = std::filesystem;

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

// What a child holds until it is released: a lock, or anything else whose life is the hold.
using Hold = std::function<std::shared_ptr<void>()>;

Hold FolderLockOn(const std::string& folder) {
    return [folder] { return std::make_shared<FolderLock>(folder); };
}

// Another process that tries to take what hold takes (by default the lock on folder) and, when
// it got it, holds it until Release(). Answer() is what its attempt gave: kGranted, or the
// message of its error.
class LockInChild {
public:
    explicit LockInChild(const std::string& folder) : LockInChild(FolderLockOn(folder)) {}
    explicit LockInChild(const Hold& hold) {
        auto [answerIn, answerOut] = MakePipe();
        auto [releaseIn, releaseOut] = MakePipe();
        child_ = ::fork();
        if (child_ < 0) {
            throw std::runtime_error("no child");
        }
        if (child_ == 0) {
            answerIn->Close();
            releaseOut->Close();
            RunChild(hold, *answerOut, *releaseIn);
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
    pid_t Pid() const { return child_; }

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
    [[noreturn]] static void RunChild(const Hold& hold, PipeEnd& answerOut, PipeEnd& releaseIn) {
        std::shared_ptr<void> held;
        std::string answer = kGranted;
        try {
            held = hold();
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

// A folder where this user may make no lock file gives no lock to take: the user is asked, and
// only a yes goes on without one. Root ignores modes, so as root the attempts run in a child
// that has become "nobody".
TEST_F(FolderLockTest, AFolderWithoutRoomForTheLockFileAsksBeforeGoingOnWithoutALock) {
    const std::string readOnly = folder_ / "read-only";
    ASSERT_EQ(::mkdir(readOnly.c_str(), 0555), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0555), 0);  // whatever the umask took away
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0711), 0);
    const auto attempt = [&] {
        std::string answers =
            test::MessageOf<NoLockAvailable>([&] { const FolderLock lock(readOnly); });
        for (const bool yes : {false, true}) {
            int asked = 0;
            StoreSession session(readOnly, NoSettings());
            answers += std::string(" / ") + (session.Lock([&] {
                           ++asked;
                           return yes;
                       })
                                                 ? "goes on"
                                                 : "declined");
            answers += " asked " + std::to_string(asked);
        }
        return answers;
    };
    EXPECT_EQ(::geteuid() == 0 ? test::AsNobody(attempt) : attempt(),
              "No lock can be had on the folder of the store / declined asked 1 / goes on asked 1");
}

// The lock file is this user's alone: one that another account made, one others may open, a
// link or a pipe in its place is no lock (and is left as it is); the lock file made is 0600 and
// goes when its holder lets go.
TEST_F(FolderLockTest, OnlyALockFileOfThisUsersAloneIsALock) {
    const std::string lockFile = folder_ / ".orvane.lock";
    {
        const FolderLock lock(folder_.path());
        struct stat info {};
        ASSERT_EQ(::lstat(lockFile.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0600U);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(lockFile))) << "the holder let go";

    const test::TempFolder elsewhere{"orvane-lock-target"};
    const std::string target = elsewhere / "target";
    test::WriteBytes(target, "not a lock");
    const std::vector<std::pair<std::string, std::function<void()>>> planted = {
        {"wider mode",
         [&] {
             test::WriteBytes(lockFile, "");
             ASSERT_EQ(::chmod(lockFile.c_str(), 0644), 0);
         }},
        {"another owner",
         [&] {
             test::WriteBytes(lockFile, "");
             ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
             ASSERT_EQ(::chown(lockFile.c_str(), test::kNobody, test::kNobody), 0);
         }},
        {"a link", [&] { fs::create_symlink(target, lockFile); }},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
    };
    for (const auto& [what, plant] : planted) {
        SCOPED_TRACE(what);
        if (what == "another owner" && ::geteuid() != 0) {
            continue;  // only root gives a file away
        }
        fs::remove(lockFile);
        plant();
        EXPECT_EQ(test::MessageOf<NoLockAvailable>([&] { const FolderLock lock(folder_.path()); }),
                  "No lock can be had on the folder of the store");
        EXPECT_TRUE(fs::exists(fs::symlink_status(lockFile))) << "it stays as it was";
        EXPECT_EQ(test::ReadBytes(target), "not a lock");
    }
}

// Two program folders whose data.dat lead to one store (a copy of the program beside a link to
// the real store) share one lock: the folder of the file the links lead to.
TEST_F(FolderLockTest, ProgramFoldersLinkingOneStoreShareItsLock) {
    const std::string real = folder_ / "real";
    const std::string linked = folder_ / "linked";
    const std::string relative = folder_ / "relative";
    const std::string chained = folder_ / "chained";
    for (const std::string& folder : {real, linked, relative, chained}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    // The store need not exist yet: its folder is still the one the link leads to.
    ASSERT_EQ(::symlink((real + "/data.dat").c_str(), (linked + "/data.dat").c_str()), 0);
    ASSERT_EQ(::symlink("../real/data.dat", (relative + "/data.dat").c_str()), 0);
    ASSERT_EQ(::symlink((linked + "/data.dat").c_str(), (chained + "/data.dat").c_str()), 0);
    for (const bool storeExists : {false, true}) {
        if (storeExists) {
            test::WriteBytes(real + "/data.dat", std::string(768, 'A'));
        }
        for (const std::string& first : {real, linked, relative, chained}) {
            auto holder = std::make_unique<StoreSession>(first, NoSettings());
            ASSERT_TRUE(holder->Lock());
            for (const std::string& second : {real, linked, relative, chained}) {
                StoreSession contender(second, NoSettings());
                EXPECT_EQ(test::MessageOf<StoreBusy>([&] { contender.Lock(); }), kStoreBusyMessage)
                    << first << " held, " << second << " taken, store exists: " << storeExists;
            }
            EXPECT_EQ(LockInChild(real).Answer(), kStoreBusyMessage) << first;
            holder.reset();
            StoreSession after(chained, NoSettings());
            EXPECT_TRUE(after.Lock()) << first << " released";
        }
    }
    // The program folder of the link is not the store's: it stays free for another store.
    StoreSession holder(linked, NoSettings());
    ASSERT_TRUE(holder.Lock());
    EXPECT_EQ(LockInChild(linked).Answer(), kGranted);
}

// The lock's seam fails flock as a file system without locks does: the user is asked, a no (or
// no one to answer) ends having touched nothing, not even the leftovers of killed runs, which
// may then be another run's files in the making.
TEST_F(FolderLockTest, WhereTheFileSystemGivesNoLockTheUserIsAsked) {
    for (const int error : {EOPNOTSUPP, ENOLCK, EINVAL}) {
        SCOPED_TRACE(error);
        std::vector<std::string> lockedFolders;
        const ScopedLockFault noLocks([&](const std::string& folder) {
            lockedFolders.push_back(folder);
            return error;
        });
        test::WriteBytes(folder_ / "hey.dat", "another run's rewrite");
        EXPECT_EQ(test::MessageOf<NoLockAvailable>([&] { const FolderLock lock(folder_.path()); }),
                  "No lock can be had on the folder of the store");

        StoreSession unanswered(folder_.path(), NoSettings());
        EXPECT_FALSE(unanswered.Lock()) << "no one to answer is a no";
        int asked = 0;
        StoreSession declined(folder_.path(), NoSettings());
        EXPECT_FALSE(declined.Lock([&] {
            ++asked;
            return false;
        }));
        StoreSession agreed(folder_.path(), NoSettings());
        EXPECT_TRUE(agreed.Lock([&] {
            ++asked;
            return true;
        }));
        EXPECT_TRUE(agreed.Lock([&] {
            ++asked;
            return false;
        })) << "asked again";
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(test::TryReadBytes(folder_ / "hey.dat"), "another run's rewrite");
        EXPECT_EQ(lockedFolders.size(), 4U);
    }
}

// The holder of a store's lock is found from /proc/locks by the lock file's device and inode; a
// holder that is no run of Orvane (here the test itself, which names no front end) is told as
// unknown, and the message is the plain one.
TEST_F(FolderLockTest, TheHolderOfTheLockIsFoundAndNamedOnlyWhenItIsOrvane) {
    EXPECT_FALSE(FlockHolder(folder_.path())) << "nobody holds it yet";
    {
        const LockInChild holder(folder_.path());
        ASSERT_EQ(holder.Answer(), kGranted);
        EXPECT_EQ(FlockHolder(folder_.path()), holder.Pid());
        const test::TempFolder other{"orvane-lock-other"};
        EXPECT_FALSE(FlockHolder(other.path())) << "another folder's holder";
        try {
            const FolderLock lock(folder_.path());
            ADD_FAILURE() << "locked a held folder";
        } catch (const StoreBusy& busy) {
            EXPECT_EQ(busy.Holder(), LockHolder::Unknown);
            EXPECT_STREQ(busy.what(), kStoreBusyMessage);
        }
    }
    const FolderLock mine(folder_.path());
    EXPECT_EQ(FlockHolder(folder_.path()), ::getpid());
    try {
        const FolderLock again(folder_.path());
        ADD_FAILURE() << "locked a held folder";
    } catch (const StoreBusy& busy) {
        EXPECT_EQ(busy.Holder(), LockHolder::Unknown) << "this process is no other run";
    }
}

// A program that merely carries the terminal front end's name and holds the lock file (here
// flock(1), copied as "orvane-cli") is no run of Orvane: the plain message, no name.
TEST_F(FolderLockTest, AProgramCalledOrvaneCliIsNotTakenForIt) {
    const std::string flock = "/usr/bin/flock";
    if (!fs::exists(flock)) {
        GTEST_SKIP() << "no flock(1)";
    }
    const std::string impostor = folder_ / "orvane-cli";
    fs::copy_file(flock, impostor);
    const std::string lockFile = folder_ / ".orvane.lock";
    test::WriteBytes(lockFile, "");
    ASSERT_EQ(::chmod(lockFile.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(impostor.c_str(), "orvane-cli", lockFile.c_str(), "sleep", "30", nullptr);
        ::_exit(127);
    }
    for (int i = 0; i < 500 && FlockHolder(folder_.path()) != child; ++i) {
        ::usleep(20000);
    }
    EXPECT_EQ(FlockHolder(folder_.path()), child);
    try {
        const FolderLock lock(folder_.path());
        ADD_FAILURE() << "locked a held folder";
    } catch (const StoreBusy& busy) {
        EXPECT_EQ(busy.Holder(), LockHolder::Unknown);
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
}

// --- Leftovers of killed runs ---

class Leftovers : public FolderLockTest {
protected:
    static std::string SettingsFolder() { return FolderOf(test::SettingsFilePath()); }
    // What stays of the folder's names once a session over programFolder holds the store.
    static std::vector<std::string> AfterLock(
        const std::string& programFolder, const std::string& folder,
        StoreSession::Leftovers leftovers = StoreSession::Leftovers::Remove) {
        StoreSession session(programFolder, NoSettings());
        EXPECT_TRUE(session.Lock({}, leftovers));
        return test::FileNames(folder);
    }
};

TEST_F(Leftovers, TheHolderRemovesWhatAKilledRunRecordedAndNothingElse) {
    const std::string app = folder_ / "app";
    ASSERT_EQ(::mkdir(app.c_str(), 0700), 0);
    test::WriteBytes(app + "/data.dat", std::string(768, 'A'));
    // The user's own files named like the program's: no run made them.
    for (const char* name : {"hey.dat", "hey.sde", ".orvane-a1B2c3", ".orvane-notes1"}) {
        test::WriteBytes(app + "/" + name, "the user's own");
    }
    EXPECT_EQ(AfterLock(app, app),
              (std::vector<std::string>{".orvane-a1B2c3", ".orvane-notes1", ".orvane.lock",
                                        "data.dat", "hey.dat", "hey.sde"}))
        << "files by their names alone stay";
    for (const char* name : {"hey.dat", "hey.sde", ".orvane-a1B2c3", ".orvane-notes1"}) {
        EXPECT_EQ(test::ReadBytes(app + "/" + name), "the user's own") << name;
        fs::remove(app + "/" + name);
    }

    test::LeaveAsKilledRun(app, {"hey.dat", ".orvane-Zz9yX8", ".orvane-Qq1wW2"});
    EXPECT_EQ(AfterLock(app, app, StoreSession::Leftovers::Keep),
              (std::vector<std::string>{".orvane-Qq1wW2", ".orvane-Zz9yX8", ".orvane.lock",
                                        "data.dat", "hey.dat"}))
        << "a check's lock removes nothing";
    // The user put a file of their own in the place of one (the recorded file is gone).
    fs::remove(app + "/.orvane-Qq1wW2");
    test::WriteBytes(app + "/.orvane-Qq1wW2", "the user's own, made since");
    EXPECT_EQ(AfterLock(app, app),
              (std::vector<std::string>{".orvane-Qq1wW2", ".orvane.lock", "data.dat"}));
    EXPECT_EQ(test::ReadBytes(app + "/.orvane-Qq1wW2"), "the user's own, made since");
    EXPECT_EQ(test::FileNames(app), (std::vector<std::string>{".orvane-Qq1wW2", "data.dat"}))
        << "the records are settled: the lock file went with its holder";

    // A change mark and its re-sealed store are the sign-in's to settle.
    test::LeaveAsKilledRun(app, {"hey.sde", "hey.dat"});
    test::WriteBytes(app + "/hey.key", "a change mark");
    EXPECT_EQ(AfterLock(app, app), (std::vector<std::string>{".orvane-Qq1wW2", ".orvane.lock",
                                                             "data.dat", "hey.key", "hey.sde"}));
}

// A linked store: what a killed run left beside the file it links to goes; the program folder's
// files of such names are nobody's leftovers (no run writes there).
TEST_F(Leftovers, ALinkedStoresLeftoversGoBesideTheStoreAndNothingInTheProgramFolder) {
    const std::string real = folder_ / "real";
    const std::string app = folder_ / "app";
    for (const std::string& folder : {real, app}) {
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    }
    test::WriteBytes(real + "/data.dat", std::string(768, 'A'));
    ASSERT_EQ(::symlink((real + "/data.dat").c_str(), (app + "/data.dat").c_str()), 0);
    test::LeaveAsKilledRun(real, {".orvane-Qw3rty", "hey.sde"});
    for (const char* name : {"hey.dat", ".orvane-abc123", ".orvane-notes1"}) {
        test::WriteBytes(app + "/" + name, "the user's own");
    }
    StoreSession session(app, NoSettings());
    ASSERT_TRUE(session.Lock());
    EXPECT_EQ(test::FileNames(real), (std::vector<std::string>{".orvane.lock", "data.dat"}));
    EXPECT_EQ(test::FileNames(app), (std::vector<std::string>{".orvane-abc123", ".orvane-notes1",
                                                              "data.dat", "hey.dat"}));
}

// A leftover the holder cannot remove (another user's, in a sticky shared folder) fails no
// command: it stays recorded, and the check lists it. As root the run happens as "nobody".
TEST_F(Leftovers, OneThatCannotBeRemovedFailsNothingAndTheCheckListsIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user";
    }
    const std::string shared = folder_ / "shared";
    ASSERT_EQ(::mkdir(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);
    const std::string left = test::AsNobody([&] {
        test::LeaveAsKilledRun(shared, {"hey.dat"});
        return std::string("left");
    });
    ASSERT_EQ(left, "left");
    // The killed run's file now belongs to root: nobody may not remove it from a sticky folder.
    ASSERT_EQ(::chown((shared + "/hey.dat").c_str(), 0, 0), 0);
    const std::string seen = test::AsNobody([&] {
        StoreSession session(shared, NoSettings());
        std::string out = session.Lock() ? "locked" : "refused";
        out += " / " + std::to_string(StoreLeftovers(shared).size());
        return out;
    });
    EXPECT_EQ(seen, "locked / 1");
    EXPECT_TRUE(fs::exists(shared + "/hey.dat"));
}

// Files named like Qt's temporaries of pro.conf are never taken for leftovers (a copy the user
// made, "pro.conf.backup", looks just like one); a stale lock file of Qt's goes with the next
// holder of a store, and while a living process holds it, it stays.
TEST_F(Leftovers, CopiesOfTheSettingsStayAndOnlyAStaleQtLockGoes) {
    const std::string settings = test::SettingsFilePath();
    fs::create_directories(SettingsFolder());
    test::WriteBytes(settings, "[General]\nButt=x\n");
    const auto qtLock = [settings] {
        auto lock = std::make_shared<QLockFile>(QString::fromStdString(settings + ".lock"));
        if (!lock->tryLock(0)) {
            throw Error("no Qt lock");
        }
        return lock;
    };
    {
        // Killed while it held the lock: the child ends without unlocking.
        const LockInChild killed(qtLock);
        ASSERT_EQ(killed.Answer(), kGranted);
    }
    for (const char* copy : {".backup", ".Ab12Cd", ".lock.bak"}) {
        test::WriteBytes(settings + copy, "the user's copy");
    }
    EXPECT_EQ(SettingsLeftovers(), (std::vector<std::string>{settings + ".lock"}));
    EXPECT_EQ(AfterLock(folder_.path(), SettingsFolder()),
              (std::vector<std::string>{"pro.conf", "pro.conf.Ab12Cd", "pro.conf.backup",
                                        "pro.conf.lock.bak"}));
    {
        const LockInChild living(qtLock);
        ASSERT_EQ(living.Answer(), kGranted);
        EXPECT_TRUE(SettingsLeftovers().empty());
        EXPECT_EQ(AfterLock(folder_.path(), SettingsFolder()),
                  (std::vector<std::string>{"pro.conf", "pro.conf.Ab12Cd", "pro.conf.backup",
                                            "pro.conf.lock", "pro.conf.lock.bak"}));
    }
    EXPECT_EQ(test::TryReadBytes(settings), "[General]\nButt=x\n");
    EXPECT_EQ(test::TryReadBytes(settings + ".backup"), "the user's copy");
}

}  // namespace
}  // namespace orvane
