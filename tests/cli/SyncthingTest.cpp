// SPDX-License-Identifier: GPL-3.0-or-later
// Syncthing for real: two instances with homes of their own share the store's folder over
// 127.0.0.1 only (global and local discovery, relays, NAT traversal and usage reporting off).
// Both machines change the store while they cannot reach each other; once they meet again,
// Syncthing leaves a conflict copy, the next writing command merges it, and after the next sync
// both machines hold every account of both, as the oracle reads them. Every instance is started
// and stopped by the test, and every wait is bounded.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "CliRunner.h"
#include "StoreOracle.h"
#include "tests/support/ChildEnvironment.h"
#include "tests/support/Files.h"

namespace orvane::test {
namespace {

namespace fs = std::filesystem;
using Accounts = std::vector<ReferenceAccount>;

constexpr const char* kPassword = "Tide-Lamp5";
constexpr auto kLongestWait = std::chrono::seconds(90);

// A port of 127.0.0.1 nobody listens on just now.
int FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("no free port");
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// Polls until done() holds, for kLongestWait at the most.
bool WaitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kLongestWait;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

bool IsSyncthingConflict(const fs::path& path) {
    return path.filename().string().rfind("data.sync-conflict-", 0) == 0;
}

// One machine: a Syncthing home, the shared folder holding the store, and the settings folder of
// its orvane-cli.
class Machine {
public:
    Machine(const TempFolder& root, const std::string& name)
        : home_(root / ("syncthing-" + name)),
          folder_(root / ("store-" + name)),
          config_(root / ("config-" + name)),
          log_(root / ("syncthing-" + name + ".log")),
          port_(FreePort()) {
        fs::create_directories(folder_ + "/.stfolder");
        fs::create_directories(config_ + "/tovik");
        WriteBytes(config_ + "/tovik/pro.conf",
                   "[General]\nButt=\"" + ReferenceVerifier(ReferenceKeyText(kPassword)) + "\"\n");
        // What Orvane makes beside the store while it rewrites it is never carried over.
        WriteBytes(folder_ + "/.stignore", "hey.dat\nhey.sde\nhey.key\n.orvane-*\n");
        const CliResult generated =
            Syncthing({"generate", "--home=" + home_, "--no-default-folder"});
        if (generated.status != 0) {
            throw std::runtime_error("syncthing generate: " + generated.err);
        }
        const CliResult id = Syncthing({"--device-id", "--home=" + home_});
        id_ = id.out.substr(0, id.out.find('\n'));
    }
    ~Machine() { Stop(); }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const std::string& Id() const { return id_; }
    int Port() const { return port_; }
    std::string Store() const { return folder_ + "/data.dat"; }
    const std::string& Folder() const { return folder_; }
    std::string Log() const { return TryReadBytes(log_).value_or(""); }

    // Shares the folder with other, each reaching the other at 127.0.0.1 only. The folder is
    // scanned every second; a conflict keeps the other version as a copy.
    void ShareWith(const Machine& other) const {
        const auto device = [](const Machine& m) {
            return "    <device id=\"" + m.Id() + "\" name=\"" + m.Id().substr(0, 7) +
                   "\"><address>tcp://127.0.0.1:" + std::to_string(m.Port()) +
                   "</address></device>\n";
        };
        WriteBytes(home_ + "/config.xml",
                   "<configuration version=\"36\">\n"
                   "    <folder id=\"orvane\" label=\"orvane\" path=\"" +
                       folder_ +
                       "\" type=\"sendreceive\" rescanIntervalS=\"1\" "
                       "fsWatcherEnabled=\"false\">\n"
                       "        <maxConflicts>10</maxConflicts>\n"
                       "        <device id=\"" +
                       id_ + "\"></device>\n        <device id=\"" + other.Id() +
                       "\"></device>\n    </folder>\n" + device(*this) + device(other) +
                       "    <gui enabled=\"false\"></gui>\n"
                       "    <options>\n"
                       "        <listenAddress>tcp://127.0.0.1:" +
                       std::to_string(port_) +
                       "</listenAddress>\n"
                       "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
                       "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
                       "        <relaysEnabled>false</relaysEnabled>\n"
                       "        <natEnabled>false</natEnabled>\n"
                       "        <urAccepted>-1</urAccepted>\n"
                       "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
                       "        <crashReportingEnabled>false</crashReportingEnabled>\n"
                       "        <startBrowser>false</startBrowser>\n"
                       "        <reconnectionIntervalS>1</reconnectionIntervalS>\n"
                       "    </options>\n</configuration>\n");
    }

