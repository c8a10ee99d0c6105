// SPDX-License-Identifier: GPL-3.0-or-later
// The export's file below the executable: written with no name, or, where the file system
// makes no file without one (forced through the fault seam of the file layer), under a hidden
// name that a failure and the signals that end a run take away. The signal cases run in a
// forked child that the seam makes signal itself in the middle of the writing.
#include "transfer/ExportFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "store/RecordFile.h"
#include "store/StoreErrors.h"
#include "tests/support/Files.h"
#include "transfer/Csv.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {
namespace {

using test::FileNames;
using test::ReadBytes;

const std::string kBlock(64 * 1024, 'p');

// The seam: no file without a name in folder (as on a file system that refuses O_TMPFILE),
// and onWrite called at each block written.
ScopedFileFault NoUnnamedFiles(const std::string& folder, std::function<int(int)> onWrite) {
    auto writes = std::make_shared<int>(0);
    return ScopedFileFault([folder, onWrite, writes](FileStep step, const std::string& path) {
        if (step == FileStep::Create && path == folder) {
            return EOPNOTSUPP;
        }
        return step == FileStep::Write ? onWrite(++*writes) : 0;
    });
}

bool HasHiddenFile(const std::string& folder) {
    for (const std::string& name : FileNames(folder)) {
        if (name.rfind(kUniqueNamePrefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

// Exports three blocks to target in a forked child, under the seam makeSeam gives there; the
// child's wait status (exit 0 when the export finished, 4 when it threw).
int ExportInChild(const std::string& target, const bool replace,
                  const std::function<ScopedFileFault()>& makeSeam) {
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "no child";
        return -1;
    }
    if (child == 0) {
        try {
            const ScopedFileFault seam = makeSeam();
            ExportFile file(target, replace);
            for (int i = 0; i < 3; ++i) {
                file.Write(kBlock);
            }
            file.Finish();
            ::_exit(0);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
}

TEST(ExportFile, WithoutUnnamedFilesTheHiddenFileGoesWithTheSignalThatEndsTheRun) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE}) {
        const test::TempFolder folder("orvane-export");
        const int status = ExportInChild(folder / "accounts.csv", false, [&] {
            return NoUnnamedFiles(folder.path(), [&](int write) {
                if (write == 2) {
                    // The hidden file holds the first block now; no hidden file: status 3.
                    if (!HasHiddenFile(folder.path())) {
                        ::_exit(3);
                    }
                    ::raise(signal);
                }
                return 0;
            });
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << "signal " << signal << ": exit " << WEXITSTATUS(status);
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(FileNames(folder.path()), std::vector<std::string>{}) << "signal " << signal;
    }
}

// Where the file system makes files without a name, an export replacing a file (--force, or
// Yes to "Replace it?") killed (SIGKILL) before any one of its file steps leaves no name but the
// target's: the old file whole, the new one whole, or, killed between the removal of the old
// name and the link of the new file, neither. No hidden file holds clear text at any moment.
TEST(ExportFile, AReplacementKilledAtAnyStepLeavesNoOtherFile) {
    const std::string old = "name,account,password\r\nold,o,0ld\r\n";
    for (const bool exists : {true, false}) {
        bool reachedTheEnd = false;
        for (int crashAt = 1; !reachedTheEnd; ++crashAt) {
            SCOPED_TRACE("step " + std::to_string(crashAt) + (exists ? ", over a file" : ""));
            const test::TempFolder folder("orvane-export");
            const std::string target = folder / "accounts.csv";
            if (exists) {
                test::WriteBytes(target, old);
            }
            auto steps = std::make_shared<int>(0);
            const int status = ExportInChild(target, true, [&] {
                return ScopedFileFault([&, steps](FileStep, const std::string&) {
                    if (++*steps == crashAt) {
                        ::raise(SIGKILL);
                    }
                    return 0;
                });
            });
            reachedTheEnd = WIFEXITED(status);
            if (reachedTheEnd) {
                EXPECT_EQ(WEXITSTATUS(status), 0);
            } else {
                ASSERT_TRUE(WIFSIGNALED(status));
                EXPECT_EQ(WTERMSIG(status), SIGKILL);
            }
            const std::vector<std::string> names = FileNames(folder.path());
            EXPECT_TRUE(names.empty() || names == std::vector<std::string>{"accounts.csv"})
                << names.size() << " names, the first " << names.front();
            if (!names.empty()) {
                const std::string content = ReadBytes(target);
                EXPECT_TRUE(content == old || content == kBlock + kBlock + kBlock)
                    << content.size() << " bytes";
            }
            if (reachedTheEnd) {
                EXPECT_EQ(ReadBytes(target), kBlock + kBlock + kBlock);
            }
            ASSERT_LT(crashAt, 50) << "the export never ends";
        }
    }
}

TEST(ExportFile, AFailedWriteLeavesNothingAndAFinishedOneIsTheFileAlone) {
    for (const bool unnamed : {true, false}) {
        const test::TempFolder folder("orvane-export");
        const std::string target = folder / "accounts.csv";
        const auto seam = [&](std::function<int(int)> onWrite) {
            if (unnamed) {
                return ScopedFileFault([onWrite](FileStep step, const std::string&) {
                    return step == FileStep::Write ? onWrite(0) : 0;
                });
            }
            return NoUnnamedFiles(folder.path(), onWrite);
        };
        {
            const ScopedFileFault full = seam([](int) { return ENOSPC; });
            EXPECT_THROW(
                {
                    ExportFile file(target, false);
                    file.Write(kBlock);
                    file.Write(kBlock);
                },
                FileError);
        }
        EXPECT_EQ(FileNames(folder.path()), std::vector<std::string>{}) << unnamed;

        const ScopedFileFault none = seam([](int) { return 0; });
        {
            ExportFile file(target, false);
            file.Write("first\n");
            file.Finish();
        }
        EXPECT_EQ(ReadBytes(target), "first\n");
        struct stat info {};
        ASSERT_EQ(::stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600U) << unnamed;
        // Over it only when told; then in one rename.
        EXPECT_THROW(
            {
                ExportFile file(target, false);
                file.Write("second\n");
                file.Finish();
            },
            ExportTargetRefused);
        EXPECT_EQ(ReadBytes(target), "first\n");
        {
            ExportFile file(target, true);
            file.Write("second\n");
            file.Finish();
        }
        EXPECT_EQ(ReadBytes(target), "second\n");
        EXPECT_EQ(FileNames(folder.path()), std::vector<std::string>{"accounts.csv"}) << unnamed;
    }
}

// --- The CSV reader ---

// The records of text as the reader gives them when its source hands over block bytes a time.
std::vector<std::vector<std::string>> Records(const std::string& text, std::size_t block) {
    std::size_t at = 0;
    CsvReader reader([&](char* data, std::size_t size) {
        const std::size_t count = std::min({size, block, text.size() - at});
        std::copy_n(text.data() + at, count, data);
        at += count;
        return count;
    });
    std::vector<std::vector<std::string>> records;
    CsvRecord record;
    while (reader.Next(record)) {
        records.push_back(record.fields);
        records.back().push_back("@" + std::to_string(record.line));
    }
    return records;
}

TEST(CsvReader, GivesTheSameRecordsHoweverTheSourceCutsItsBlocks) {
    const std::string text =
        "\xEF\xBB\xBFname,account,password\r\n"
        "\r\n"
        "\"a, \"\"b\"\"\",\"two\r\nlines\",\r\n"
        "x,,\"\"\n"
        "last,row,end";
    const std::vector<std::vector<std::string>> expected = {
        {"name", "account", "password", "@1"},
        {"a, \"b\"", "two\r\nlines", "", "@3"},
        {"x", "", "", "@5"},
        {"last", "row", "end", "@6"},
    };
    for (const std::size_t block : {1U, 2U, 3U, 5U, 64U * 1024U}) {
        EXPECT_EQ(Records(text, block), expected) << "blocks of " << block;
    }
}

}  // namespace
}  // namespace orvane::transfer
