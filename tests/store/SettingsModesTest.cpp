// SPDX-License-Identifier: GPL-3.0-or-later
// The modes of the settings store's file and folders. Qt reads where the user's settings live
// once per process, at the first QSettings, so every case runs in a forked child of a process
// that never made one (this binary has a main of its own for that), under its own umask.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "store/SettingsStore.h"
#include "tests/support/Child.h"
#include "tests/support/Files.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;

// "path=mode" for each path, in octal, or "path=none"; the paths relative to root.
std::string Modes(const fs::path& root, const std::vector<std::string>& paths) {
    std::string modes;
    for (const std::string& path : paths) {
        struct stat info {};
        const bool there = ::stat((root / path).c_str(), &info) == 0;
        char mode[8] = "none";
        if (there) {
            std::snprintf(mode, sizeof mode, "%o", info.st_mode & 07777);
        }
        modes += path + "=" + mode + " ";
    }
    return modes;
}

// In a child under umask and the environment given (XDG_CONFIG_HOME, HOME): prepare, then the
// first write of the verifier, then the modes of paths. The verifier must read back.
std::string ModesAfterFirstWrite(const mode_t umask, const std::string& configHome,
                                 const std::string& home, const std::function<void()>& prepare,
                                 const fs::path& root, const std::vector<std::string>& paths) {
    return test::InChild(
        [&] {
            ::umask(umask);
            if (configHome.empty()) {
                ::unsetenv("XDG_CONFIG_HOME");
            } else {
                ::setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
            }
            ::setenv("HOME", home.c_str(), 1);
            prepare();
            const std::unique_ptr<SettingsStore> store = MakeQtSettingsStore();
            store->OpenKey(true);
            store->WriteText(kVerifierValueName, "verifier");
            if (MakeQtSettingsStore()->ReadText(kVerifierValueName) != "verifier") {
                return std::string("the verifier did not read back");
            }
            return Modes(root, paths);
        },
        30);
}

// Where no settings folder exists yet (a fresh account on a server), the folders made for the
// verifier are 0700 and its file 0600, whatever the umask; folders that were there are left.
TEST(SettingsModes, TheVerifierIsTheUsersAloneAlsoWhenItsFoldersAreMade) {
    for (const mode_t umask : {mode_t{022}, mode_t{0}, mode_t{077}}) {
        char octal[8];
        std::snprintf(octal, sizeof octal, "%03o", umask);
        SCOPED_TRACE(std::string("umask ") + octal);
        const test::TempFolder root;
        const fs::path r = root.path();
        ::chmod(root.path().c_str(), 0755);
        const auto nothing = [] {};

        // XDG_CONFIG_HOME two levels below a folder that exists.
        EXPECT_EQ(ModesAfterFirstWrite(umask, r / "a/b", r / "home", nothing, r,
                                       {"a", "a/b", "a/b/tovik", "a/b/tovik/pro.conf"}),
                  "a=700 a/b=700 a/b/tovik=700 a/b/tovik/pro.conf=600 ");

        // No XDG_CONFIG_HOME and no ~/.config: ~/.config is made as the XDG default, 0700.
        EXPECT_EQ(ModesAfterFirstWrite(
                      umask, "", r / "home2", [&] { fs::create_directory(r / "home2"); }, r,
                      {"home2/.config", "home2/.config/tovik", "home2/.config/tovik/pro.conf"}),
                  "home2/.config=700 home2/.config/tovik=700 home2/.config/tovik/pro.conf=600 ");

        // The settings folder exists (0755, someone else's choice): only what is made is 0700.
        EXPECT_EQ(ModesAfterFirstWrite(umask, r / "c", r / "home",
                                       [&] {
                                           fs::create_directory(r / "c");
                                           ::chmod((r / "c").c_str(), 0755);
                                       },
                                       r, {"c", "c/tovik", "c/tovik/pro.conf"}),
                  "c=755 c/tovik=700 c/tovik/pro.conf=600 ");

        // A verifier file others may read is narrowed by the next write.
        EXPECT_EQ(ModesAfterFirstWrite(umask, r / "d", r / "home",
                                       [&] {
                                           fs::create_directories(r / "d/tovik");
                                           test::WriteBytes(r / "d/tovik/pro.conf",
                                                            "[General]\nButt=old\n");
                                           ::chmod((r / "d/tovik/pro.conf").c_str(), 0644);
                                       },
                                       r, {"d/tovik/pro.conf"}),
                  "d/tovik/pro.conf=600 ");
    }
}

}  // namespace
}  // namespace orvane
