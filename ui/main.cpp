// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <chrono>
#include <exception>
#include <utility>
#include <vector>

#include "front/Charset.h"
#include "front/TextSearch.h"
#include "front/Wording.h"
#include "store/SettingsStore.h"
#include "ui/AccountList.h"
#include "ui/ClipboardForgetter.h"
#include "ui/DialogLook.h"
#include "ui/ErrorReport.h"
#include "ui/LockTriggers.h"
#include "ui/ModalHost.h"
#include "ui/aboutform.h"
#include "ui/dataform.h"
#include "ui/editform.h"
#include "ui/findform.h"
#include "ui/passform.h"

namespace orvane {
namespace {

// The password dialog's caption when a first password is asked for again.
constexpr const char* kConfirmRegistrationCaption = "Confirm Database Password";

// Items are not highlighted under the mouse (no hot tracking).
class NoHotTrackDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // The view sets the hover flag in the option's state before it paints; with the flag
        // cleared here, the style draws the row under the mouse like its neighbours.
        option->state &= ~QStyle::State_MouseOver;
    }
};

// The buttons share one row and one size, so only left varies: 8, 96 and 184 leave gaps of 13
// between 75-pixel buttons, and 296 ends at 371, inside the client's 378.
QPushButton* MakeButton(const char* caption, int left, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setGeometry(left, 232, 75, 21);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

TForm1::TForm1(StoreSession& session, QWidget* parent) : QMainWindow(parent), session_(session) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvane v2.0"));
    // Fixed border; system menu, minimize and close, no maximize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFont(WindowFont());

    auto* client = new QWidget(this);
    client->setFixedSize(378, 266);
    setCentralWidget(client);

    ListView1 = new QTreeView(client);
    Accounts = new AccountListModel(ListView1);
    Button1 = MakeButton("&Add", 8, client);
    Button4 = MakeButton("&Edit", 96, client);
    Button2 = MakeButton("&Delete", 184, client);
    Button3 = MakeButton("E&xit", 296, client);

    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setGeometry(8, 16, 361, 201);
    ListView1->setModel(Accounts);  // the model keeps the rows in order (AccountList.h)
    ListView1->header()->setStretchLastSection(false);
    ListView1->setColumnWidth(0, 350);
    ListView1->setHeaderHidden(true);
    ListView1->setRootIsDecorated(false);
    ListView1->setItemsExpandable(false);
    ListView1->setIndentation(0);
    ListView1->setUniformRowHeights(true);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setToolTip(QStringLiteral("Double click to view account"));
    // For a screen reader the hidden column caption names the list, the tooltip describes it.
    ListView1->setAccessibleName(QStringLiteral("Accounts"));
    ListView1->setAccessibleDescription(ListView1->toolTip());
    ListView1->setItemDelegate(new NoHotTrackDelegate(ListView1));

    setTabOrder(ListView1, Button1);
    setTabOrder(Button1, Button4);
    setTabOrder(Button4, Button2);
    setTabOrder(Button2, Button3);

    connect(Button1, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Button1Click(); }); });
    connect(Button4, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Button4Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this,
            [this] { RunCommand([this] { Button3Click(); }); });

    // Escape presses Exit, only with no modifier held (Shift+Escape is another sequence).
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, Button3, &QPushButton::click);

    CreateMenu();
    CopiedPassword = new ClipboardForgetter(this);
    Find = new TFind(this);
    // Queued: the lock, which forgets the copy, shows nothing until its sign-in.
    connect(
        CopiedPassword, &ClipboardForgetter::KeptElsewhere, this,
        [this] {
            CurrentModalHost().ShowMessage(this, QString::fromLatin1(kClipboardKeptMessage));
        },
        Qt::QueuedConnection);
    Locking = new LockTriggers(this);
    connect(Locking, &LockTriggers::LockWanted, this,
            [this] { RunCommand([this] { Lock1Click(); }); });

    setFixedSize(378, 266 + menuBar()->sizeHint().height());
    move(192, 107);

    // Key preview: the main window sees its controls' key events before they do.
    QCoreApplication::instance()->installEventFilter(this);
}

TForm1::~TForm1() = default;

