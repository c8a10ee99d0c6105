// The program killed (SIGKILL) at each step of each rewrite of the store: Append, the filtered
// rewrite of Delete and of Edit, Restore and the re-seal of a change of master password.
//
// Each run happens in a forked child that counts the file steps through the fault seam of the
// file layer (and, for the change of master password, the operations of the real settings
// store) and kills itself before the Nth; the parent then reads what is on disk with the
// independent oracle. The crash tests stay at this level, below the windows: forking a process
// that runs a QApplication is not safe, and every write of a command happens here.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "store/AccountStore.h"
#include "store/MasterKeyChange.h"
#include "store/RecordFile.h"
#include "store/SettingsStore.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using Accounts = std::vector<ReferenceAccount>;

const std::string kOldKey = test::ReferenceKeyText("old master");
const std::string kNewKey = test::ReferenceKeyText("new master");

// "Mail" twice: the filtered rewrites drop every record of a name.
const Accounts kBefore = {
    {"Mail", "me@example.org", "m41l"},
    {"Bank", "12-345", std::string(kMaxFieldBytes, 'b')},
    {"Mail", "second", "m2"},
    {"Shop", "", "s"},
};
const Accounts kBackup = {{"Alpha", "a", "pa"}, {"Beta", "b", "pb"}, {"Gamma", "", "pg"}};
const ReferenceAccount kEdited = {"Mail", "edited", "new password"};

std::string ReferenceStore(const std::string& keyText, const Accounts& accounts) {
    std::string bytes;
    for (const ReferenceAccount& a : accounts) {
        for (const std::string* field : {&a.name, &a.account, &a.password}) {
            const std::string text = test::FillRuleBase64(test::ReferenceSeal(keyText, *field));
            std::string slot(kSlotSize, '\0');
            slot[0] = static_cast<char>(text.size());
            slot.replace(1, text.size(), text);
            bytes += slot;
        }
    }
    return bytes;
}

Accounts Without(const Accounts& accounts, const std::string& name) {
    Accounts kept;
    for (const ReferenceAccount& a : accounts) {
        if (a.name != name) {
            kept.push_back(a);
        }
    }
    return kept;
}

Accounts With(Accounts accounts, const ReferenceAccount& added) {
    accounts.push_back(added);
    return accounts;
}

const char* StepName(FileStep step) {
    static const char* const kNames[] = {"Open", "Create", "Size",  "Read",   "Write",     "Seek",
                                         "Sync", "Close",  "Erase", "Rename", "SyncFolder"};
    return kNames[static_cast<int>(step)];
}

// --- Running one rewrite in a child that kills itself at a chosen step ---

// Counts the steps of the child's run, tells the parent each one before it is taken (through a
// pipe, so the parent knows where the child died), and kills the process before step crashAt.
class Steps {
public:
    Steps(int crashAt, int channel) : crashAt_(crashAt), channel_(channel) {}
    void Take(const std::string& label) {
        const std::string line = label + '\n';
        if (::write(channel_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            ::_exit(3);
        }
        if (++taken_ == crashAt_) {
            ::raise(SIGKILL);
        }
    }

private:
    int crashAt_;
    int channel_;
    int taken_ = 0;
};

// The real settings store, each operation one step of the run.
class SteppedSettings final : public SettingsStore {
public:
    explicit SteppedSettings(Steps& steps) : steps_(steps) {}
    bool KeyExists() override {
        steps_.Take("settings KeyExists");
        return real_->KeyExists();
    }
    void OpenKey(bool mayCreate) override {
        steps_.Take("settings OpenKey");
        real_->OpenKey(mayCreate);
    }
    bool ValueExists(const std::string& name) override {
        steps_.Take("settings ValueExists");
        return real_->ValueExists(name);
    }
    std::string ReadText(const std::string& name) override {
        steps_.Take("settings ReadText");
        return real_->ReadText(name);
    }
    void WriteText(const std::string& name, const std::string& text) override {
        steps_.Take(std::string("settings WriteText ") +
                    (text == test::ReferenceVerifier(kNewKey) ? "new verifier" : "old verifier"));
        real_->WriteText(name, text);
    }

private:
    Steps& steps_;
    std::unique_ptr<SettingsStore> real_ = MakeQtSettingsStore();
};

using Work = std::function<void(AccountStore&, SettingsStore&)>;

struct ChildRun {
    bool killed = false;             // died by SIGKILL at the chosen step
    bool completed = false;          // ran to its end
    std::vector<std::string> steps;  // every step it reached; the last is where it died
    std::string failure;             // what went wrong otherwise
};

// Runs work in a forked child over folder; crashAt 0 lets it run to its end. Every wait is
// bounded: a child that hangs is killed and reaped, never left behind.
ChildRun RunInChild(const std::string& folder, int crashAt, const Work& work) {
    ChildRun run;
    int channel[2];
    if (::pipe(channel) != 0) {
        run.failure = "pipe failed";
        return run;
    }
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(channel[0]);
        ::close(channel[1]);
        run.failure = "fork failed";
        return run;
    }
    if (child == 0) {
        ::close(channel[0]);
        Steps steps(crashAt, channel[1]);
        int code = 0;
        try {
            const ScopedFileFault seam([&steps, &folder](FileStep step, const std::string& path) {
                // The folder's own name changes from run to run.
                const std::string name =
                    path == folder ? std::string("folder") : fs::path(path).filename().string();
                steps.Take(std::string(StepName(step)) + ' ' + name);
                return 0;
            });
            AccountStore store(folder);
            SteppedSettings settings(steps);
            work(store, settings);
        } catch (const std::exception& e) {
            const std::string line = std::string("error ") + e.what() + '\n';
            [[maybe_unused]] const ssize_t ignored = ::write(channel[1], line.data(), line.size());
            code = 1;
        }
        ::_exit(code);  // never back into the test runner
    }