    void Start() {
        std::vector<std::string> argv = {"syncthing",        "serve",        "--home=" + home_,
                                         "--no-browser",     "--no-restart", "--no-upgrade",
                                         "--logfile=" + log_};
        std::vector<std::string> env = EnvironmentWith({"HOME=" + home_, "STNOUPGRADE=1"});
        std::vector<char*> args = ExecPointers(argv);
        std::vector<char*> envp = ExecPointers(env);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execvpe(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }
    // Asks the instance to end and waits for it (killed when it takes too long).
    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        ::kill(pid_, SIGTERM);
        int status = 0;
        const bool ended = WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
        if (!ended) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }

    // orvane-cli over this machine's store.
    CliResult Cli(std::vector<std::string> args, const std::vector<std::string>& passwords) const {
        args.insert(args.begin(), {"--store", folder_});
        return RunCli({args, passwords, {}, {"XDG_CONFIG_HOME=" + config_}});
    }
    std::vector<std::string> ConflictCopies() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            if (IsSyncthingConflict(entry.path())) {
                found.push_back(entry.path().string());
            }
        }
        return found;
    }
    Accounts Stored() const {
        return ReferenceUnpackStore(ReadBytes(Store()), ReferenceKeyText(kPassword));
    }

private:
    CliResult Syncthing(std::vector<std::string> args) const {
        args.insert(args.begin(), "syncthing");
        return RunProgram({args, std::nullopt, {}, {"HOME=" + home_}});
    }

    std::string home_;
    std::string folder_;
    std::string config_;
    std::string log_;
    int port_;
    std::string id_;
    pid_t pid_ = -1;
};

Accounts Sorted(Accounts accounts) {
    std::sort(accounts.begin(), accounts.end(), [](const auto& a, const auto& b) {
        return a.name < b.name || (a.name == b.name && a.password < b.password);
    });
    return accounts;
}

TEST(Syncthing, AConflictCopyIsMergedAndBothMachinesEndWithEveryAccount) {
    const TempFolder root("orvane-syncthing");
    Machine laptop(root, "laptop");
    Machine desktop(root, "desktop");
    laptop.ShareWith(desktop);
    desktop.ShareWith(laptop);
    const ReferenceAccount mail = {"Mail", "me@example.org", "m41l"};
    WriteBytes(laptop.Store(), ReferencePackStore({mail}, ReferenceKeyText(kPassword)));
    laptop.Start();
    desktop.Start();
    const auto logs = [&] { return "laptop:\n" + laptop.Log() + "\ndesktop:\n" + desktop.Log(); };
    ASSERT_TRUE(WaitUntil([&] {
        return TryReadBytes(desktop.Store()) == ReadBytes(laptop.Store());
    })) << logs();

    // Apart, each machine adds an account of its own.
    laptop.Stop();
    desktop.Stop();
    ASSERT_EQ(laptop.Cli({"add", "Shop", "--account", "laptop"}, {kPassword, "sh0p"}).status, 0);
    ASSERT_EQ(desktop.Cli({"add", "Bank", "--account", "desktop"}, {kPassword, "b4nk"}).status, 0);
    laptop.Start();
    desktop.Start();

    // Syncthing keeps both versions: one as a conflict copy, on both machines once it is synced.
    ASSERT_TRUE(WaitUntil([&] {
        return laptop.ConflictCopies().size() == 1 && desktop.ConflictCopies().size() == 1 &&
               TryReadBytes(laptop.Store()) == TryReadBytes(desktop.Store());
    })) << logs();

    // The next writing command merges the copy, once agreed, and removes it.
    const CliResult next =
        laptop.Cli({"--yes", "add", "Forum", "--account", "f"}, {kPassword, "f0"});
    ASSERT_EQ(next.status, 0) << next.err;
    EXPECT_NE(next.err.find("data.dat has 1 conflict copy from a sync tool. Merge their accounts "
                            "into the store? yes (--yes)"),
              std::string::npos)
        << next.err;
    const Accounts every = Sorted(
        {mail, {"Shop", "laptop", "sh0p"}, {"Bank", "desktop", "b4nk"}, {"Forum", "f", "f0"}});
    EXPECT_EQ(Sorted(laptop.Stored()), every);
    EXPECT_TRUE(laptop.ConflictCopies().empty());

    // After the next sync the other machine holds the same store, and no copy is left anywhere.
    ASSERT_TRUE(WaitUntil([&] {
        return desktop.ConflictCopies().empty() && laptop.ConflictCopies().empty() &&
               TryReadBytes(desktop.Store()) == TryReadBytes(laptop.Store());
    })) << logs();
    EXPECT_EQ(Sorted(desktop.Stored()), every);
    laptop.Stop();
    desktop.Stop();
}

}  // namespace
}  // namespace orvane::test
