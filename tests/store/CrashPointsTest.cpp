// SPDX-License-Identifier: GPL-3.0-or-later
// The program killed (SIGKILL) at each step of each writing verb (WritingVerbs.h): the rewrites
// of the store, and Backup's replacement of an existing backup file.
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
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "StoreTestSupport.h"
#include "WritingVerbs.h"
#include "store/AccountStore.h"
#include "store/RecordFile.h"
#include "store/SettingsStore.h"
#include "store/StoreSession.h"

namespace orvane {
namespace {

namespace fs = std::filesystem;
using test::ReferenceAccount;
using test::With;
using test::Without;
using Accounts = std::vector<ReferenceAccount>;

const char* const kOldPassword = "old master";
const char* const kNewPassword = "new master";
const std::string kOldKey = test::ReferenceKeyText(kOldPassword);
const std::string kNewKey = test::ReferenceKeyText(kNewPassword);

// "Mail" twice: the filtered rewrites drop every record of a name.
const Accounts kBefore = {
    {"Mail", "me@example.org", "m41l"},
    {"Bank", "12-345", std::string(kMaxFieldBytes, 'b')},
    {"Mail", "second", "m2"},
    {"Shop", "", "s"},
};
const Accounts kBackup = {{"Alpha", "a", "pa"}, {"Beta", "b", "pb"}, {"Gamma", "", "pg"}};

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

// Makes each operation of the real settings store one step of the run; a write is named by the
// verifier it writes.
test::SettingsFaults SettingsSteps(Steps& steps) {
    test::SettingsFaults faults;
    faults.fails = [&steps](const test::SettingsFaults& log, const std::string& text) {
        const test::SettingsOp op = log.done.back();
        std::string label = std::string("settings ") + test::OpName(op);
        if (op == test::SettingsOp::WriteText) {
            label += text == test::ReferenceVerifier(kNewKey) ? " new verifier" : " old verifier";
        }
        steps.Take(label);
        return false;
    };
    return faults;
}

// A rewrite of a session signed in with the old master password.
using Work = std::function<void(StoreSession&)>;

struct ChildRun {
    bool killed = false;             // died by SIGKILL at the chosen step
    bool completed = false;          // ran to its end
    std::vector<std::string> steps;  // every step it reached; the last is where it died
    std::string failure;             // what went wrong otherwise
};

// Runs work in a forked child over folder; crashAt 0 lets it run to its end. Every wait is
// bounded: a child that hangs is killed and reaped, never left behind.
// Without signIn the session is not signed in before work.
ChildRun RunInChild(const std::string& folder, int crashAt, const Work& work,
                    const bool signIn = true) {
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
            // Signed in first, outside the counted steps; from then on every settings store the
            // session opens counts its operations as steps.
            test::SettingsFaults faults = SettingsSteps(steps);
            bool counting = false;
            StoreSession session(folder, [&]() -> std::unique_ptr<SettingsStore> {
                if (counting) {
                    return std::make_unique<test::FaultySettings>(faults);
                }
                return MakeQtSettingsStore();
            });
            if (signIn && !session.SignIn([] { return std::optional(SecretText(kOldPassword)); })) {
                throw std::runtime_error("no sign-in");
            }
            counting = true;
            const ScopedFileFault seam([&steps, &folder](FileStep step, const std::string& path) {
                // The folder's own name changes from run to run.
                const std::string name =
                    path == folder ? std::string("folder") : fs::path(path).filename().string();
                steps.Take(std::string(test::StepName(step)) + ' ' + name);
                return 0;
            });
            work(session);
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
    Accounts after;   // the file's accounts once the rewrite is done
    bool changesKey;  // the change of master password: same accounts, new key text
    Work work;
    const char* file = kStoreFileName;  // the file it writes
    Accounts before = kBefore;          // that file's accounts before it
    // A file it removes once done, which must stay whole until then.
    const char* keptCopy = nullptr;
};

// The copy of the store merged, and the conflict copy a sync tool left beside it: one account of
// kBefore and one new.
constexpr const char* kMergeCopy = "merged.dat";
constexpr const char* kConflictCopy = "data.sync-conflict-20270104-121500-ABCDEFG.dat";
const Accounts kMerged = {kBefore[1], test::kVerbMerged};

// The file Backup replaces; it holds kBackup before each run.
constexpr const char* kBackupCopy = "copy.bak";

// The change of master password, over the first `records` accounts of kBefore. A store of one
// short record is too small for any judgement of its text: only the change mark can tell the
// next start which key text it is under.
Rewrite ChangeOfMasterPassword(const char* what, const std::size_t records) {
    const Accounts store(kBefore.begin(), kBefore.begin() + static_cast<std::ptrdiff_t>(records));
    return {what,
            store,
            true,
            [](StoreSession& session) {
                const PasswordPrompt answer = [] {
                    return std::optional(SecretText(kNewPassword));
                };
                session.ChangeMasterPassword(answer, answer);
            },
            kStoreFileName,
            store};
}

// Every writing verb, with what it leaves once done; the change of master password once more
// over stores of one, two and three records.
std::vector<Rewrite> Rewrites(const std::string& backupPath) {
    const fs::path folder = fs::path(backupPath).parent_path();
    const test::VerbInputs inputs{2,
                                  "Mail",
                                  backupPath,
                                  (folder / kBackupCopy).string(),
                                  kNewPassword,
                                  (folder / kMergeCopy).string(),
                                  kOldPassword};
    std::vector<Rewrite> rewrites;
    for (const test::WritingVerb& verb : test::WritingVerbs()) {
        const Work work = [&verb, inputs](StoreSession& session) { verb.run(session, inputs); };
        const std::string name = verb.name;
        if (name == "add") {
            rewrites.push_back({verb.name, With(kBefore, test::kVerbAdded), false, work});
        } else if (name == "edit") {
            rewrites.push_back(
                {verb.name, With(Without(kBefore, 2), test::kVerbEdited), false, work});
        } else if (name == "delete") {
            rewrites.push_back({verb.name, Without(kBefore, 2), false, work});
        } else if (name == "restore") {
            rewrites.push_back({verb.name, kBackup, false, work});
        } else if (name == "change of master password") {
            rewrites.push_back(ChangeOfMasterPassword(verb.name, kBefore.size()));
        } else if (name == "import") {
            rewrites.push_back({verb.name, With(kBefore, test::kVerbImported), false, work});
        } else if (name == "merge") {
            rewrites.push_back({verb.name, With(kBefore, test::kVerbMerged), false, work});
        } else if (name == "backup") {
            rewrites.push_back({verb.name, kBefore, false, work, kBackupCopy, kBackup});
        } else {
            ADD_FAILURE() << "no crash points for " << name;
        }
    }
    // The copy a sync tool left beside the store goes only once the merged store is in place.
    Rewrite conflictCopy{"merge of a conflict copy", With(kBefore, test::kVerbMerged), false,
                         [](StoreSession& session) {
                             session.MergeConflictCopies([](std::size_t) { return true; });
                         }};
    conflictCopy.keptCopy = kConflictCopy;
    rewrites.push_back(conflictCopy);
    rewrites.push_back(ChangeOfMasterPassword("change, 1-record store", 1));
    rewrites.push_back(ChangeOfMasterPassword("change, 2-record store", 2));
    rewrites.push_back(ChangeOfMasterPassword("change, 3-record store", 3));
    return rewrites;
}

class CrashPoints : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return folder_ / name; }
    std::string SettingsPath() const { return test::SettingsFilePath(); }

