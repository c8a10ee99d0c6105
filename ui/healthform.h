// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "front/PasswordHealth.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace orvane {

// The "Password Health" dialog: what is wrong with which password, worst first (account, what
// is wrong, how bad), the sums, and the breach list looked up. Enter or a double click on a row
// accepts the dialog with that row's account chosen; "Breach &List..." runs ChooseBreachList.
class THealth : public QDialog {
    Q_OBJECT

public:
    explicit THealth(QWidget* parent = nullptr);

    // Fills the list with report's findings; breachList names the list looked up (empty: none).
    void ShowReport(const HealthReport& report, const QString& breachList);
    // The record of the row chosen when the dialog was accepted; nothing before.
    std::optional<std::uint64_t> ChosenRecord() const { return chosen_; }

    // Run by the breach list button (set by the main window).
    std::function<void()> ChooseBreachList;

    QLabel* const Label1;        // the sums
    QTreeWidget* const List;     // the findings
    QLabel* const Label2;        // the breach list looked up
    QPushButton* const Button1;  // "Breach &List..."
    QPushButton* const Button2;  // "&Close"

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Choose();

    std::vector<std::uint64_t> records_;  // of each row
    std::optional<std::uint64_t> chosen_;
};

}  // namespace orvane
