// SPDX-License-Identifier: GPL-3.0-or-later
// What show --reveal and generate --reveal print: written once, straight to standard output, and
// wiped from the program's buffers afterwards (seen through the wiping seam). In this process,
// in a forked child whose standard output is a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QStringList>
#include <filesystem>
#include <string>

#include "StoreOracle.h"
#include "cli/Dispatch.h"
#include "tests/store/SecretWatch.h"
#include "tests/support/Child.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"

namespace orvane::cli {
namespace {

constexpr const char* kPassword = "Blue-Harbor7";

// Runs the command line in a child, standard output to outFile; its status, then "wiped" or
// "kept" for the line wanted (when empty: the printed line that starts "Password: ", or else
// the first one printed).
std::string RevealIn(const QStringList& arguments, const std::string& outFile,
                     const std::string& wanted) {
    return test::InChild(
        [&] {
            const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::close(out);
            int ends[2];
            const std::string lines = std::string(kPassword) + "\n";
            if (::pipe(ends) != 0 || ::write(ends[1], lines.data(), lines.size()) !=
                                         static_cast<ssize_t>(lines.size())) {
                return std::string("no pipe");
            }
            ::close(ends[1]);
            const test::WipeRecorder recorder;
            const int status = RunCommandLine(
                QStringList{QStringLiteral("orvane-cli"), QStringLiteral("--password-fd"),
                            QString::number(ends[0])} +
                    arguments,
                nullptr);
            std::string line = wanted;
            if (line.empty()) {
                const std::string printed = test::ReadBytes(outFile);
                std::size_t at = printed.find("Password: ");
                at = at == std::string::npos ? 0 : at;
                line = printed.substr(at, printed.find('\n', at) - at);
                if (line.empty()) {
                    return std::string("nothing printed");
                }
            }
            return std::to_string(status) + (recorder.Wiped(line) ? " wiped" : " kept");
        },
        20);
}

TEST(RevealWipe, APrintedPasswordIsWipedAfterItIsWritten) {
    const test::ConfigHome config;
    const test::TempFolder folder{"orvane-cli-reveal"};
    std::filesystem::create_directories(config.path() + "/tovik");
    test::WriteBytes(folder / "data.dat",
                     test::ReferencePackStore({{"Mail", "me", "m41l-secret-pw"}},
                                              test::ReferenceKeyText(kPassword)));
    test::WriteBytes(
        test::SettingsFilePath(config.path()),
        "[General]\nButt=\"" + test::ReferenceVerifier(test::ReferenceKeyText(kPassword)) + "\"\n");
    const QString store = QString::fromStdString(folder.path());
    const std::string out = folder / "out.txt";

    EXPECT_EQ(RevealIn({QStringLiteral("--store"), store, QStringLiteral("show"),
                        QStringLiteral("Mail"), QStringLiteral("--reveal")},
                       out, "Password: m41l-secret-pw"),
              "0 wiped");
    EXPECT_NE(test::ReadBytes(out).find("Password: m41l-secret-pw\n"), std::string::npos);

    EXPECT_EQ(
        RevealIn({QStringLiteral("--store"), store, QStringLiteral("show"), QStringLiteral("Mail"),
                  QStringLiteral("--reveal"), QStringLiteral("--json")},
                 out, "\"password\": \"m41l-secret-pw\""),
        "0 wiped");

    EXPECT_EQ(RevealIn({QStringLiteral("generate")}, out, ""), "0 wiped") << test::ReadBytes(out);
    EXPECT_EQ(RevealIn({QStringLiteral("--store"), store, QStringLiteral("add"),
                        QStringLiteral("New"), QStringLiteral("--account"), QStringLiteral("a"),
                        QStringLiteral("--generate"), QStringLiteral("--reveal")},
                       out, ""),
              "0 wiped")
        << test::ReadBytes(out);
}

}  // namespace
}  // namespace orvane::cli
