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

    QLabel* const Image1;

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace orvane
