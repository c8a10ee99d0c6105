// SPDX-License-Identifier: GPL-3.0-or-later
// Qt's file dialog keeps its state in QtProject.conf in the user's settings folder; the
// program's file dialogs keep nothing there, and the user's own settings still go where they
// belong. Qt's plain dialog is measured beside them, so the checks are seen to catch the writing.
#include "ui/StatelessFileDialog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/Files.h"

namespace orvane {
namespace {

// The settings folder of the tests' process (made by its main).
std::string SettingsFolder() {
    return qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
}

// Every file below the settings folder, by its path there, in order.
std::vector<std::string> SettingsFiles() {
    const QDir folder(QString::fromStdString(SettingsFolder()));
    std::vector<std::string> files;
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.push_back(folder.relativeFilePath(it.next()).toStdString());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void EmptySettingsFolder() {
    QDir folder(QString::fromStdString(SettingsFolder()));
    folder.removeRecursively();
    folder.mkpath(QStringLiteral("."));
}

// What Qt's dialog writes, with a folder it has not seen in this run, for the reading check.
constexpr const char* kEarlierFolder = "/nowhere/earlier-folder";
const std::string kQtSettings = std::string("[FileDialog]\nhistory=file://") + kEarlierFolder +
                                "\nlastVisited=file://" + kEarlierFolder +
                                "\nsidebarWidth=90\nviewMode=Detail\n";

struct DialogKind {
    const char* name;
    std::function<std::unique_ptr<QFileDialog>()> make;
    bool keepsState;  // reads and writes QtProject.conf
};

const DialogKind kKinds[] = {
    {"Qt's QFileDialog", [] { return std::make_unique<QFileDialog>(); }, true},
    {"StatelessFileDialog", [] { return std::make_unique<StatelessFileDialog>(); }, false},
};

// A dialog as Backup uses one: Qt's own widgets, a folder, a file proposed.
void Use(QFileDialog& dialog, const QString& folder) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDirectory(folder);
    dialog.selectFile(folder + QStringLiteral("/backup.bak"));
}

TEST(FileDialogState, ADialogMadeUsedAndDestroyedWritesNothingAndTheUsersSettingsStayPut) {
    const QTemporaryDir work;
    for (const DialogKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        EmptySettingsFolder();
        {
            const std::unique_ptr<QFileDialog> dialog = kind.make();
            Use(*dialog, work.path());
        }
        std::vector<std::string> expected;
        if (kind.keepsState) {
            expected.push_back("QtProject.conf");
        }
        EXPECT_EQ(SettingsFiles(), expected);

        // A setting made afterwards lands in the user's folder as always.
        {
            QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                               QStringLiteral("tovik"), QStringLiteral("pro"));
            settings.setValue(QStringLiteral("Butt"), QStringLiteral("verifier"));
        }
        expected.push_back("tovik/pro.conf");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(SettingsFiles(), expected);
    }
}

TEST(FileDialogState, TheUsersQtSettingsAreNeitherReadNorChanged) {
    const QTemporaryDir work;
    const std::string conf = SettingsFolder() + "/QtProject.conf";
    for (const DialogKind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        EmptySettingsFolder();
        test::WriteBytes(conf, kQtSettings);
        {
            const std::unique_ptr<QFileDialog> dialog = kind.make();
            EXPECT_EQ(dialog->history().contains(QString::fromLatin1(kEarlierFolder)),
                      kind.keepsState);
            Use(*dialog, work.path());
        }
        EXPECT_EQ(test::ReadBytes(conf) == kQtSettings, !kind.keepsState);
    }
}

}  // namespace
}  // namespace orvane
