// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "store/StoreSession.h"

class QAction;
class QFileDialog;
class QMenu;
class QPushButton;
class QTreeView;

namespace orvane {

class AccountListModel;
class ClipboardForgetter;
class LockTriggers;
class ScopedModalRefusal;
class TForm2;
class TForm3;
class TFind;
class Tabout;
class THealth;
class Tpass;

// The main window: the account list, four buttons, the menu bar and the key bindings. Every
// command is a handler below, and every binding (button, menu entry, shortcut, key release,
// Enter in the list, double click) runs its handler through RunCommand, so a failure the
// handler does not catch reaches the application error report and the program goes on.
//
// Showing the window for the first time runs FormShow (the sign-in, then LoadAccountList)
// before it appears; when the sign-in ends the program the window never appears.
class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    // Every command reaches the store through session, which outlives the window.
    explicit TForm1(StoreSession& session, QWidget* parent = nullptr);
    ~TForm1() override;

    // The other four windows, created after this one; they live as long as it does.
    void SetForms(TForm2& form2, Tpass& passForm, TForm3& form3, Tabout& aboutForm);

    // --- Commands (bound by the command table) ---
    // Account commands: Add, Edit (with AppendAccount), Delete, View, Copy, Empty clipboard.
    virtual void Button1Click();
    virtual void Button4Click();
    virtual void Button2Click();
    // Appends the entry dialog's account; returns its record's place.
    virtual std::uint64_t AppendAccount();
    virtual void ViewAccount1Click();
    virtual void ListView1DblClick();
    virtual void Copypasswordtoclipboard1Click();
    virtual void Emptyclipboard1Click();
    // Database commands: change of master password, backup, restore.
    virtual void Changedatabasepassword1Click();
    virtual void Backupdatabase1Click();
    virtual void Restoredatabase1Click();
    // Password health: reused, weak and breached passwords (main_health.cpp).
    virtual void PasswordHealth1Click();
    // Merges a copy of the store the user picks (another machine's, a sync tool's conflict copy).
    virtual void Merge1Click();
    // Moving accounts in and out: import of another manager's export, export for one.
    virtual void Import1Click();
    virtual void Export1Click();
    // Lock: every open dialog cancelled, the clipboard emptied of what the windows put there,
    // the list emptied, the master password and the key text forgotten, the window hidden;
    // then, once the commands the lock interrupted have ended, the sign-in (FormShow) again.
    // The store stays held. Also run after a time without input and when the desktop locks.
    virtual void Lock1Click();
    bool Locked() const { return locked_; }
    // Find: the Find dialog; the account chosen there is selected in the list.
    virtual void Find1Click();
    // Shell commands.
    virtual void About1Click();
    virtual void Button3Click();

    // The key-release table; key is a Qt key code and is set to 0 (consumed) for every key.
    void FormKeyUp(int& key, Qt::KeyboardModifiers shift);
    // Character input in the list: Enter views the selected account; a printable character
    // moves to the first name that begins with the characters typed in quick succession.
    void ListView1KeyPress(QChar& key);
    // The sign-in, then LoadAccountList. Also run again by Delete and Restore, with the list
    // emptied first. Ends the program on Cancel, a wrong password or a settings failure.
    virtual void FormShow();
    // Adds the store's names to the list in order, gives the list the focus and selects its
    // top item. On a failure the names read so far stay and the failure goes on to the caller.
    void LoadAccountList();

    // --- What the commands work with ---
    StoreSession& Session() const { return session_; }
    // The Name bytes of the selected list item, or nothing when none is selected.
    std::optional<std::string> SelectedName() const;
    // The record the selected list item stands for, or nothing when none is selected.
    std::optional<AccountPlace> SelectedAccount() const;
    // Adds an item for the record at its place in the list's order; the selection is left
    // alone.
    void AddListName(const std::string& name, std::uint64_t record);
    // Selects the list item of the record at record, and shows it; nothing when none has it.
    void SelectRecord(std::uint64_t record);
    void ClearList();
    // Closes the main window, which ends the program; at start it keeps the window from ever
    // appearing.
    void EndProgram();
    // Shows a message of the program's own, or the error report of message, then ends.
    void EndProgramWithMessage(const QString& message);
    void EndProgramWithError(const std::string& message);
    bool Ended() const { return ended_; }

    // Runs work, a command on the selected record; when the store no longer holds that record,
    // the list is read again before the failure goes on to the error report.
    void OnSelectedAccount(const std::function<void()>& work);
    // Runs a handler; a failure it lets through goes to the application error report. A write
    // refused because another run changed the master password shows its message, then the
    // sign-in runs again (as after Delete); a verifier that could not be read ends the program.
    void RunCommand(const std::function<void()>& handler);

