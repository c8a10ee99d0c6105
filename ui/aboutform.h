// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLabel;

namespace orvane {

// The About box: one picture with the product's name and version; the box takes the picture's
// size. It has no buttons: the close box (or Escape) closes it.
class Tabout : public QDialog {
    Q_OBJECT

public:
    explicit Tabout(QWidget* parent = nullptr);

    // Puts the picture into Image1 unless it is there already; the box does so whenever it is
    // shown, and the About command before it shows the box.
    void PreparePicture();

    QLabel* const Image1;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace orvane