    ::close(channel[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string text;
    bool timedOut = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd watch{channel[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&watch, 1, static_cast<int>(left.count())) == 0) {
            timedOut = true;
            break;
        }
        char buffer[512];
        const ssize_t count = ::read(channel[0], buffer, sizeof buffer);
        if (count <= 0) {
            break;  // the child's end is closed: it has ended
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(channel[0]);
    int status = 0;
    pid_t reaped = 0;
    while (!timedOut && (reaped = ::waitpid(child, &status, WNOHANG)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            timedOut = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (timedOut) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        run.failure = "the child did not end in time";
        return run;
    }

    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("error ", 0) == 0) {
            run.failure = line;
        } else {
            run.steps.push_back(line);
        }
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        run.killed = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        run.completed = true;
    } else if (run.failure.empty()) {
        run.failure = "the child ended with status " + std::to_string(status);
    }
    return run;
}

// --- The rewrites ---

struct Rewrite {
    const char* what;
    Accounts after;   // the store's accounts once the rewrite is done
    bool changesKey;  // the change of master password: same accounts, new key text
    Work work;
};

std::vector<Rewrite> Rewrites(const std::string& backupPath) {
    return {
        {"Append", With(kBefore, {"Zeta", "z", "pz"}), false,
         [](AccountStore& store, SettingsStore&) {
             store.AppendAccount(kOldKey, "Zeta", "z", "pz");
         }},
        {"Delete", Without(kBefore, "Mail"), false,
         [](AccountStore& store, SettingsStore&) {
             store.CopyRecordsExcept(kOldKey, "Mail", kFilteredTempName, CopyOrder::StoreFirst);
             store.ReplaceStore(kFilteredTempName);
         }},
        {"Edit", With(Without(kBefore, "Mail"), kEdited), false,
         [](AccountStore& store, SettingsStore&) {
             store.ReplaceAccount(kOldKey, "Mail", kEdited.name, kEdited.account, kEdited.password);
         }},
        {"Restore", kBackup, false,
         [backupPath](AccountStore& store, SettingsStore&) { store.RestoreStore(backupPath); }},
        {"Change of master password", kBefore, true,
         [](AccountStore& store, SettingsStore& settings) {
             ChangeMasterKey(store, settings, kOldKey, kNewKey);
         }},
    };
}

class CrashPoints : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ / name; }
    std::string SettingsPath() const {
        return std::string(std::getenv("XDG_CONFIG_HOME")) + "/tovik/pro.conf";
    }

    // The store and the settings as they were before the rewrite; no temporary file.
    void Reset() const {
        test::WriteBytes(Path(kStoreFileName), ReferenceStore(kOldKey, kBefore));
        test::WriteBytes(SettingsPath(), oldSettings_);
        for (const char* temp :
             {kFilteredTempName, kResealTempName, kRestoreTempName, kKeyChangeMarkName}) {
            fs::remove(Path(temp));
        }
    }

    // The settings file holding the verifier of keyText, as the settings store writes it
    // (in a child, so this process never caches the settings file).
    std::string SettingsFileOf(const std::string& keyText) {
        fs::remove(SettingsPath());
        const ChildRun run = RunInChild(folder_.path(), 0, [&](AccountStore&, SettingsStore&) {
            const std::unique_ptr<SettingsStore> settings = MakeQtSettingsStore();
            settings->OpenKey(true);
            settings->WriteText(kVerifierValueName, test::ReferenceVerifier(keyText));
        });
        EXPECT_TRUE(run.completed) << run.failure;
        return test::ReadBytes(SettingsPath());
    }

