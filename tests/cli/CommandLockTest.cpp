// SPDX-License-Identifier: GPL-3.0-or-later
// The commands of orvane-cli where the file system gives no lock: run in this process, so that
// the lock's seam can fail flock, in a forked child without a terminal. The command says so and
// asks; with no one to answer and no --yes it ends with status 3 having touched nothing, with
// --yes it goes on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCommandLineParser>
#include <cerrno>
#include <filesystem>
#include <string>

#include "StoreOracle.h"
#include "cli/Commands.h"
#include "cli/Dispatch.h"
#include "cli/ExitStatus.h"
#include "store/FolderLock.h"
#include "system/Files.h"
#include "tests/support/Child.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"

namespace orvane::cli {
namespace {

constexpr const char* kPassword = "Blue-Harbor7";

// In a child about to run a command: no controlling terminal (nobody to answer a question),
// standard error into errFile, and the reading end of a pipe holding passwordLines; -1 when no
// pipe could be had.
int DetachWithPasswords(const std::string& passwordLines, const std::string& errFile) {
    ::setsid();
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    int ends[2];
    if (::pipe(ends) != 0 || ::write(ends[1], passwordLines.data(), passwordLines.size()) !=
                                 static_cast<ssize_t>(passwordLines.size())) {
        return -1;
    }
    ::close(ends[1]);
    return ends[0];
}

// Runs orvane-cli's command line (after the program's name) as its main does, up to the
// command's status; the status and what it said on standard error, as "status: text".
std::string RunCommand(const QStringList& arguments, const std::string& passwordLines,
                       const bool yes, const std::string& errFile) {
    const int passwords = DetachWithPasswords(passwordLines, errFile);
    if (passwords < 0) {
        return "no pipe";
    }
    const CommandSpec* const command = FindCommand(arguments.at(2));
    QCommandLineParser parser;
    parser.addOptions(CommonOptions() + command->options());
    if (!parser.parse(QStringList{QStringLiteral("orvane-cli")} + arguments)) {
        return "bad arguments";
    }
    Terminal terminal(passwords, yes);
    const std::string folder = parser.value(QStringLiteral("store")).toStdString();
    OwnSession sessions(folder, terminal);
    const Invocation call{parser, parser.positionalArguments().mid(1), terminal, folder, sessions};
    int status = 0;
    try {
        status = command->run(call);
    } catch (const CliFailure& failure) {
        Say(QString::fromUtf8(failure.what()));
        status = failure.status();
    }
    return std::to_string(status) + ": " + test::ReadBytes(errFile);
}

TEST(CommandLock, WithoutLocksACommandAsksAndOnlyAYesGoesOn) {
    const test::ConfigHome config;
    const test::TempFolder folder{"orvane-cli-nolock"};
    const std::string store = folder / "data.dat";
    const test::ReferenceAccount mail{"Mail", "me", "pw"};
    test::WriteBytes(store, test::ReferencePackStore({mail}, test::ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(config.path() + "/tovik");
    test::WriteBytes(
        test::SettingsFilePath(config.path()),
        "[General]\nButt=\"" + test::ReferenceVerifier(test::ReferenceKeyText(kPassword)) + "\"\n");
    test::WriteBytes(folder / "hey.dat", "another run's rewrite");
    const std::string before = test::ReadBytes(store);
    const QStringList add = {QStringLiteral("--store"),   QString::fromStdString(folder.path()),
                             QStringLiteral("add"),       QStringLiteral("New"),
                             QStringLiteral("--account"), QStringLiteral("acc")};
    const std::string question =
        "No lock can be had on the folder of data.dat (its file system offers none, or it cannot "
        "be opened), so nothing keeps another run of Orvane from changing the store at the same "
        "time. Go on without a lock?";
    const std::string lines = std::string(kPassword) + "\naccount password\n";
    const std::string errFile = folder / "err.txt";

    for (const int error : {EOPNOTSUPP, ENOLCK}) {
        SCOPED_TRACE(error);
        const std::string declined = test::InChild(
            [&] {
                const ScopedLockFault noLocks([error](const std::string&) { return error; });
                return RunCommand(add, lines, false, errFile);
            },
            20);
        EXPECT_EQ(declined, "3: " + question +
                                " No terminal to answer on: give --yes to go on.\n"
                                "No lock on the store; nothing was done.\n");
        EXPECT_EQ(test::ReadBytes(store), before);
        EXPECT_EQ(test::TryReadBytes(folder / "hey.dat"), "another run's rewrite");
    }

    const std::string agreed = test::InChild(
        [&] {
            const ScopedLockFault noLocks([](const std::string&) { return EOPNOTSUPP; });
            return RunCommand(add, lines, true, errFile);
        },
        20);
    EXPECT_EQ(agreed.substr(0, 3), "0: ") << agreed;
    EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(store), test::ReferenceKeyText(kPassword)),
              (std::vector<test::ReferenceAccount>{mail, {"New", "acc", "account password"}}));
    EXPECT_EQ(test::TryReadBytes(folder / "hey.dat"), "another run's rewrite")
        << "without a lock, nothing beside the store is known to be a killed run's";
}

// The folder's sync failing after the rename of an import (and of rm): the change was made, so
// the command says what it did, adds the warning and ends with status 0; the accounts are in the
// store once, and nothing invites a second import.
TEST(CommandLock, AChangeWhoseFolderSyncFailsIsReportedDoneWithAWarning) {
    const test::ConfigHome config;
    const test::TempFolder folder{"orvane-cli-unsynced"};
    const std::string store = folder / "data.dat";
    const test::ReferenceAccount mail{"Mail", "me", "pw"};
    test::WriteBytes(store, test::ReferencePackStore({mail}, test::ReferenceKeyText(kPassword)));
    std::filesystem::create_directories(config.path() + "/tovik");
    test::WriteBytes(
        test::SettingsFilePath(config.path()),
        "[General]\nButt=\"" + test::ReferenceVerifier(test::ReferenceKeyText(kPassword)) + "\"\n");
    const std::string csv = folder / "in.csv";
    test::WriteBytes(csv, "name,account,password\r\nShop,s,sh0p\r\nBank,b,b4nk\r\n");
    const std::string errFile = folder / "err.txt";
    const auto run = [&](const QStringList& arguments) {
        return test::InChild(
            [&] {
                const int passwords = DetachWithPasswords(std::string(kPassword) + "\n", errFile);
                if (passwords < 0 || ::dup2(passwords, 3) != 3) {
                    return std::string("no pipe");
                }
                // Every folder's sync fails, as on a file system that refuses it.
                const ScopedFileFault unsynced([](FileStep step, const std::string&) {
                    return step == FileStep::SyncFolder ? EIO : 0;
                });
                const int status = RunCommandLine(
                    QStringList{QStringLiteral("orvane-cli"), QStringLiteral("--store"),
                                QString::fromStdString(folder.path()),
                                QStringLiteral("--password-fd"), QStringLiteral("3")} +
                        arguments,
                    nullptr);
                return std::to_string(status) + ": " + test::ReadBytes(errFile);
            },
            20);
    };
    const std::string warning =
        "Warning: the change was made, but the system could not confirm that it is on the disk "
        "(" +
        folder.path() +
        ": I/O error 5: The disk or device failed to read or write). Should the machine stop "
        "now, it may be lost; nothing needs to be done again.\n";
    const std::string imported =
        run({QStringLiteral("import"), QStringLiteral("--csv"), QString::fromStdString(csv)});
    EXPECT_EQ(imported.substr(0, 3), "0: ") << imported;
    EXPECT_NE(imported.find("imported"), std::string::npos) << imported;
    EXPECT_TRUE(imported.size() >= warning.size() &&
                imported.compare(imported.size() - warning.size(), warning.size(), warning) == 0)
        << imported;
    EXPECT_EQ(
        test::ReferenceUnpackStore(test::ReadBytes(store), test::ReferenceKeyText(kPassword)),
        (std::vector<test::ReferenceAccount>{mail, {"Shop", "s", "sh0p"}, {"Bank", "b", "b4nk"}}));

    const std::string removed =
        run({QStringLiteral("rm"), QStringLiteral("Shop"), QStringLiteral("--yes")});
    EXPECT_EQ(removed.substr(0, 3), "0: ") << removed;
    EXPECT_NE(removed.find(warning), std::string::npos) << removed;
    EXPECT_EQ(test::ReferenceUnpackStore(test::ReadBytes(store), test::ReferenceKeyText(kPassword)),
              (std::vector<test::ReferenceAccount>{mail, {"Bank", "b", "b4nk"}}));
    EXPECT_EQ(test::FileNames(folder.path()),
              (std::vector<std::string>{"data.dat", "err.txt", "in.csv"}));
}

}  // namespace
}  // namespace orvane::cli
