// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the sign-in dialog, the main window with a few accounts, the About box and Password
// Health to PNG
// files, going through the same start as the program (scripts/render-windows.sh runs it under
// Xvfb). Usage: orvane_render_windows OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "crypto/Twofish.h"
#include "store/StoreSession.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"
#include "ui/Application.h"
#include "ui/aboutform.h"
#include "ui/dataform.h"
#include "ui/editform.h"
#include "ui/healthform.h"
#include "ui/main.h"
#include "ui/passform.h"

namespace {

// grab() paints the widget into a pixmap, and the ending of the file's name chooses the format. A
// missing folder is not created: save() fails and the path goes to stderr.
bool Save(QWidget& window, const QDir& folder, const char* name) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (!window.grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    const orvane::test::ConfigHome config;
    orvane::TwofishInitTables();
    orvane::Application application(argc, argv);
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // A store of a few accounts, sealed under the password typed below.
    const orvane::test::TempFolder programFolder("orvane-render");
    const std::string password = "correct horse";
    orvane::StoreSession session(programFolder.path(), &orvane::MakeQtSettingsStore);
    session.SignIn([&] { return std::optional(orvane::SecretText(password)); });
    for (const char* name :
         {"Mail", "bank", "Library", "cloud storage", "Bank (savings)", "forum", "Tax office"}) {
        session.Add(name, "me@example.org", "secret");
    }
    // For Password Health: one account of a password of its own.
    session.Add("Work", "me@example.org", "Tb8!Wz3#Qn6$Gy1%Vh");

    orvane::TForm1 form1(session);
    orvane::TForm2 form2(&form1);
    orvane::Tpass pass(&form1);
    orvane::TForm3 form3(&form1);
    orvane::Tabout about(&form1);
    form1.SetForms(form2, pass, form3, about);

    bool ok = true;
    QTimer::singleShot(200, &pass, [&] {
        for (const char c : password) {
            QTest::keyClick(pass.Edit1, c);
        }
        QTest::qWait(100);
        ok = Save(pass, out, "signin.png") && ok;
        pass.Button1->click();
    });
    form1.show();
    if (form1.Ended() || !QTest::qWaitForWindowExposed(&form1)) {
        std::fprintf(stderr, "the sign-in did not succeed\n");
        return 1;
    }
    QTest::qWait(200);
    ok = Save(form1, out, "main.png") && ok;

    QTimer::singleShot(200, &about, [&] {
        ok = Save(about, out, "about.png") && ok;
        about.reject();
    });
    form1.About1->trigger();

    QTimer::singleShot(200, &form1, [&] {
        orvane::THealth& health = form1.HealthForm1();
        ok = Save(health, out, "health.png") && ok;
        health.reject();
    });
    form1.PasswordHealth1->trigger();
    return ok ? 0 : 1;
}
