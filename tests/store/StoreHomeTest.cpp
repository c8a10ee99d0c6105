// SPDX-License-Identifier: GPL-3.0-or-later
// Where the store of a run lives: real folders with real modes. Root may write any folder, so
// each unwritable case runs in a child that has become "nobody".
#include "store/StoreHome.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/support/Files.h"
#include "tests/support/Nobody.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMetainfo = "io.github.orvane.Orvane.metainfo.xml";

// The mode bits of path, as "0700", or "none" when there is nothing there.
std::string ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return "none";
    }
    char text[8];
    std::snprintf(text, sizeof text, "%04o", info.st_mode & 07777);
    return text;
}

void SetOrUnset(const char* name, const std::optional<std::string>& value) {
    if (value) {
        ::setenv(name, value->c_str(), 1);
    } else {
        ::unsetenv(name);
    }
}

class StoreHomeTest : public ::testing::Test {
protected:
    StoreHomeTest() {
        // Reachable by "nobody": the folder itself, and home/ as its own.
        fs::permissions(root_.path(), fs::perms::owner_all | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read |
                                          fs::perms::others_exec);
        fs::create_directories(home_);
        GiveToUser(home_);
        ::setenv("HOME", home_.c_str(), 1);
        ::unsetenv("XDG_DATA_HOME");
    }
    ~StoreHomeTest() override {
        for (const auto& entry : fs::recursive_directory_iterator(root_.path())) {
            if (entry.is_directory()) {
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
            }
        }
    }

    // A program folder: mode 0755 (writable by its owner, root) or 0555.
    std::string ProgramFolder(const std::string& relative, const bool writable) const {
        const std::string folder = root_ / relative;
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                    (writable ? fs::perms::owner_write : fs::perms::none) |
                                    fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
        return folder;
    }

    static void GiveToUser(const std::string& path) {
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(path.c_str(), test::kNobody, test::kNobody), 0);
        }
    }

    // What StoreHome(folder) gives to an unprivileged user (nobody, when this is root), with the
    // modes of the folders it answered and of its parent, under umask 0277, which would narrow
    // any mode mkdir is given.
    static std::string AsUser(const std::string& folder) {
        const auto decide = [&folder] {
            ::umask(0277);
            const std::string home = StoreHome(folder);
            return home + " " + ModeOf(home) + " " + ModeOf(fs::path(home).parent_path());
        };
        return ::geteuid() == 0 ? test::AsNobody(decide) : decide();
    }

    const test::TempFolder root_;
    const std::string home_ = root_ / "home";
};

TEST_F(StoreHomeTest, AWritableFolderKeepsItsStore) {
    const std::string folder = ProgramFolder("Orvane", true);
    GiveToUser(folder);
    EXPECT_EQ(AsUser(folder), folder + " 0755 0755");
    EXPECT_EQ(ModeOf(home_ + "/.local"), "none") << "nothing is made in the user's data folder";
}

TEST_F(StoreHomeTest, AFolderTheUserCannotWriteSendsTheStoreToTheDataFolder) {
    const std::string folder = ProgramFolder("opt/orvane", false);
    // XDG_DATA_HOME set (its missing parent made too), unset (~/.local/share), and relative,
    // which the base directory rules ignore.
    const std::string data = home_ + "/xdg/data";
    const std::string fallback = home_ + "/.local/share/orvane";
    for (const auto& [value, expected] :
         {std::pair<std::optional<std::string>, std::string>{data, data + "/orvane"},
          {std::nullopt, fallback},
          {std::string("relative/data"), fallback}}) {
        SetOrUnset("XDG_DATA_HOME", value);
        EXPECT_EQ(AsUser(folder), expected + " 0700 0700") << value.value_or("(unset)");
        fs::remove_all(home_ + "/xdg");
        fs::remove_all(home_ + "/.local");
        EXPECT_EQ(ModeOf(folder + "/data.dat"), "none");
    }
}

TEST_F(StoreHomeTest, AStoreBesideTheProgramStaysTheStoreInAFolderTheUserCannotWrite) {
    const std::string folder = ProgramFolder("opt/orvane", true);
    std::ofstream(folder + "/data.dat").put('x');
    fs::permissions(folder, fs::perms::owner_write, fs::perm_options::remove);
    ::setenv("XDG_DATA_HOME", (home_ + "/data").c_str(), 1);
    EXPECT_EQ(AsUser(folder), folder + " 0555 0755");
    EXPECT_EQ(ModeOf(home_ + "/data"), "none");
}

// An FHS install's bin folder is never the store's, though root may write it; the same folder
// of another program (no metainfo of Orvane beside it) is a writable folder like any other.
TEST_F(StoreHomeTest, TheBinFolderOfAnInstallIsNeverTheStoresFolder) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs a bin folder the user may write: run as root";
    }
    const std::string bin = ProgramFolder("usr/bin", true);
    const std::string data = root_ / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    EXPECT_EQ(StoreHome(bin), bin);

    fs::create_directories(root_ / "usr/share/metainfo");
    std::ofstream(root_ / ("usr/share/metainfo/" + std::string(kMetainfo))) << "<component/>";
    EXPECT_EQ(StoreHome(bin), data + "/orvane");
    EXPECT_EQ(ModeOf(data + "/orvane"), "0700");
    EXPECT_EQ(ModeOf(bin + "/data.dat"), "none");

    // A store someone put there is used where it is.
    std::ofstream(bin + "/data.dat").put('x');
    EXPECT_EQ(StoreHome(bin), bin);
}

}  // namespace
}  // namespace orvane
