// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' start on a store: another run holding it is named when it is orvane-cli (the
// real program, waiting for its password), and where the file system gives no lock (the lock's
// seam) the user is asked, No by default, and No ends having touched nothing.
#include "ui/StoreLock.h"

#include <gtest/gtest.h>

#include <QIcon>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ScriptedModalHost.h"
#include "StoreOracle.h"
#include "store/FolderLock.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"
#include "tests/support/Files.h"
#include "tests/support/RunningProgram.h"
#include "tests/support/Settings.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

constexpr const char* kNoLockQuestionText =
    "No lock can be had on the folder of data.dat (its file system offers none, or it cannot be "
    "opened), so nothing keeps another run of Orvane from changing the store at the same time. "
    "Go on without a lock?";

class StoreLock : public ::testing::Test {
protected:
    StoreLock() {
        WriteBytes(folder_ / "data.dat",
                   ReferencePackStore({{"Mail", "me", "pw"}}, ReferenceKeyText("master")));
    }
    std::string Store() const { return ReadBytes(folder_ / "data.dat"); }

    const TempFolder folder_{"orvane-ui-lock"};
    ScriptedModalHost host_;
};

TEST_F(StoreLock, OrvaneCliHoldingTheStoreIsNamed) {
    const char* const cli = std::getenv("ORVANE_CLI_PROGRAM");
    ASSERT_TRUE(cli != nullptr && *cli != '\0') << "ORVANE_CLI_PROGRAM names no program";
    RunningProgram waiting({cli, "--store", folder_.path(), "--password-fd", "3", "list"}, {});
    ASSERT_TRUE(waiting.WaitUntilHolding(folder_.path(), std::chrono::seconds(20)));
    const std::string store = Store();

    StoreSession session(folder_.path(), &MakeQtSettingsStore);
    EXPECT_FALSE(HoldStore(session, QIcon()));
    EXPECT_EQ(host_.Texts(Kind::Message),
              (std::vector<QString>{QStringLiteral(
                  "orvane-cli is already running for this store. It may be waiting for an answer "
                  "in a terminal.")}));
    EXPECT_TRUE(host_.Texts(Kind::Confirm).empty());
    EXPECT_EQ(Store(), store);

    // Held by anything else (here another session of this process): the plain message.
    waiting.Finish(std::chrono::seconds(20));
    StoreSession other(folder_.path(), &MakeQtSettingsStore);
    ASSERT_TRUE(other.Lock());
    host_.shown.clear();
    EXPECT_FALSE(HoldStore(session, QIcon()));
    EXPECT_EQ(host_.Texts(Kind::Message),
              (std::vector<QString>{QStringLiteral("Orvane is already running for this store.")}));
}

TEST_F(StoreLock, WithoutLocksTheWindowsAskAndNoTouchesNothing) {
    const ScopedLockFault noLocks([](const std::string&) { return EOPNOTSUPP; });
    WriteBytes(folder_ / "hey.dat", "another run's rewrite");
    const std::vector<std::string> files = FileNames(folder_.path());
    const std::string settings = SettingsFilePath();
    std::filesystem::create_directories(std::filesystem::path(settings).parent_path());
    WriteBytes(settings + ".Ab12Cd", "half a settings file");

    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        host_.shown.clear();
        host_.defaults.clear();
        host_.answers = {yes};
        StoreSession session(folder_.path(), &MakeQtSettingsStore);
        EXPECT_EQ(HoldStore(session, QIcon()), yes);
        EXPECT_EQ(host_.Texts(Kind::Confirm),
                  (std::vector<QString>{QString::fromLatin1(kNoLockQuestionText)}));
        EXPECT_EQ(host_.defaults, (std::vector<ModalHost::Default>{ModalHost::Default::No}));
        EXPECT_TRUE(host_.Texts(Kind::Message).empty());
        // Without a lock nothing beside the store is known to be a killed run's.
        EXPECT_EQ(FileNames(folder_.path()), files);
        EXPECT_TRUE(TryReadBytes(settings + ".Ab12Cd"));
    }
}

}  // namespace
}  // namespace orvane::test
