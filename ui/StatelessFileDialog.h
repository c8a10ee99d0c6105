// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFileDialog>
#include <QString>

class QWidget;

namespace orvane {

namespace detail {

// Points the user's native settings (QSettings::NativeFormat, UserScope) into Qt's read-only
// resource file system, where a QSettings made meanwhile finds nothing and can write nothing,
// and puts the path in force before back when Restore runs or the object ends.
class DivertedUserSettings {
protected:
    DivertedUserSettings();
    ~DivertedUserSettings();
    DivertedUserSettings(const DivertedUserSettings&) = delete;
    DivertedUserSettings& operator=(const DivertedUserSettings&) = delete;

    void Divert();
    void Restore();

private:
    QString userPath_;
    bool diverted_ = false;
};

}  // namespace detail

// Qt's file dialog keeping nothing in the user's settings folder. Qt's own reads its state (last
// folder, history, sidebar, column widths) from QtProject.conf there when it is made and writes
// it back when it is destroyed, and has no option to stop either. The program keeps no setting
// but the verifier, so for exactly those two moments the user's settings are diverted: the base
// class is made and destroyed inside DivertedUserSettings, which comes first and ends last.
class StatelessFileDialog : private detail::DivertedUserSettings, public QFileDialog {
public:
    explicit StatelessFileDialog(QWidget* parent = nullptr);
    ~StatelessFileDialog() override;
};

}  // namespace orvane
