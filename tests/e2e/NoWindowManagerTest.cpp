// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on an X display with no window manager, as the no-display path served it
// and as any bare X session runs it: nothing hands the keyboard to a window that appears, or
// back to the owner of a dialog that closes, so the program has to take it itself. Driven by
// keys alone, never a click.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Desktop.h"
#include "StoreOracle.h"
#include "Support.h"
#include "tests/support/Files.h"

namespace orvane::e2e {
namespace {

using test::ReferenceAccount;

constexpr milliseconds kWindowTimeout(15000);
constexpr milliseconds kEndTimeout(10000);

constexpr const char* kPassword = "Granite-Owl3";
const ReferenceAccount kAccount{"Mail", "me@example.org", "Tide-Pool 88"};

TEST(WithoutWindowManager, EveryWindowTakesTheKeysWithNoClick) {
    const std::string built = FromEnvironment("ORVANE_E2E_PROGRAM");
    ASSERT_FALSE(built.empty()) << "ORVANE_E2E_PROGRAM does not name the built orvane";
    const test::TempFolder root("orvane-e2e");
    const std::string screens =
        FromEnvironment("ORVANE_E2E_SCREENS", "e2e-screens") + "-no-window-manager";
    std::filesystem::remove_all(screens);
    Desktop desk(root.path(), screens, kWindowTimeout, WindowManager::None);
    const std::string folder = root.path() + "/app";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built, folder + "/orvane");
    Process program({folder + "/orvane"}, desk.Env(), screens + "/orvane.log");
    const auto waitFor = [&](const char* title) { desk.WaitForWindow(title, &program); };

    desk.Step("sign-in");
    waitFor(kPasswordDialog);
    desk.Type(kPassword);
    desk.Keys({"Return"});
    waitFor(kConfirmPasswordDialog);
    desk.Type(kPassword);
    desk.Keys({"Return"});
    waitFor(kMain);

    desk.Step("add");
    desk.Keys({"ctrl+a"});
    waitFor("Add new account");
    TypeAccount(desk, kAccount);
    desk.Keys({"Return"});
    waitFor(kMain);
    EXPECT_TRUE(StoreHolds(folder + "/data.dat", {kAccount}, kPassword, kWindowTimeout))
        << "the account typed into the entry dialog should be stored";

    // Each dialog and message box takes the keys while it is open and gives them back to the
    // main window when it closes.
    const struct {
        const char* step;
        std::vector<std::string> open;
        const char* window;
        const char* close;
    } dialogs[] = {
        // The added name is the list's current row; Space selects it.
        {"view", {"space", "F3"}, "Info:", "Escape"},
        {"copy password", {"ctrl+c"}, "Orvane", "Return"},
        {"about", {"alt+h", "a"}, "About", "Escape"},
    };
    for (const auto& dialog : dialogs) {
        desk.Step(dialog.step);
        desk.Keys(dialog.open);
        waitFor(dialog.window);
        desk.Keys({dialog.close});
        waitFor(kMain);
    }
    EXPECT_EQ(desk.Clipboard(), kAccount.password);

    desk.Step("exit");
    desk.Keys({"Escape"});
    EXPECT_EQ(program.WaitFor(kEndTimeout), std::optional<int>(0))
        << "Escape in the main window should end the program";
}

}  // namespace
}  // namespace orvane::e2e
