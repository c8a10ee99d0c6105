// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/RecordFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "StoreTestSupport.h"
#include "tests/support/Child.h"

namespace orvane {
namespace {

using test::TempFolder;

// The message of the file error that work throws, or "no error".
const auto MessageOf = test::MessageOf<FileError>;

AccountRecord Filled(char value) {
    AccountRecord record;
    std::memset(&record, value, sizeof record);
    return record;
}

// Lowers the limit of open files so that the next open fails with EMFILE; restores it after.
class ScopedNoFreeDescriptor {
public:
    ScopedNoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        rlimit low = saved_;
        low.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &low);
    }
    ~ScopedNoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
    ScopedNoFreeDescriptor(const ScopedNoFreeDescriptor&) = delete;
    ScopedNoFreeDescriptor& operator=(const ScopedNoFreeDescriptor&) = delete;

private:
    rlimit saved_{};
};

TEST(RecordFileErrors, RealFailuresGiveTheirMessages) {
    const TempFolder folder;
    test::WriteBytes(folder / "plain", "x");
    test::WriteBytes(folder / "partial", std::string(kRecordSize + 100, 'p'));
    struct Case {
        const char* what;
        std::function<void()> work;
        std::string message;
    };
    const Case cases[] = {
        {"missing file", [&] { RecordFile().OpenExisting(folder / "missing"); },
         kFileNotFoundMessage},
        {"missing folder, open", [&] { RecordFile().OpenExisting(folder / "no/such"); },
         kInvalidFilenameMessage},
        {"missing folder, create", [&] { RecordFile().Create(folder / "no/such"); },
         kInvalidFilenameMessage},
        {"file as folder", [&] { RecordFile().Create(folder / "plain/x"); },
         kInvalidFilenameMessage},
        {"name too long", [&] { RecordFile().Create(folder / std::string(300, 'n')); },
         kInvalidFilenameMessage},
        {"empty name", [&] { RecordFile().OpenExisting(""); }, kInvalidFilenameMessage},
        {"rename of a missing file", [&] { RenameFile(folder / "missing", folder / "b"); },
         kFileNotFoundMessage},
        {"too many files",
         [&] {
             const ScopedNoFreeDescriptor limit;
             RecordFile().Create(folder / "new");
         },
         kTooManyOpenFilesMessage},
        {"partial record",
         [&] {
             RecordFile file;
             file.OpenExisting(folder / "partial");
             AccountRecord record;
             file.ReadRecord(record);
             file.ReadRecord(record);
         },
         kReadBeyondEndMessage},
        {"full device",
         [&] {
             RecordFile file;
             file.Create("/dev/full");
             file.WriteRecord(Filled('w'));
         },
         kDiskFullMessage},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessageOf(c.work), c.message) << c.what;
    }
    // Creating a device to write to it leaves the device's mode alone.
    struct stat info {};
    ASSERT_EQ(::stat("/dev/full", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0666u);
}

// Steps that root cannot make fail for real fail through the seam; every row also shows that
// the file is closed on the failing path.
TEST(RecordFileErrors, SeamFailsEachStepAndTheFileIsClosed) {
    const TempFolder folder;
    struct Case {
        FileStep step;
        int error;
        std::string message;
    };
    const Case cases[] = {
        {FileStep::Open, EACCES, kAccessDeniedMessage},
        {FileStep::Open, EROFS, kAccessDeniedMessage},
        {FileStep::Size, EIO, "I/O error 5: The disk or device failed to read or write"},
        {FileStep::Seek, EOVERFLOW, "I/O error 75: The file is too large"},
        {FileStep::Read, EIO, "I/O error 5: The disk or device failed to read or write"},
        {FileStep::Write, ENOSPC, kDiskFullMessage},
        {FileStep::Write, EPERM, kAccessDeniedMessage},
        {FileStep::Sync, EIO, "I/O error 5: The disk or device failed to read or write"},
        {FileStep::Close, EIO, "I/O error 5: The disk or device failed to read or write"},
        {FileStep::Rename, EXDEV, "I/O error 18: The files are on different file systems"},
        {FileStep::Erase, EBUSY, "I/O error 16: The file or device is in use"},
        {FileStep::SyncFolder, EACCES, kAccessDeniedMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.step));
        test::WriteBytes(folder / "data.dat", std::string(kRecordSize, 'a'));
        const int openBefore = test::OpenDescriptorCount();
        const ScopedFileFault fault(
            [&](FileStep step, const std::string&) { return step == c.step ? c.error : 0; });
        EXPECT_EQ(MessageOf([&] {
                      RecordFile file;
                      file.OpenExisting(folder / "data.dat");
                      AccountRecord record;
                      file.Seek(file.RecordCount() - 1);
                      file.ReadRecord(record);
                      EXPECT_TRUE(file.AtEnd());
                      file.WriteRecord(record);
                      file.Sync();
                      file.Close();
                      RenameFile(folder / "data.dat", folder / "moved.dat");
                      EraseFile(folder / "moved.dat");
                      SyncFolder(folder.path());
                  }),
                  c.message);
        EXPECT_EQ(test::OpenDescriptorCount(), openBefore);
    }
}

