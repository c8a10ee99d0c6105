// SPDX-License-Identifier: GPL-3.0-or-later
// The account commands of the main window: add, edit, delete, view and the clipboard.
#include <QDialog>
#include <QString>
#include <QTreeView>
#include <optional>
#include <string>

#include "crypto/Error.h"
#include "front/Charset.h"
#include "front/Wording.h"
#include "store/StoreSession.h"
#include "ui/AccountList.h"
#include "ui/Clipboard.h"
#include "ui/ClipboardForgetter.h"
#include "ui/ModalHost.h"
#include "ui/dataform.h"
#include "ui/editform.h"
#include "ui/findform.h"
#include "ui/main.h"

namespace orvane {
namespace {

// The windows are set once at start-up; a command without its dialog is a wiring fault.
template <typename Form>
Form& Required(Form* form) {
    if (form == nullptr) {
        throw Error("An account dialog is missing");
    }
    return *form;
}

// Empties the info dialog's fields when a command that filled them ends, on every path: a
// looked-up password is never left behind in the hidden dialog.
class ClearInfoFields {
public:
    explicit ClearInfoFields(TForm3& form) : form_(form) {}
    ~ClearInfoFields() { form_.ClearTexts(); }
    ClearInfoFields(const ClearInfoFields&) = delete;
    ClearInfoFields& operator=(const ClearInfoFields&) = delete;

private:
    TForm3& form_;
};

// Puts the fields of the record at place into the info dialog.
void LookUp(const TForm1& main, TForm3& info, const AccountPlace& place) {
    const AccountFields found = main.Session().Find(place);
    info.SetNameText(found.name.str());
    info.SetAccountText(found.account.str());
    info.SetPasswordText(found.password.str());
}

// View Account and the double click: the same command.
void ViewSelectedAccount(TForm1& main) {
    const std::optional<AccountPlace> selected = main.SelectedAccount();
    if (!selected) {
        return;
    }
    TForm3& info = Required(main.Form3);
    const ClearInfoFields clear(info);
    main.OnSelectedAccount([&] { LookUp(main, info, *selected); });
    CurrentModalHost().Exec(info);
}

// Rebuilds the list from the store and selects the row of its last record.
void ReloadSelectingLast(TForm1& main) {
    main.ClearList();
    main.LoadAccountList();
    int last = -1;
    for (int row = 0; row < main.Accounts->Count(); ++row) {
        if (last < 0 || main.Accounts->RecordAt(row) > main.Accounts->RecordAt(last)) {
            last = row;
        }
    }
    if (last >= 0) {
        main.ListView1->setCurrentIndex(main.Accounts->index(last));
    }
}

}  // namespace

// Add: the entry dialog; on OK one record at the end of the store and one entry in the list.
// The boxes are emptied after OK or Cancel; a failure keeps them, so nothing typed is lost.
void TForm1::Button1Click() {
    TForm2& entry = Required(Form2);
    if (CurrentModalHost().Exec(entry) == QDialog::Accepted) {
        const std::uint64_t record = AppendAccount();
        AddListName(entry.NameText(), record);
    }
    entry.ClearTexts();
}

// Edit: the entry dialog filled from the selected record; on OK that record is replaced by
// one record from the dialog, at the end of the store.
void TForm1::Button4Click() {
    const std::optional<AccountPlace> selected = SelectedAccount();
    if (!selected) {
        return;
    }
    TForm2& entry = Required(Form2);
    OnSelectedAccount([&] {
        const AccountFields found = session_.Find(*selected);
        entry.SetNameText(found.name.str());
        entry.SetAccountText(found.account.str());
        entry.SetPasswordText(found.password.str());
    });
    if (CurrentModalHost().Exec(entry) != QDialog::Accepted) {
        entry.ClearTexts();
        return;
    }
    // The record gives way to the dialog's record in one rewrite of the store, so a failure
    // (which keeps the boxes' texts) or a crash leaves the old store or the edited one, never a
    // store without the account. Once the edited store is in place the boxes are emptied and
    // the list is read anew, with the edited record, now the last one, selected.
    OnSelectedAccount([&] {
        ReplaceThenShow(
            [&] {
                const SecretText name(entry.NameText());
                const SecretText account(entry.AccountText());
                const SecretText password(entry.PasswordText());
                session_.Edit(*selected, name.str(), account.str(), password.str());
                return true;
            },
            [&] {
                entry.ClearTexts();
                ReloadSelectingLast(*this);
            });
    });
}

std::uint64_t TForm1::AppendAccount() {
    const TForm2& entry = Required(Form2);
    const SecretText name(entry.NameText());
    const SecretText account(entry.AccountText());
    const SecretText password(entry.PasswordText());
    return session_.Add(name.str(), account.str(), password.str());
}

// Delete: after a Yes, the selected record goes, then a new sign-in rebuilds the list (Cancel
// there ends the program, with the record already gone).
void TForm1::Button2Click() {
    const std::optional<AccountPlace> selected = SelectedAccount();
    if (!selected) {
        return;
    }
    const QString question = DeleteQuestionText(FromWindows1252(selected->name.str()));
    if (!CurrentModalHost().Confirm(this, QStringLiteral("Confirm"), question)) {
        return;
    }
    OnSelectedAccount([&] {
        ReplaceThenShow(
            [&] {
                session_.Delete(*selected);
                return true;
            },
            [this] { SignInAgain(); });
    });
}

void TForm1::ViewAccount1Click() {
    ViewSelectedAccount(*this);
}

void TForm1::ListView1DblClick() {
    ViewSelectedAccount(*this);
}

// Copy Password: the hidden info dialog's own password copy, then the message. A record that
// is gone leaves the clipboard as it was.
void TForm1::Copypasswordtoclipboard1Click() {
    const std::optional<AccountPlace> selected = SelectedAccount();
    if (!selected) {
        return;
    }
    TForm3& info = Required(Form3);
    {
        const ClearInfoFields clear(info);
        OnSelectedAccount([&] { LookUp(*this, info, *selected); });
        info.Button2Click();
    }
    CopiedPassword->Watch();
    CurrentModalHost().ShowMessage(this, QString::fromLatin1(kPasswordCopiedMessage));
}

void TForm1::Find1Click() {
    const std::optional<std::uint64_t> chosen = Find->Choose(session_);
    if (chosen) {
        SelectRecord(*chosen);
        ListView1->setFocus();
    }
}

void TForm1::Emptyclipboard1Click() {
    EmptyClipboard();
    Beep();
}

}  // namespace orvane
