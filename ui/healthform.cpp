// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/healthform.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/DialogLook.h"

namespace orvane {

// Shows a password health report as a flat, three-column list and hands back the store record of
// the row the user picks. ShowReport builds the rows and records_ side by side, so a row's
// position is the only link from what is shown to its record. Choose follows that link, and
// ChosenRecord gives the result once the dialog has closed. ShowReport must run before each
// showing, since nothing else clears the previous choice.
THealth::THealth(QWidget* parent)
    : QDialog(parent),
      Label1(new QLabel(this)),
      List(new QTreeWidget(this)),
      Label2(new QLabel(this)),
      Button1(new QPushButton(QStringLiteral("Breach &List..."), this)),
      Button2(new QPushButton(QStringLiteral("&Close"), this)) {
    setObjectName(QStringLiteral("Health"));
    setWindowTitle(QStringLiteral("Password Health"));
    SetUpFixedDialog(*this, 520, 330);

    Label1->setGeometry(12, 10, 496, 16);
    List->setGeometry(12, 32, 496, 230);
    List->setAccessibleName(QStringLiteral("Passwords to change"));
    List->setColumnCount(3);
    List->setHeaderLabels(
        {QStringLiteral("Account"), QStringLiteral("What is wrong"), QStringLiteral("How bad")});
    List->setRootIsDecorated(false);
    List->setUniformRowHeights(true);
    List->setAllColumnsShowFocus(true);
    List->header()->setSectionsMovable(false);
    List->setColumnWidth(0, 150);
    List->setColumnWidth(1, 220);
    Label2->setGeometry(12, 268, 496, 16);
    Button1->setGeometry(12, 296, 110, 21);
    Button1->setAutoDefault(false);
    Button2->setGeometry(418, 296, 90, 21);
    Button2->setAutoDefault(false);

    connect(List, &QTreeWidget::itemActivated, this, [this] { Choose(); });
    connect(Button1, &QPushButton::clicked, this, [this] {
        // An empty std::function throws when called, so the button does nothing until a handler is
        // set.
        if (ChooseBreachList) {
            ChooseBreachList();
        }
    });
    connect(Button2, &QPushButton::clicked, this, &THealth::reject);
}

void THealth::ShowReport(const HealthReport& report, const QString& breachList) {
    List->clear();
    records_.clear();
    chosen_.reset();
    QList<QTreeWidgetItem*> rows;
    for (const HealthFinding& finding : report.findings) {
        auto* const row = new QTreeWidgetItem(QStringList{HealthAccountCaption(finding.account),
                                                          HealthProblemText(finding),
                                                          HealthSeverityText(finding)});
        // A long list of accounts sharing a password is read whole under the mouse.
        row->setToolTip(1, row->text(1));
        rows.push_back(row);
        // Pushed in step with rows: the third finding is row 2 and records_[2]. Sorting the list
        // or skipping a finding in only one of them would make Choose return another account's
        // record.
        records_.push_back(finding.account.record);
    }
    List->addTopLevelItems(rows);
    if (!rows.isEmpty()) {
        // With a current row set, Enter works at once; an empty report leaves none.
        List->setCurrentItem(rows.front());
    }
    Label1->setText(HealthSummary(report));
    Label2->setText(breachList.isEmpty()
                        ? QStringLiteral("No breach list chosen: breached passwords are not looked "
                                         "for.")
                        : QStringLiteral("Breach list: ") + breachList);
}

void THealth::Choose() {
    const int row = List->indexOfTopLevelItem(List->currentItem());
    // With no current item the index is -1, and the dialog stays open with nothing chosen.
    if (row < 0 || static_cast<std::size_t>(row) >= records_.size()) {
        return;
    }
    // Set before accept(), which ends the dialog and lets the caller read it.
    chosen_ = records_[static_cast<std::size_t>(row)];
    accept();
}

void THealth::keyPressEvent(QKeyEvent* event) {
    // Enter chooses the row in the list; elsewhere it presses the button that has the focus.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && List->hasFocus()) {
        Choose();
        return;
    }
    QDialog::keyPressEvent(event);
}

void THealth::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    CentreOnDesktop(*this);
    // Enter picks a row only while the list has the focus, so each showing starts there.
    List->setFocus();
}

}  // namespace orvane