// Every errno the file layer may meet reads as words: the mapped ones by their own message, the
// rest by their number (for anyone who looks it up) and what it means.
TEST(RecordFileErrors, EveryErrorNumberReadsAsWords) {
    const TempFolder folder;
    const std::string inFolder = folder / "data.dat";
    const std::string inNoFolder = folder / "missing/data.dat";
    const struct {
        int error;
        std::string path;
        std::string message;
    } cases[] = {
        // The messages of their own, unchanged.
        {ENOENT, inFolder, "File not found"},
        {ENOENT, inNoFolder, "Invalid filename"},
        {ENOTDIR, inFolder, "Invalid filename"},
        {ENAMETOOLONG, inFolder, "Invalid filename"},
        {EINVAL, inFolder, "Invalid filename"},
        {EMFILE, inFolder, "Too many open files"},
        {ENFILE, inFolder, "Too many open files"},
        {EACCES, inFolder, "File access denied"},
        {EPERM, inFolder, "File access denied"},
        {EROFS, inFolder, "File access denied"},
        {ENOSPC, inFolder, "Disk full"},
        // The others: the number, then words.
        {EISDIR, inFolder, "I/O error 21: Is a folder"},
        {ESPIPE, inFolder, "I/O error 29: Not a seekable file"},
        {ELOOP, inFolder,
         "I/O error 40: Too many symbolic links in the path, or a link where none may be"},
        {EIO, inFolder, "I/O error 5: The disk or device failed to read or write"},
        {ETXTBSY, inFolder, "I/O error 26: The file is a program that is running"},
        {EBUSY, inFolder, "I/O error 16: The file or device is in use"},
        {EEXIST, inFolder, "I/O error 17: A file of that name exists already"},
        {EXDEV, inFolder, "I/O error 18: The files are on different file systems"},
        {EFBIG, inFolder, "I/O error 27: The file is too large"},
        {EDQUOT, inFolder, "I/O error 122: Disk quota exceeded"},
        // One without words of the program's own: the C library's, in English.
        {ENOMEDIUM, inFolder, "I/O error 123: No medium found"},
        // One nobody knows: the number alone.
        {4000, inFolder, "I/O error 4000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileErrorMessage(c.error, c.path), c.message) << c.error;
    }
}

// Real failures: a folder or a pipe where a file of records should be.
TEST(RecordFileErrors, AFolderOrAPipeInPlaceOfAFileGivesWords) {
    const TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    EXPECT_EQ(MessageOf([&] {
                  RecordFile file;
                  file.OpenExisting(folder / "folder");
              }),
              "I/O error 21: Is a folder");
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const std::string readEnd = "/proc/self/fd/" + std::to_string(pipeEnds[0]);
    EXPECT_EQ(MessageOf([&] {
                  RecordFile file;
                  file.OpenForReading(readEnd);
                  AccountRecord record{};
                  file.ReadRecord(record);
              }),
              "I/O error 29: Not a seekable file");
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
}

TEST(RecordFile, EndAndCountFollowTheByteSize) {
    const TempFolder folder;
    test::WriteBytes(folder / "f", std::string(2 * kRecordSize + 100, 'r'));
    RecordFile file;
    file.OpenExisting(folder / "f");
    EXPECT_EQ(file.RecordCount(), 2u);
    EXPECT_FALSE(file.AtEnd());
    file.Seek(2);
    EXPECT_FALSE(file.AtEnd());  // 100 bytes are left: not at the end, but no whole record
    file.Seek(3);
    EXPECT_TRUE(file.AtEnd());
    file.Seek(1);
    file.WriteRecord(Filled('n'));
    file.Close();
    const std::string bytes = test::ReadBytes(folder / "f");
    EXPECT_EQ(bytes.substr(kRecordSize, kRecordSize), std::string(kRecordSize, 'n'));
    EXPECT_EQ(bytes.size(), 2 * kRecordSize + 100);
}

// Records are read ahead: a long pass crosses buffer boundaries, a write is seen by the next
// read of its place, and a file that grows after its end was reached is read on.
TEST(RecordFile, ReadingAheadKeepsEveryRecordCurrent) {
    const TempFolder folder;
    const std::string path = folder / "f";
    std::string bytes;
    for (int i = 0; i < 30; ++i) {
        bytes += std::string(kRecordSize, static_cast<char>('A' + i));
    }
    test::WriteBytes(path, bytes + "tail");
    RecordFile file;
    file.OpenExisting(path);
    AccountRecord record;
    for (int i = 0; i < 30; ++i) {
        ASSERT_FALSE(file.AtEnd());
        file.ReadRecord(record);
        ASSERT_EQ(record.password.bytes[255], 'A' + i) << i;
    }
    EXPECT_FALSE(file.AtEnd());
    EXPECT_EQ(MessageOf([&] { file.ReadRecord(record); }), kReadBeyondEndMessage);

    file.Seek(0);
    file.ReadRecord(record);
    file.WriteRecord(Filled('w'));  // over record 1, already read ahead
    file.Seek(1);
    file.ReadRecord(record);
    EXPECT_EQ(record.name.bytes[0], 'w');

    file.Seek(30);
    file.WriteRecord(Filled('x'));  // over the tail: the file is whole again
    EXPECT_TRUE(file.AtEnd());
    {
        RecordFile other;  // another writer appends while this file is at its end
        other.OpenExisting(path);
        other.Seek(other.RecordCount());
        other.WriteRecord(Filled('y'));
        other.Close();
    }
    EXPECT_FALSE(file.AtEnd());
    file.ReadRecord(record);
    EXPECT_EQ(record.account.bytes[7], 'y');
    EXPECT_TRUE(file.AtEnd());
    file.Close();
}

TEST(RecordFile, CreateTruncatesAndKeepsRecordsPrivate) {
    const TempFolder folder;
    for (const bool existed : {false, true}) {
        const std::string path = folder / "f";
        if (existed) {
            test::WriteBytes(path, std::string(5000, 'o'));
            ::chmod(path.c_str(), 0644);
        }
        RecordFile file;
        file.Create(path);
        EXPECT_TRUE(file.AtEnd());
        file.Close();
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_size, 0) << existed;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << existed;
    }
}