    // --- Controls, under their component names ---
    QTreeView* ListView1 = nullptr;
    // The rows of ListView1: names in order, each with its Name bytes.
    AccountListModel* Accounts = nullptr;
    QPushButton* Button1 = nullptr;  // "&Add"
    QPushButton* Button4 = nullptr;  // "&Edit"
    QPushButton* Button2 = nullptr;  // "&Delete"
    QPushButton* Button3 = nullptr;  // "E&xit"

    QMenu* File1 = nullptr;
    QAction* Import1 = nullptr;
    QAction* Export1 = nullptr;
    QAction* N1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Edit1 = nullptr;
    QAction* Addaccount1 = nullptr;
    QAction* Editaccount1 = nullptr;
    QAction* ViewAccount1 = nullptr;
    QAction* Deleteaccount1 = nullptr;
    QAction* N2 = nullptr;
    QAction* Copypasswordtoclipboard1 = nullptr;
    QAction* Emptyclipboard1 = nullptr;
    QAction* N5 = nullptr;
    QAction* Find1 = nullptr;
    QMenu* Database1 = nullptr;
    QAction* Changedatabasepassword1 = nullptr;
    QAction* Backupdatabase1 = nullptr;
    QAction* Restoredatabase1 = nullptr;
    QAction* PasswordHealth1 = nullptr;
    QAction* Merge1 = nullptr;
    QAction* N3 = nullptr;
    QAction* Properties1 = nullptr;
    QAction* N4 = nullptr;
    QAction* Lock1 = nullptr;
    QMenu* Help1 = nullptr;
    QAction* Help2 = nullptr;
    QAction* About1 = nullptr;

    // The file dialogs of Backup and Restore, made when first shown (see SaveDialog1 in
    // main_database.cpp) and kept, with the choices made in them, for the rest of the run.
    QFileDialog& SaveDialog1();
    QFileDialog& OpenDialog1();
    // The file dialog of Merge, made and kept the same way.
    QFileDialog& MergeDialog1();
    // The file dialogs of Import and Export (main_transfer.cpp), made and kept the same way; each
    // file kind they offer is a name filter.
    QFileDialog& ImportDialog1();
    QFileDialog& ExportDialog1();
    // The Password Health dialog and the file dialog of its breach list, made when first shown
    // and kept for the run.
    THealth& HealthForm1();
    QFileDialog& BreachDialog1();

    // Empties the clipboard of a password Copy put there, a while later and at the end.
    ClipboardForgetter* CopiedPassword = nullptr;
    // Says when the windows lock by themselves (idle time, screen saver, session lock, sleep).
    LockTriggers* Locking = nullptr;

    // The other windows (set by SetForms).
    TForm2* Form2 = nullptr;
    Tpass* pass = nullptr;
    TForm3* Form3 = nullptr;
    Tabout* about = nullptr;
    // The Find dialog, made with the window.
    TFind* Find = nullptr;

signals:
    // The program has ended (the main window closed, or the sign-in refused).
    void ProgramEnded();

public:
    void setVisible(bool visible) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenu();
    void Bind(QAction* action, void (TForm1::*handler)());
    // Runs replace, a verb that may put a new store in place, then showNewStore, which shows
    // it. When only the folder's sync failed after the store was replaced, showNewStore still
    // runs (its own failure reported) before that failure goes on to the error report.
    void ReplaceThenShow(const std::function<bool()>& replace,
                         const std::function<void()>& showNewStore);
    // Delete and Restore: the list emptied, then the sign-in over the new store.
    void SignInAgain();
    // After the sign-in: the conflict copies a sync tool left beside the store, merged once the
    // user agrees; a failure is reported and the sign-in goes on.
    void OfferConflictCopies();
    // What a merge did, in a message; nothing when it was declined.
    void ShowMerge(const MergeOutcome& outcome);
    // Asks for the master password a copy of the store was made with.
    CopyPasswordPrompt CopyPassword();
    void MarkEnded();
    // The sign-in after a lock, run by the outermost command once every dialog is closed.
    void SignInAfterLock();
    void SelectByTyping(QChar typed);
    // Arms Locking with the idle time of the settings (the sign-in has just succeeded).
    void ArmLocking();

    StoreSession& session_;
    // Children of the window, made by SaveDialog1 and OpenDialog1.
    QFileDialog* saveDialog_ = nullptr;
    QFileDialog* openDialog_ = nullptr;
    QFileDialog* mergeDialog_ = nullptr;
    QFileDialog* importDialog_ = nullptr;
    QFileDialog* exportDialog_ = nullptr;
    THealth* healthForm_ = nullptr;
    QFileDialog* breachDialog_ = nullptr;
    bool signInStarted_ = false;
    bool ended_ = false;
    // How many commands are running (nested ones count: a dialog's event loop runs others).
    int commandDepth_ = 0;
    bool locked_ = false;
    // The beginning typed in the list so far, and the time since its last character.
    QString typeAhead_;
    QElapsedTimer typeAheadClock_;
    // Held from the lock to its sign-in: no command shows anything meanwhile.
    std::unique_ptr<ScopedModalRefusal> lockRefusal_;
};

}  // namespace orvane