void TForm1::CreateMenu() {
    QMenuBar* const bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    const auto entry = [this](QMenu* menu, const char* caption, const QKeySequence& keys) {
        QAction* const action = menu->addAction(QString::fromLatin1(caption));
        action->setShortcut(keys);
        return action;
    };

    File1 = bar->addMenu(QStringLiteral("&File"));
    Import1 = entry(File1, "&Import...", {});
    Export1 = entry(File1, "Ex&port...", {});
    N1 = File1->addSeparator();
    Exit1 = entry(File1, "E&xit", {});

    Edit1 = bar->addMenu(QStringLiteral("&Edit"));
    Addaccount1 = entry(Edit1, "&Add Account", QKeySequence(Qt::CTRL | Qt::Key_A));
    Editaccount1 = entry(Edit1, "&Edit Account", QKeySequence(Qt::CTRL | Qt::Key_E));
    ViewAccount1 = entry(Edit1, "&View Account", QKeySequence(Qt::Key_F3));
    Deleteaccount1 = entry(Edit1, "&Delete Account", QKeySequence(Qt::CTRL | Qt::Key_D));
    N2 = Edit1->addSeparator();
    Copypasswordtoclipboard1 =
        entry(Edit1, "&Copy Password to Clipboard", QKeySequence(Qt::CTRL | Qt::Key_C));
    Emptyclipboard1 = entry(Edit1, "Empty Clipboard", QKeySequence(Qt::Key_F2));
    N5 = Edit1->addSeparator();
    Find1 = entry(Edit1, "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F));

    Database1 = bar->addMenu(QStringLiteral("&Database"));
    Changedatabasepassword1 = entry(Database1, "&Change Database Password", {});
    Backupdatabase1 = entry(Database1, "&Backup Database", {});
    Restoredatabase1 = entry(Database1, "&Restore Database from Backup", {});
    Merge1 = entry(Database1, "&Merge...", {});
    PasswordHealth1 = entry(Database1, "Password &Health...", {});
    N3 = Database1->addSeparator();
    Properties1 = entry(Database1, "&Properties", {});
    Properties1->setEnabled(false);
    N4 = Database1->addSeparator();
    Lock1 = entry(Database1, "&Lock", QKeySequence(Qt::CTRL | Qt::Key_L));

    Help1 = bar->addMenu(QStringLiteral("&Help"));
    Help2 = entry(Help1, "&Help", QKeySequence(Qt::Key_F1));
    Help2->setEnabled(false);
    About1 = entry(Help1, "&About", {});

    Bind(Import1, &TForm1::Import1Click);
    Bind(Export1, &TForm1::Export1Click);
    Bind(Exit1, &TForm1::Button3Click);
    Bind(Addaccount1, &TForm1::Button1Click);
    Bind(Editaccount1, &TForm1::Button4Click);
    Bind(ViewAccount1, &TForm1::ViewAccount1Click);
    Bind(Deleteaccount1, &TForm1::Button2Click);
    Bind(Copypasswordtoclipboard1, &TForm1::Copypasswordtoclipboard1Click);
    Bind(Emptyclipboard1, &TForm1::Emptyclipboard1Click);
    Bind(Changedatabasepassword1, &TForm1::Changedatabasepassword1Click);
    Bind(Backupdatabase1, &TForm1::Backupdatabase1Click);
    Bind(Restoredatabase1, &TForm1::Restoredatabase1Click);
    Bind(Merge1, &TForm1::Merge1Click);
    Bind(PasswordHealth1, &TForm1::PasswordHealth1Click);
    Bind(About1, &TForm1::About1Click);
    Bind(Lock1, &TForm1::Lock1Click);
    Bind(Find1, &TForm1::Find1Click);
}

// The lambdas copy the member pointer, because the action fires long after Bind has returned.
void TForm1::Bind(QAction* action, void (TForm1::*handler)()) {
    connect(action, &QAction::triggered, this,
            [this, handler] { RunCommand([this, handler] { (this->*handler)(); }); });
}

void TForm1::SetForms(TForm2& form2, Tpass& passForm, TForm3& form3, Tabout& aboutForm) {
    Form2 = &form2;
    pass = &passForm;
    Form3 = &form3;
    about = &aboutForm;
    // The info dialog's own copy buttons are forgotten as Copy's copy is.
    connect(Form3, &TForm3::Copied, CopiedPassword, &ClipboardForgetter::Watch);
}

void TForm1::RunCommand(const std::function<void()>& handler) {
    ++commandDepth_;
    RunReported(this, [this, &handler] {
        try {
            handler();
            // A change made whose folder's sync failed: done, and said so with the warning.
            if (const std::optional<FileError> doubt = session_.TakeWarning()) {
                CurrentModalHost().ShowMessage(this, ChangeMadeWarning(*doubt));
            }
        } catch (const KeyChangedElsewhere& changed) {
            // Nothing was written; nothing more is, until the password in force is typed.
            CurrentModalHost().ShowMessage(this, QString::fromLatin1(changed.what()));
            SignInAgain();
        } catch (const SettingsUnreadable& unreadable) {
            // Nothing was written and the dialogs keep what was typed: the user may try again.
            CurrentModalHost().ShowMessage(this, QString::fromLatin1(unreadable.what()));
        } catch (const SignInRefused& refused) {
            // The sign-in itself was refused: the end.
            EndProgramWithMessage(FromWindows1252(refused.what()));
        }
    });
    --commandDepth_;
    // The last command a lock interrupted has ended: every dialog it showed is closed.
    if (commandDepth_ == 0 && lockRefusal_ != nullptr) {
        RunCommand([this] { SignInAfterLock(); });
    }
}

// Signing in ahead of the base class call lets a failed or cancelled sign-in keep the window
// hidden: EndProgram sets ended_, and the second check then returns early. signInStarted_ is set
// before FormShow runs, so another request to show the window while the password dialog is open
// does not start a second sign-in.
void TForm1::setVisible(bool visible) {
    if (visible && !signInStarted_) {
        // The first showing signs in before the window appears.
        signInStarted_ = true;
        RunCommand([this] { FormShow(); });
    }
    if (visible && ended_) {
        return;
    }
    QMainWindow::setVisible(visible);
    if (visible) {
        // The window takes the keyboard itself: without a window manager nobody hands it over.
        raise();
        activateWindow();
    }
}

// Being installed on the application, the filter meets the events of every widget, so it first
// drops other event types and then widgets outside this window. isAncestorOf is true only within
// one window, so keys typed in a dialog pass through untouched even when this window is its
// parent. Returning true stops an event; the base class call lets it go on.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::KeyPress &&
        type != QEvent::MouseButtonDblClick) {
        return QMainWindow::eventFilter(watched, event);
    }
    auto* const widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || (widget != this && !isAncestorOf(widget))) {
        return QMainWindow::eventFilter(watched, event);
    }

    if (type == QEvent::KeyRelease) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        // X11 sends a release before every auto-repeated press; only a real release counts.
        if (!key->isAutoRepeat()) {
            int code = key->key();
            const Qt::KeyboardModifiers modifiers = key->modifiers();
            RunCommand([this, &code, modifiers] { FormKeyUp(code, modifiers); });
        }
        return true;  // no control of the main window receives a key release
    }

    if (type == QEvent::KeyPress && widget == ListView1) {
        const auto* const key = static_cast<QKeyEvent*>(event);
        // Keys that carry no text, such as the arrows, skip the handler and go straight to the
        // list. The character is passed by reference, and a null one afterwards means that the
        // press is used up. ListView1KeyPress leaves it unchanged, so the list also receives
        // Enter.
        if (!key->text().isEmpty()) {
            QChar character = key->text().at(0);
            RunCommand([this, &character] { ListView1KeyPress(character); });
            if (character.isNull()) {
                return true;
            }
        }
        return QMainWindow::eventFilter(watched, event);
    }

    // Mouse events of a scrolling view arrive at its viewport, not at the view, hence the
    // different comparison from the key press above.
    if (type == QEvent::MouseButtonDblClick && widget == ListView1->viewport()) {
        const auto* const mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            RunCommand([this] { ListView1DblClick(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormKeyUp(int& key, Qt::KeyboardModifiers shift) {
    // Other modifiers, such as the keypad's, are masked out, and the comparison then asks for Ctrl
    // alone: Ctrl+Shift+A leaves two bits in held and runs nothing. F2 and F3 are tested without
    // held, so they work with any modifier.
    const Qt::KeyboardModifiers held =
        shift & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool ctrl = held == Qt::ControlModifier;
    if (ctrl && key == Qt::Key_A) {
        Button1Click();
    }
    if (ctrl && key == Qt::Key_E) {
        ListView1DblClick();
    }
    if (ctrl && key == Qt::Key_D) {
        Button2Click();
    }
    if (key == Qt::Key_F2) {
        Emptyclipboard1Click();
    }
    if (key == Qt::Key_F3) {
        ViewAccount1Click();
    }
    key = 0;
}

void TForm1::ListView1KeyPress(QChar& key) {
    if (key == QChar(u'\r') && ListView1->selectionModel()->hasSelection()) {
        ViewAccount1Click();
    }
    // A space begins nothing (it selects the current row, as the list's own key does); within
    // a beginning it is one of its characters.
    const bool continuing = typeAheadClock_.isValid() &&
                            typeAheadClock_.elapsed() <= QApplication::keyboardInputInterval() &&
                            !typeAhead_.isEmpty();
    if (key.isPrint() && (!key.isSpace() || continuing)) {
        SelectByTyping(key);
        key = QChar();
    }
}

void TForm1::SelectByTyping(const QChar typed) {
    // Letters typed in quick succession make one beginning; a pause starts a new one.
    if (!typeAheadClock_.isValid() ||
        typeAheadClock_.elapsed() > QApplication::keyboardInputInterval()) {
        typeAhead_.clear();
    }
    typeAheadClock_.start();
    typeAhead_ += typed;
    // Letter case and accents aside, as Find looks names up.
    const QString beginning = FoldForSearch(typeAhead_);
    for (int row = 0; row < Accounts->Count(); ++row) {
        if (FoldForSearch(Accounts->CaptionAt(row)).startsWith(beginning)) {
            ListView1->setCurrentIndex(Accounts->index(row));
            ListView1->scrollTo(Accounts->index(row));
            return;
        }
    }
}

void TForm1::FormShow() {
    if (pass == nullptr) {
        throw Error("The password dialog is missing");
    }
    // Nothing locks the windows while they sign in.
    Locking->Disarm();
    // Cancel, a refused password or a failure to settle an earlier change of master password
    // ends the program before the window appears.
    try {
        bool signedIn = false;
        // A first password that cannot be registered (empty, a NUL, two entries that differ)
        // is said so, and the sign-in starts again.
        for (bool registered = false; !registered;) {
            try {
                signedIn = session_.SignIn(
                    [this] { return pass->AskNew(); },
                    [this] {
                        return CurrentModalHost().Confirm(
                            this, QString::fromLatin1(kApplicationTitle),
                            QString::fromLatin1(kRegisterAnywayQuestion), ModalHost::Default::No);
                    },
                    [this] {
                        return pass->AskAgain(QString::fromLatin1(kConfirmRegistrationCaption),
                                              QString::fromLatin1(kRegistrationAgainLabel));
                    });
                registered = true;
            } catch (const MasterPasswordRefused& refused) {
                CurrentModalHost().ShowMessage(this, QString::fromLatin1(refused.what()));
            }
        }
        if (!signedIn) {
            EndProgram();
            return;
        }
    } catch (const SignInRefused& refused) {
        EndProgramWithMessage(FromWindows1252(refused.what()));
        return;
    } catch (const Error& failure) {
        EndProgramWithError(failure.what());
        return;
    }
    RunCommand([this] { OfferConflictCopies(); });
    ArmLocking();
    LoadAccountList();
}

void TForm1::LoadAccountList() {
    // The list copies the names' bytes in, and the names read go (wiped) before the sort, which
    // needs the most memory. A failure comes after the names read up to it are shown.
    std::exception_ptr failure;
    {
        NameList names;
        try {
            session_.ReadNames(names);
        } catch (...) {
            // The failure is parked so that the names read before it still reach the list; if
            // reading stops after three names, those three are staged and shown.
            failure = std::current_exception();
        }
        Accounts->Stage(names.names(), names.records());
    }
    Accounts->ShowStaged();
    // Thrown again only once the rows are visible. The focus and selection steps below are then
    // skipped.
    if (failure) {
        std::rethrow_exception(failure);
    }

    ListView1->setFocus();
    ListView1->scrollToTop();
    if (Accounts->Count() > 0) {
        ListView1->setCurrentIndex(Accounts->index(0));
    }
}

std::optional<std::string> TForm1::SelectedName() const {
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    return Accounts->NameAt(selected.front().row());
}

// Record number and name come from the same row, so they belong together. The list allows a single
// selection, which makes the first selected row the only one; without a selection the result is
// empty.
std::optional<AccountPlace> TForm1::SelectedAccount() const {
    const QModelIndexList selected = ListView1->selectionModel()->selectedRows();
    if (selected.isEmpty()) {
        return std::nullopt;
    }
    const int row = selected.front().row();
    return AccountPlace{Accounts->RecordAt(row), SecretText(Accounts->NameAt(row))};
}

void TForm1::AddListName(const std::string& name, const std::uint64_t record) {
    Accounts->InsertNameSorted(name, record);
}

// Rows are ordered by name, not by record number, so they are searched one by one: with records 7,
// 2 and 5 in rows 0 to 2, record 2 selects row 1. A record that is not listed leaves the selection
// as it was.
void TForm1::SelectRecord(const std::uint64_t record) {
    for (int row = 0; row < Accounts->Count(); ++row) {
        if (Accounts->RecordAt(row) == record) {
            ListView1->setCurrentIndex(Accounts->index(row));
            ListView1->scrollTo(Accounts->index(row));
            return;
        }
    }
}

void TForm1::ClearList() {
    Accounts->Clear();
}

void TForm1::OnSelectedAccount(const std::function<void()>& work) {
    try {
        work();
    } catch (const StoreChanged&) {
        // The reload has a RunCommand of its own, so that a failure in it is dealt with there and
        // the StoreChanged rethrown below still reaches the caller.
        RunCommand([this] {
            ClearList();
            LoadAccountList();
        });
        throw;
    }
}

// Shows the new store when replace returns true, and also when it throws StoreReplacedError; in
// that case the original error continues after the display, whose own failures stay inside
// RunCommand. When replace returns false or throws anything else, the list is left alone.
void TForm1::ReplaceThenShow(const std::function<bool()>& replace,
                             const std::function<void()>& showNewStore) {
    bool replaced = false;
    try {
        replaced = replace();
    } catch (const StoreReplacedError&) {
        RunCommand(showNewStore);
        throw;
    }
    if (replaced) {
        showNewStore();
    }
}

void TForm1::SignInAgain() {
    // The rows go before the password dialog opens, so no account names stay on view while it
    // waits. Cancelling there ends the program.
    ClearList();
    FormShow();
}

void TForm1::ArmLocking() {
    // The idle time is a setting of the user's, not of the store: it is read from the user's own
    // settings file, apart from the verifier's handle.
    Locking->Arm(std::chrono::seconds(LockAfterSeconds(*MakeQtSettingsStore())));
}

void TForm1::Lock1Click() {
    if (locked_ || ended_) {
        return;
    }
    locked_ = true;
    Locking->Disarm();
    lockRefusal_ = std::make_unique<ScopedModalRefusal>();
    // Every modal window open now: each one's command sees a Cancel, writes nothing, and ends.
    for (QWidget* const modal : QApplication::topLevelWidgets()) {
        auto* const dialog = qobject_cast<QDialog*>(modal);
        if (dialog != nullptr && dialog->isVisible()) {
            dialog->reject();
        }
    }
    if (Form2 != nullptr) {
        Form2->ClearTexts();
    }
    if (Form3 != nullptr) {
        Form3->ClearTexts();
    }
    if (pass != nullptr) {
        EmptyBoxes({pass->Edit1});
    }
    Find->ClearTexts();
    CopiedPassword->Forget();
    ClearList();
    session_.End();
    hide();
}

void TForm1::SignInAfterLock() {
    lockRefusal_.reset();
    // However the sign-in ends, the lock is over: the window comes back, or the program ends.
    struct Unlock {
        TForm1& form;
        ~Unlock() {
            form.locked_ = false;
            if (form.ended_) {
                // The hidden window's close ends no event loop by itself.
                QCoreApplication::quit();
            } else {
                form.show();
            }
        }
    } const unlock{*this};
    FormShow();
}

void TForm1::About1Click() {
    if (about != nullptr) {
        about->PreparePicture();
        CurrentModalHost().Exec(*about);
    }
}

void TForm1::Button3Click() {
    close();
}

void TForm1::EndProgram() {
    session_.End();  // nothing more will use the password
    // Marked before close(), so that the end does not depend on how the close event turns out; a
    // MarkEnded from closeEvent then finds the flag set and does nothing.
    MarkEnded();
    close();
}

void TForm1::EndProgramWithMessage(const QString& message) {
    CurrentModalHost().ShowMessage(this, message);
    EndProgram();
}

void TForm1::EndProgramWithError(const std::string& message) {
    CurrentModalHost().ShowError(this, FromWindows1252(ErrorReportText(message)));
    EndProgram();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Only a close that was accepted ends the program; an ignored one leaves the window in use.
    if (event->isAccepted()) {
        MarkEnded();
    }
}

void TForm1::MarkEnded() {
    if (!ended_) {
        // The flag is set before the signal goes out, so a slot that closes the window again
        // cannot cause a second ProgramEnded.
        ended_ = true;
        emit ProgramEnded();
    }
}

}  // namespace orvane