// A file the program makes anew is never made through a link, nor over a file that is there.
TEST(RecordFile, CreateExclusiveNeverFollowsALinkNorTakesAnExistingFile) {
    const TempFolder folder;
    const TempFolder elsewhere;
    const std::string victim = elsewhere / "victim";
    test::WriteBytes(victim, "keep me");
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> plant;
        std::string message;
    };
    const Case cases[] = {
        {"a free name", [](const std::string&) {}, "no error"},
        {"a file", [](const std::string& path) { test::WriteBytes(path, "old"); },
         "I/O error 17: A file of that name exists already"},
        {"a link to a file elsewhere",
         [&](const std::string& path) { ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0); },
         "I/O error 17: A file of that name exists already"},
        {"a link to nothing",
         [&](const std::string& path) {
             ASSERT_EQ(::symlink((elsewhere / "made").c_str(), path.c_str()), 0);
         },
         "I/O error 17: A file of that name exists already"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder / ("f" + std::to_string(n++));
        c.plant(path);
        EXPECT_EQ(MessageOf([&] {
                      RecordFile file;
                      file.CreateExclusive(path);
                      file.WriteRecord(Filled('n'));
                      file.Close();
                  }),
                  c.message);
        EXPECT_EQ(test::ReadBytes(victim), "keep me");
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "made"));
        if (c.message == "no error") {
            struct stat info {};
            ASSERT_EQ(::lstat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
            EXPECT_EQ(info.st_size, static_cast<off_t>(kRecordSize));
        }
    }
}

// Erasing a name that may be taken removes a link itself, never the file it points to.
TEST(RecordFile, EraseIfPresentRemovesALinkNotItsFile) {
    const TempFolder folder;
    test::WriteBytes(folder / "victim", "keep me");
    ASSERT_EQ(::symlink((folder / "victim").c_str(), (folder / "link").c_str()), 0);
    EraseIfPresent(folder / "link");
    struct stat info {};
    EXPECT_NE(::lstat((folder / "link").c_str(), &info), 0);
    EXPECT_EQ(test::ReadBytes(folder / "victim"), "keep me");
    EXPECT_EQ(MessageOf([&] { EraseIfPresent(folder / "link"); }), "no error") << "a free name";
    std::filesystem::create_directory(folder / "folder");
    EXPECT_EQ(MessageOf([&] { EraseIfPresent(folder / "folder"); }), "I/O error 21: Is a folder");
}