    // The store and the settings as they were before the rewrite; no temporary file.
    void Reset(const Rewrite& rewrite) const {
        const Accounts& store =
            rewrite.file == std::string(kStoreFileName) ? rewrite.before : kBefore;
        test::WriteBytes(Path(kStoreFileName), test::ReferencePackStore(store, kOldKey));
        test::WriteBytes(Path(kBackupCopy), test::ReferencePackStore(kBackup, kOldKey));
        test::WriteBytes(Path(kMergeCopy), test::ReferencePackStore(kMerged, kOldKey));
        fs::remove(Path(kConflictCopy));
        if (rewrite.keptCopy != nullptr) {
            test::WriteBytes(Path(rewrite.keptCopy), test::ReferencePackStore(kMerged, kOldKey));
        }
        test::WriteBytes(SettingsPath(), oldSettings_);
        for (const char* temp : {"hey.dat", "hey.sde", "hey.bak", "hey.key"}) {
            fs::remove(Path(temp));
        }
    }

    // The settings file holding the verifier of keyText, as the settings store writes it
    // (in a child, so this process never caches the settings file).
    std::string SettingsFileOf(const std::string& keyText) {
        fs::remove(SettingsPath());
        const ChildRun run = RunInChild(
            folder_.path(), 0,
            [&](StoreSession&) {
                const std::unique_ptr<SettingsStore> settings = MakeQtSettingsStore();
                settings->OpenKey(true);
                settings->WriteText(kVerifierValueName, test::ReferenceVerifier(keyText));
            },
            false);
        EXPECT_TRUE(run.completed) << run.failure;
        return test::ReadBytes(SettingsPath());
    }

    void SetUp() override {
        ASSERT_NE(std::getenv("XDG_CONFIG_HOME"), nullptr) << "the tests' own settings folder";
        fs::create_directories(fs::path(SettingsPath()).parent_path());
        newSettings_ = SettingsFileOf(kNewKey);
        oldSettings_ = SettingsFileOf(kOldKey);
        test::WriteBytes(backupPath_, test::ReferencePackStore(kBackup, kOldKey));
    }

