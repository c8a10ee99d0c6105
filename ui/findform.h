// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace orvane {

class StoreSession;

// The "Find" dialog: a term and the accounts whose name or account holds it (the search rule of
// front/AccountSearch.h), updated as the term is typed. Enter or a double click on an account,
// or OK, closes it with that account chosen. One instance lives for the run; every showing
// starts empty and ends empty.
class TFind : public QDialog {
    Q_OBJECT

public:
    explicit TFind(QWidget* parent = nullptr);

    // Shows the dialog modally over session's accounts; the record of the account chosen, or
    // nothing on Cancel.
    std::optional<std::uint64_t> Choose(const StoreSession& session);
    // Empties the term and the list.
    void ClearTexts();

    QLabel* const Label1;
    QLineEdit* const Edit1;
    QLabel* const Label2;
    QListWidget* const ListBox1;
    QPushButton* const Button1;
    QPushButton* const Button2;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Edit1Change();

    const StoreSession* session_ = nullptr;
    // The record of each row of ListBox1.
    std::vector<std::uint64_t> records_;
};

}  // namespace orvane
