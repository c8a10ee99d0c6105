// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <deque>
#include <functional>
#include <vector>

#include "ui/ModalHost.h"
#include "ui/passform.h"

namespace orvane::test {

// A modal host for tests: records every message and question, and runs a script for every
// dialog instead of a nested event loop. A dialog with no script left is rejected.
class ScriptedModalHost : public ModalHost {
public:
    enum class Kind { Message, Error, Confirm, Dialog };
    struct Shown {
        Kind kind;
        QString text;  // the message, or the dialog's window title
    };
    using DialogScript = std::function<int(QDialog&)>;

    ScriptedModalHost() : scope_(*this) {}

    void ShowMessage(QWidget*, const QString& text) override {
        shown.push_back({Kind::Message, text});
    }
    void ShowError(QWidget*, const QString& text) override { shown.push_back({Kind::Error, text}); }
    // Answers from answers while there are any, then Yes; records the default of each box.
    bool Confirm(QWidget*, const QString&, const QString& text, Default byDefault) override {
        shown.push_back({Kind::Confirm, text});
        defaults.push_back(byDefault);
        if (answers.empty()) {
            return true;
        }
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::deque<bool> answers;
    std::vector<Default> defaults;
    int Exec(QDialog& dialog) override {
        shown.push_back({Kind::Dialog, dialog.windowTitle()});
        if (const auto* pass = dynamic_cast<const Tpass*>(&dialog)) {
            passwordLabels.push_back(pass->Label1->text());
            // What the box holds as it comes up: a password left from an earlier showing shows.
            passwordBoxes.push_back(pass->Edit1->text());
        }
        if (scripts.empty()) {
            return QDialog::Rejected;
        }
        const DialogScript script = std::move(scripts.front());
        scripts.pop_front();
        return script(dialog);
    }

    std::vector<QString> Texts(Kind kind) const {
        std::vector<QString> texts;
        for (const Shown& s : shown) {
            if (s.kind == kind) {
                texts.push_back(s.text);
            }
        }
        return texts;
    }

    std::deque<DialogScript> scripts;
    std::vector<Shown> shown;
    // For each showing of the password dialog: its label, and the box's text as it came up.
    std::vector<QString> passwordLabels;
    std::vector<QString> passwordBoxes;

private:
    ScopedModalHost scope_;
};

}  // namespace orvane::test
