// The real program on an X display with no window manager, as the no-display path served it
// and as any bare X session runs it: nothing hands the keyboard to a window that appears, or
// back to the owner of a dialog that closes, so the program has to take it itself. Driven by
// keys alone, never a click.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Desktop.h"
#include "StoreOracle.h"
#include "tests/support/Files.h"

namespace orvane::e2e {
namespace {

using test::ReferenceAccount;

constexpr milliseconds kWindowTimeout(15000);
constexpr milliseconds kEndTimeout(10000);

constexpr const char* kMain = "Orvane v2.0";
constexpr const char* kPassword = "Granite-Owl3";
const ReferenceAccount kAccount{"Mail", "me@example.org", "Tide-Pool 88"};

std::string Environment(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Polls check until it holds or the time is up.
bool Eventually(const std::function<bool()>& check) {
    const auto deadline = Clock::now() + kWindowTimeout;
    while (!check()) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(milliseconds(100));
    }
    return true;
}

TEST(WithoutWindowManager, EveryWindowTakesTheKeysWithNoClick) {
    const std::string built = Environment("ORVANE_E2E_PROGRAM");
    ASSERT_FALSE(built.empty()) << "ORVANE_E2E_PROGRAM does not name the built orvane";
    const test::TempFolder root("orvane-e2e");
    const std::string screens = Environment("ORVANE_E2E_SCREENS") + "-no-window-manager";
    std::filesystem::remove_all(screens);
    Desktop desk(root.path(), screens, kWindowTimeout, WindowManager::None);
    const std::string folder = root.path() + "/app";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(built, folder + "/orvane");
    Process program({folder + "/orvane"}, desk.Env(), screens + "/orvane.log");
    const auto waitFor = [&](const char* title) { desk.WaitForWindow(title, &program); };

    desk.Step("sign-in");
    waitFor("Database Password");
    desk.Type(kPassword);
    desk.Keys({"Return"});
    waitFor(kMain);

    desk.Step("add");
    desk.Keys({"ctrl+a"});
    waitFor("Add new account");
    desk.Type(kAccount.name);
    desk.Keys({"Tab"});
    desk.Type(kAccount.account);
    desk.Keys({"Tab"});
    desk.Type(kAccount.password);
    desk.Keys({"Return"});
    waitFor(kMain);
    const std::string keyText = test::ReferenceKeyText(kPassword);
    EXPECT_TRUE(Eventually([&] {
        const std::optional<std::string> store = test::TryReadBytes(folder + "/data.dat");
        return store && test::ReferenceUnpackStore(*store, keyText) ==
                            std::vector<ReferenceAccount>{kAccount};
    })) << "the account typed into the entry dialog should be stored";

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