    void SetUp() override {
        ASSERT_NE(std::getenv("XDG_CONFIG_HOME"), nullptr) << "the tests' own settings folder";
        fs::create_directories(fs::path(SettingsPath()).parent_path());
        newSettings_ = SettingsFileOf(kNewKey);
        oldSettings_ = SettingsFileOf(kOldKey);
        test::WriteBytes(backupPath_, ReferenceStore(kOldKey, kBackup));
    }

    // "old" or "new" when the store is one of them, whole, under the key text the settings
    // name; otherwise a description of what is wrong.
    std::string Outcome(const Rewrite& rewrite, const std::string& settingsState) const {
        const std::string bytes = test::ReadBytes(Path(kStoreFileName));
        const std::string keyText = settingsState == "new" ? kNewKey : kOldKey;
        Accounts accounts;
        try {
            accounts = test::ReferenceUnpackStore(bytes, keyText);
        } catch (const std::exception& e) {
            return std::string("not whole: ") + e.what();
        }
        const bool keyMoved = settingsState == "new";
        if (!keyMoved && accounts == kBefore) {
            return "old";
        }
        if (accounts == rewrite.after && keyMoved == rewrite.changesKey) {
            return "new";
        }
        return "neither old nor new (" + std::to_string(accounts.size()) + " records)";
    }

    std::string SettingsState() const {
        const std::string bytes = test::ReadBytes(SettingsPath());
        return bytes == oldSettings_ ? "old" : bytes == newSettings_ ? "new" : "changed";
    }

    const test::TempFolder folder_;
    const std::string backupPath_ = folder_ / "backup.bak";
    std::string oldSettings_;
    std::string newSettings_;
};

// A crash before each step of each rewrite, the last step included: after the next start has
// settled an interrupted change of master password, the store is the old one or the new one,
// whole, every record decoding under the key text the settings name; and an interrupted
// rewrite, run again, completes.
TEST_F(CrashPoints, EveryRewriteLeavesTheOldOrTheNewStoreWhole) {
    int crashPoints = 0;
    for (const Rewrite& rewrite : Rewrites(backupPath_)) {
        SCOPED_TRACE(rewrite.what);
        // A clean run counts the steps and ends in the new state.
        Reset();
        const ChildRun clean = RunInChild(folder_.path(), 0, rewrite.work);
        ASSERT_TRUE(clean.completed) << clean.failure;
        ASSERT_EQ(Outcome(rewrite, SettingsState()), "new");
        const std::vector<std::string>& steps = clean.steps;

        int sawOld = 0;
        int sawNew = 0;
        for (std::size_t crashAt = 1; crashAt <= steps.size(); ++crashAt) {
            const std::string& point = steps[crashAt - 1];
            SCOPED_TRACE("killed before step " + std::to_string(crashAt) + ": " + point);
            Reset();
            const ChildRun run =
                RunInChild(folder_.path(), static_cast<int>(crashAt), rewrite.work);
            ASSERT_TRUE(run.killed) << run.failure;
            ASSERT_EQ(run.steps.size(), crashAt);
            ++crashPoints;
            if (rewrite.changesKey) {
                // What the next start does before its sign-in.
                const ChildRun start =
                    RunInChild(folder_.path(), 0, [](AccountStore& store, SettingsStore& settings) {
                        FinishKeyChange(store, settings);
                    });
                ASSERT_TRUE(start.completed) << start.failure;
                EXPECT_FALSE(fs::exists(Path(kKeyChangeMarkName)));
            }

            const std::string settings = SettingsState();
            ASSERT_NE(settings, "changed");
            const std::string outcome = Outcome(rewrite, settings);
            std::printf("  %-26s killed before %2zu %-34s %s\n", rewrite.what, crashAt,
                        point.c_str(), outcome.c_str());
            if (outcome != "old" && outcome != "new") {
                ADD_FAILURE() << outcome;
                continue;
            }
            if (outcome == "new") {
                ++sawNew;
                continue;
            }
            ++sawOld;
            // Whatever the crash left behind (a temporary file, say) does not stop a new run.
            const ChildRun again = RunInChild(folder_.path(), 0, rewrite.work);
            ASSERT_TRUE(again.completed) << again.failure;
            EXPECT_EQ(Outcome(rewrite, SettingsState()), "new");
        }
        std::printf("%s: %zu crash points, %d old, %d new\n", rewrite.what, steps.size(), sawOld,
                    sawNew);
        EXPECT_GT(sawOld, 0);
    }
    std::printf("crash points tried: %d\n", crashPoints);
    EXPECT_GT(crashPoints, 0);
}

}  // namespace
}  // namespace orvane
