// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

namespace orvane {

// The one seam through which the windows show modal windows and message boxes.
//
// Every modal dialog (QDialog::exec), message, error report and Yes/No question of the program
// goes through CurrentModalHost(). The program uses QtModalHost, which shows real windows; a
// test installs a scripted host with ScopedModalHost to answer questions, close dialogs with a
// chosen result and record what was shown, without a nested event loop.
//
// All message boxes carry the application's title ("Orvane") as caption unless a caption is
// given, and one "OK" button.
class ModalHost {
public:
    virtual ~ModalHost() = default;

    // A plain message of the program's own: no icon, one OK button.
    virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
    // The application error report: stop icon, one OK button. The text is shown as given; see
    // ErrorReport.h for how a failure becomes this text.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // Which button of a confirmation box Enter presses.
    enum class Default { Yes, No };
    // A confirmation box with the buttons "&Yes" and "&No"; true only for Yes.
    virtual bool Confirm(QWidget* parent, const QString& caption, const QString& text,
                         Default byDefault = Default::Yes) = 0;
    // Shows dialog modally and returns its result (QDialog::Accepted or QDialog::Rejected).
    virtual int Exec(QDialog& dialog) = 0;
};

// The real windows.
class QtModalHost : public ModalHost {
public:
    void ShowMessage(QWidget* parent, const QString& text) override;
    void ShowError(QWidget* parent, const QString& text) override;
    bool Confirm(QWidget* parent, const QString& caption, const QString& text,
                 Default byDefault = Default::Yes) override;
    int Exec(QDialog& dialog) override;
};

// The host in force: a QtModalHost unless a ScopedModalHost replaced it.
ModalHost& CurrentModalHost();

// Puts host in force for its lifetime (tests); the previous host comes back afterwards.
class ScopedModalHost {
public:
    explicit ScopedModalHost(ModalHost& host);
    ~ScopedModalHost();
    ScopedModalHost(const ScopedModalHost&) = delete;
    ScopedModalHost& operator=(const ScopedModalHost&) = delete;

private:
    ModalHost* previous_;
};

// While one lives, nothing modal is shown: every dialog is rejected at once, every question is
// answered No, every message is dropped. The windows hold one while they lock, so a command
// whose dialog the lock cancelled cannot open another before the sign-in.
class ScopedModalRefusal {
public:
    ScopedModalRefusal();
    ~ScopedModalRefusal();
    ScopedModalRefusal(const ScopedModalRefusal&) = delete;
    ScopedModalRefusal& operator=(const ScopedModalRefusal&) = delete;

private:
    ScopedModalHost refusing_;
};

// The caption of every message box of the program.
inline constexpr const char* kApplicationTitle = "Orvane";

}  // namespace orvane