    // "old" or "new" when the rewrite's file (the store, or the backup) is one of them, whole,
    // under the key text the settings name; otherwise a description of what is wrong.
    std::string Outcome(const Rewrite& rewrite, const std::string& settingsState) const {
        const std::string bytes = test::ReadBytes(Path(rewrite.file));
        const std::string keyText = settingsState == "new" ? kNewKey : kOldKey;
        Accounts accounts;
        try {
            accounts = test::ReferenceUnpackStore(bytes, keyText);
        } catch (const std::exception& e) {
            return std::string("not whole: ") + e.what();
        }
        const bool keyMoved = settingsState == "new";
        if (rewrite.keptCopy != nullptr) {
            const std::optional<std::string> copy = test::TryReadBytes(Path(rewrite.keptCopy));
            const bool whole = copy == test::ReferencePackStore(kMerged, kOldKey);
            if (accounts == rewrite.before && !whole) {
                return "the copy went before its accounts were in the store";
            }
            if (copy && !whole) {
                return "the copy changed";
            }
        }
        if (!keyMoved && accounts == rewrite.before) {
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
// rewrite, run again, completes. After a crash in a change the user types the old password
// first, then the new one when it is refused, and, after the same crash once more, the other
// way round: the one password accepted is the one the store is under, on stores of every size.
TEST_F(CrashPoints, EveryRewriteLeavesTheOldOrTheNewStoreWhole) {
    int crashPoints = 0;
    for (const Rewrite& rewrite : Rewrites(backupPath_)) {
        SCOPED_TRACE(rewrite.what);
        // A clean run counts the steps and ends in the new state.
        Reset(rewrite);
        const ChildRun clean = RunInChild(folder_.path(), 0, rewrite.work);
        ASSERT_TRUE(clean.completed) << clean.failure;
        ASSERT_EQ(Outcome(rewrite, SettingsState()), "new");
        const std::vector<std::string>& steps = clean.steps;

        using Typed = std::vector<const char*>;
        const std::vector<Typed> orders =
            rewrite.changesKey
                ? std::vector<Typed>{{kOldPassword, kNewPassword}, {kNewPassword, kOldPassword}}
                : std::vector<Typed>{{}};
        int sawOld = 0;
        int sawNew = 0;
        for (std::size_t crashAt = 1; crashAt <= steps.size(); ++crashAt) {
            for (const Typed& typed : orders) {
                const std::string& point = steps[crashAt - 1];
                SCOPED_TRACE("killed before step " + std::to_string(crashAt) + ": " + point +
                             (typed.empty() ? "" : std::string(", then typed ") + typed[0]));
                Reset(rewrite);
                const ChildRun run =
                    RunInChild(folder_.path(), static_cast<int>(crashAt), rewrite.work);
                ASSERT_TRUE(run.killed) << run.failure;
                ASSERT_EQ(run.steps.size(), crashAt);
                ++crashPoints;
                if (rewrite.changesKey) {
                    // The next start: the sign-in settles what the change left.
                    const ChildRun start = RunInChild(
                        folder_.path(), 0,
                        [&typed](StoreSession& session) {
                            for (const char* password : typed) {
                                try {
                                    if (session.SignIn(
                                            [&] { return std::optional(SecretText(password)); })) {
                                        return;
                                    }
                                } catch (const SignInRefused&) {
                                }
                            }
                            throw std::runtime_error("neither password opens the store");
                        },
                        false);
                    ASSERT_TRUE(start.completed) << start.failure;
                    EXPECT_FALSE(fs::exists(Path("hey.key")));
                }

                // The settings name the password accepted; the oracle reads every account of
                // the store under it.
                const std::string settings = SettingsState();
                ASSERT_NE(settings, "changed");
                const std::string outcome = Outcome(rewrite, settings);
                std::printf("  %-26s killed before %2zu %-34s %s%s\n", rewrite.what, crashAt,
                            point.c_str(), outcome.c_str(),
                            typed.empty() ? "" : (std::string(", ") + typed[0] + " first").c_str());
                if (outcome != "old" && outcome != "new") {
                    ADD_FAILURE() << outcome;
                    continue;
                }
                if (outcome == "new") {
                    ++sawNew;
                    continue;
                }
                ++sawOld;
                // Whatever the crash left behind (a temporary file, say) does not stop a new
                // run.
                const ChildRun again = RunInChild(folder_.path(), 0, rewrite.work);
                ASSERT_TRUE(again.completed) << again.failure;
                EXPECT_EQ(Outcome(rewrite, SettingsState()), "new");
            }
        }
        std::printf("%s: %zu crash points, %d old, %d new\n", rewrite.what, steps.size(), sawOld,
                    sawNew);
        EXPECT_GT(sawOld, 0);
        if (rewrite.changesKey) {
            EXPECT_GT(sawNew, 0) << "a crash after the store moved is settled by the next start";
        }
    }
    std::printf("crash points tried: %d\n", crashPoints);
    EXPECT_GT(crashPoints, 0);
}

}  // namespace
}  // namespace orvane
