// SPDX-License-Identifier: GPL-3.0-or-later
// The passwords the health report reads (and their UTF-8 forms and digests for the breach list)
// are wiped before their memory is released: a binary of its own, which watches every block the
// process frees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SecretWatch.h"
#include "StoreOracle.h"
#include "front/BreachList.h"
#include "front/PasswordHealth.h"
#include "store/StoreSession.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"

namespace orvane::test {
namespace {

constexpr const char* kMaster = "master password of the health test";

TEST(PasswordHealthWiping, EveryPasswordReadIsWipedWhenTheReportEnds) {
    const TempFolder folder("orvane-health-wipe");
    // Longer than a std::string keeps inside itself: each lives on the heap.
    const std::vector<std::string> passwords = {"a password shared by two accounts",
                                                "letmein-but-long-enough-for-the-heap",
                                                "Caf\xE9 is the third password here"};
    const std::vector<ReferenceAccount> accounts = {{"one", "a", passwords[0]},
                                                    {"two", "b", passwords[0]},
                                                    {"three", "c", passwords[1]},
                                                    {"four", "d", passwords[2]}};
    WriteBytes(folder / "data.dat", ReferencePackStore(accounts, ReferenceKeyText(kMaster)));
    std::filesystem::create_directories(std::filesystem::path(SettingsFilePath()).parent_path());
    WriteBytes(SettingsFilePath(),
               "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kMaster)) + "\"\n");
    WriteBytes(folder / "hibp.txt", ReferenceBreachList({{passwords[1], 3}}, 100));

    StoreSession session(folder.path(), &MakeQtSettingsStore);
    ASSERT_TRUE(session.SignIn([] { return std::optional<SecretText>(SecretText(kMaster)); }));
    const BreachList breaches(folder / "hibp.txt");
    // The third password as the breach list hashes it, in UTF-8.
    const std::vector<std::string> secrets = {passwords[0], passwords[1], passwords[2],
                                              "Caf\xC3\xA9 is the third password here"};
    {
        const FreedSecretWatch watch(secrets);
        const WipeRecorder recorder;
        {
            const HealthReport report = CheckPasswordHealth(session, &breaches);
            EXPECT_EQ(report.reusedPasswords, 1U);
            EXPECT_EQ(report.breached, 1U);
        }
        EXPECT_TRUE(watch.Released().empty()) << "released unwiped: " << watch.Released().size();
        for (const std::string& secret : secrets) {
            EXPECT_TRUE(recorder.Wiped(secret)) << secret;
        }
    }
}

}  // namespace
}  // namespace orvane::test
