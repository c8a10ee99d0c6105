// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/findform.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "front/AccountSearch.h"
#include "front/Charset.h"
#include "store/StoreSession.h"
#include "ui/DialogLook.h"
#include "ui/ModalHost.h"

namespace orvane {

// Lets the user pick one account by typing a term and hands back its record. Choose lends the
// session for one showing, runs the dialog and reads the selected row; each change of the term
// goes through Edit1Change, which rebuilds ListBox1 and records_ together. The two must stay in
// step and in the same order, since the row number is the only link from the line shown to the
// record returned.
TFind::TFind(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(QStringLiteral("&Find:"), this)),
      Edit1(new QLineEdit(this)),
      Label2(new QLabel(QStringLiteral("&Accounts found:"), this)),
      ListBox1(new QListWidget(this)),
      Button1(new QPushButton(QStringLiteral("&OK"), this)),
      Button2(new QPushButton(QStringLiteral("&Cancel"), this)) {
    setObjectName(QStringLiteral("Find"));
    setWindowTitle(QStringLiteral("Find"));
    SetUpFixedDialog(*this, 300, 262);

    Label1->setGeometry(16, 8, 268, 14);
    Edit1->setGeometry(16, 24, 268, 21);
    Label2->setGeometry(16, 56, 268, 14);
    ListBox1->setGeometry(16, 72, 268, 145);
    Button1->setGeometry(16, 228, 75, 25);
    Button2->setGeometry(209, 228, 75, 25);
    // Each field is named after its label, for a screen reader as for the eye.
    Label1->setBuddy(Edit1);
    Label2->setBuddy(ListBox1);
    // A list takes no name from its label's buddy: it is given the label's.
    ListBox1->setAccessibleName(QStringLiteral("Accounts found:"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    Button1->setDefault(true);

    setTabOrder(Edit1, ListBox1);
    setTabOrder(ListBox1, Button1);
    setTabOrder(Button1, Button2);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(Button1, &QPushButton::clicked, this, &TFind::accept);
    connect(Button2, &QPushButton::clicked, this, &TFind::reject);
    // Up and down in the term move through the accounts found, so typing and choosing need no
    // Tab in between.
    Edit1->installEventFilter(this);
}

std::optional<std::uint64_t> TFind::Choose(const StoreSession& session) {
    // Set first because Edit1Change finds nothing without a session. Edit1Change is then called by
    // hand, as a term that was already empty emits no textChanged.
    session_ = &session;
    ClearTexts();
    Edit1Change();
    const int result = CurrentModalHost().Exec(*this);
    // Row and record are read before ClearTexts empties both. With no current row this is -1, and
    // nothing is returned.
    const int row = ListBox1->currentRow();
    std::optional<std::uint64_t> chosen;
    if (result == QDialog::Accepted && row >= 0 && row < static_cast<int>(records_.size())) {
        chosen = records_[static_cast<std::size_t>(row)];
    }
    ClearTexts();
    session_ = nullptr;
    return chosen;
}

void TFind::ClearTexts() {
    EmptyBoxes({Edit1});
    // Cleared after the term, not before: emptying Edit1 can run Edit1Change, which may fill the
    // list again while session_ is set.
    ListBox1->clear();
    records_.clear();
}

void TFind::Edit1Change() {
    ListBox1->clear();
    records_.clear();
    if (session_ == nullptr) {
        return;
    }
    // Accounts that share a name are told apart by their account.
    for (const FoundAccount& found : Search(*session_, Edit1->text())) {
        // Both texts go into one arg call, so a marker inside a name is left alone: name a%2 with
        // account bob shows as a%2 (bob).
        ListBox1->addItem(QStringLiteral("%1 (%2)").arg(FromWindows1252(found.place.name.str()),
                                                        FromWindows1252(found.account.str())));
        records_.push_back(found.place.record);
    }
    if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
    }
    Button1->setEnabled(ListBox1->count() > 0);
}

void TFind::accept() {
    // Without a selected row the dialog stays open, so closing through here means an account was
    // selected.
    if (ListBox1->currentRow() < 0) {
        return;
    }
    QDialog::accept();
}

bool TFind::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const int row = ListBox1->currentRow();
        // With three rows and row 2 current, 2 + 1 < 3 fails and the key goes on to Edit1; an
        // empty list fails as well, with -1 + 1 < 0. Returning true keeps a key that moved the
        // selection from Edit1.
        if (key == Qt::Key_Down && row + 1 < ListBox1->count()) {
            ListBox1->setCurrentRow(row + 1);
            return true;
        }
        if (key == Qt::Key_Up && row > 0) {
            ListBox1->setCurrentRow(row - 1);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFind::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    Edit1->setFocus();
}

}  // namespace orvane
