// SPDX-License-Identifier: GPL-3.0-or-later
// The program entry: the application, its five windows, the sign-in and the event loop.
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QTimer>
#include <initializer_list>

#include "front/ProcessHardening.h"
#include "store/FolderLock.h"
#include "store/SettingsStore.h"
#include "store/StoreHome.h"
#include "store/StoreSession.h"
#include "ui/Application.h"
#include "ui/Resources.h"
#include "ui/StoreLock.h"
#include "ui/aboutform.h"
#include "ui/dataform.h"
#include "ui/editform.h"
#include "ui/main.h"
#include "ui/passform.h"

namespace {

// The program's icon at the sizes given, each rendered from its SVG (desktop/icon.qrc), so that the
// desktop scales none of them; read as PNG (ReadPng) without asking the image plugins.
QIcon ProgramIcon(const std::initializer_list<int> sizes) {
    QIcon icon;
    for (const int size : sizes) {
        icon.addPixmap(QPixmap::fromImage(
            orvane::ReadPng(QStringLiteral(":/orvane/desktop/%1.png").arg(size))));
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    orvane::KeepSecretsOutOfDumps();
    orvane::SetLockHolderKind(orvane::LockHolder::Windows);

    orvane::Application application(argc, argv);
    // The name of the launcher (desktop/): the desktop matches the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral(ORVANE_DESKTOP_ID));
    // The sizes a title bar and a dialog show; decoding the larger ones (nearly all the pixels)
    // waits until the main window is up, where task switchers and docks look for them.
    const QIcon icon = ProgramIcon({16, 22, 24, 32, 48});
    // Beside the executable in a portable folder, else in the user's data folder.
    const std::string folder =
        orvane::StoreHome(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString());

    // The store of this run; it forgets the master password when the run ends, on every path.
    orvane::StoreSession session(folder, &orvane::MakeQtSettingsStore);
    // One run per store, from before the sign-in to the end. A second run says so and ends as
    // a cancelled sign-in does, having touched neither the store nor the settings.
    if (!orvane::HoldStore(session, icon)) {
        return 0;
    }

    // The five windows, in this order, hidden, one each for the whole run.
    orvane::TForm1 form1(session);
    // The icon goes on the main window, and from it to every window it owns. Given to the
    // application instead, it would reach each window twice as Qt makes the window (from the
    // application, then from the widget), every size converted each time.
    form1.setWindowIcon(icon);
    orvane::TForm2 form2(&form1);
    orvane::Tpass pass(&form1);
    orvane::TForm3 form3(&form1);
    orvane::Tabout about(&form1);
    form1.SetForms(form2, pass, form3, about);

    form1.show();  // signs in first; the window appears only when that succeeded
    if (form1.Ended()) {
        return 0;
    }
    QTimer::singleShot(0, &form1, [&form1] {
        form1.setWindowIcon(ProgramIcon({16, 22, 24, 32, 48, 64, 128, 256}));
    });
    return QCoreApplication::exec();
}