TEST(RecordFile, CreateUniqueMakesANewPrivateFileEachTime) {
    const TempFolder folder;
    RecordFile first;
    RecordFile second;
    first.CreateUnique(folder.path());
    second.CreateUnique(folder.path());
    EXPECT_NE(first.path(), second.path());
    for (const RecordFile* file : {&first, &second}) {
        const std::string name = file->path().substr(folder.path().size() + 1);
        EXPECT_EQ(name.rfind(".orvane-", 0), 0u) << name;
        struct stat info {};
        ASSERT_EQ(::lstat(file->path().c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(MessageOf([&] { RecordFile().CreateUnique(folder / "no-such"); }),
              kInvalidFilenameMessage);
}

TEST(RecordFile, TruncateCutsBackToWholeRecords) {
    const TempFolder folder;
    const std::string path = folder / "f";
    test::WriteBytes(path, std::string(kRecordSize, 'a') + std::string(kRecordSize, 'b') + "part");
    RecordFile file;
    file.OpenExisting(path);
    AccountRecord record;
    file.ReadRecord(record);
    file.ReadRecord(record);  // read ahead to the end: the cut must not be read from memory
    file.Truncate(1);
    EXPECT_EQ(file.RecordCount(), 1u);
    EXPECT_TRUE(file.AtEnd());
    file.Seek(1);
    EXPECT_EQ(MessageOf([&] { file.ReadRecord(record); }), kReadBeyondEndMessage);
    file.Close();
    EXPECT_EQ(test::ReadBytes(path), std::string(kRecordSize, 'a'));

    RecordFile device;  // a device has no length to cut
    device.Create("/dev/full");
    EXPECT_EQ(MessageOf([&] { device.Truncate(0); }), "no error");
}

// Links are followed as Qt's QSaveFile follows them: chains, relative targets from the link's
// folder, a target that does not exist yet; a loop leaves the name as it is.
TEST(RecordFile, ResolveLinksFindsTheFileALinkChainEndsIn) {
    const TempFolder folder;
    const std::string f = folder.path();
    std::filesystem::create_directory(f + "/sub");
    test::WriteBytes(f + "/sub/real", "x");
    const auto link = [&](const std::string& target, const std::string& name) {
        ASSERT_EQ(::symlink(target.c_str(), (f + "/" + name).c_str()), 0);
    };
    link("sub/real", "relative");
    link(f + "/sub/real", "absolute");
    link("relative", "chain");
    link("sub/missing", "dangling");
    link("loop-b", "loop-a");
    link("loop-a", "loop-b");
    link("../real", "sub/up");  // relative to sub, where the link is
    test::WriteBytes(f + "/real", "y");
    struct Case {
        std::string name;
        std::string resolved;
    };
    const Case cases[] = {
        {"sub/real", f + "/sub/real"},    {"relative", f + "/sub/real"},
        {"absolute", f + "/sub/real"},    {"chain", f + "/sub/real"},
        {"dangling", f + "/sub/missing"}, {"loop-a", f + "/loop-a"},
        {"sub/up", f + "/sub/../real"},   {"none", f + "/none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string resolved = ResolveLinks(f + "/" + c.name);
        EXPECT_EQ(std::filesystem::path(resolved).lexically_normal(),
                  std::filesystem::path(c.resolved).lexically_normal());
    }
}

// Opening a file to read never waits: a pipe without a writer and a device open at once and
// say they are no regular file.
TEST(RecordFile, OpenForReadingNeverWaits) {
    const TempFolder folder;
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    test::WriteBytes(folder / "plain", "");
    const std::string answer = test::InChild(
        [&] {
            std::string kinds;
            for (const std::string& path :
                 {folder / "pipe", std::string("/dev/null"), folder.path(), folder / "plain"}) {
                RecordFile file;
                file.OpenForReading(path);
                kinds += file.IsRegular() ? 'r' : '-';
            }
            return kinds;
        },
        20);
    EXPECT_EQ(answer, "---r");
}

}  // namespace
}  // namespace orvane
