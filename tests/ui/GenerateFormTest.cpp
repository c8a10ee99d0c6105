// SPDX-License-Identifier: GPL-3.0-or-later
// The "Generate Password" dialog of the entry dialog: opened by its button and by Ctrl+G in the
// Password box; its preview keeps the choices made; OK fills the Password box, Cancel leaves it;
// a choice no password meets says why and offers no OK.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "tests/support/DicewareList.h"
#include "ui/dataform.h"
#include "ui/generateform.h"

namespace orvane {
namespace {

// Loads the list at ORVANE_EFF_WORDLIST into a set, so that a repeated word would show up as a
// smaller size and each part of a passphrase can be looked up directly.
std::set<std::string> DebianWords() {
    const std::vector<std::string> words = test::DicewareWords(ORVANE_EFF_WORDLIST);
    return {words.begin(), words.end()};
}

// Each test gets a fresh entry dialog, shown and active, with the focus in its Password box Edit3.
// The tests then go through WithGenerator, which opens the generator from that dialog and acts on
// it while it is modal.
class GenerateForm : public ::testing::Test {
protected:
    void SetUp() override {
        form_.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form_));
        form_.Edit3->setFocus();
    }

    // Runs open (which shows the generator modally), then act inside its event loop.
    void WithGenerator(const std::function<void()>& open,
                       const std::function<void(TGenerate&)>& act) {
        bool acted = false;
        // Queued before open() is called, because open() does not return while the dialog's own
        // event loop runs; the zero timer fires inside that loop. The captured locals stay alive
        // because this function is still waiting in open().
        QTimer::singleShot(0, &form_, [&] {
            auto* const dialog = qobject_cast<TGenerate*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves only this lambda, so acted stays false and the check after
            // open() fails as well.
            ASSERT_NE(dialog, nullptr) << "no Generate Password dialog";
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Generate Password"));
            acted = true;
            act(*dialog);
            // An act that forgets to close the dialog would keep open() from returning and hang
            // the test; rejecting it turns that into an ordinary failure.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
        open();
        EXPECT_TRUE(acted);
        // form_ keeps its generator after closing, so a generated password left in the preview
        // would stay in memory and be seen at the next opening.
        EXPECT_TRUE(form_.Generate->Edit3->text().isEmpty()) << "the preview outlived the dialog";
    }

    TForm2 form_;
};

TEST_F(GenerateForm, CtrlGFillsThePasswordWithTheDefaultPreview) {
    QString shown;
    WithGenerator([this] { QTest::keyClick(form_.Edit3, Qt::Key_G, Qt::ControlModifier); },
                  [&](TGenerate& dialog) {
                      // Kept outside the lambda to be compared with the Password box once the
                      // dialog has closed.
                      shown = dialog.Edit3->text();
                      EXPECT_EQ(shown.size(), 20);
                      for (const char* members : {"ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                                                  "abcdefghijklmnopqrstuvwxyz", "0123456789"}) {
                          EXPECT_TRUE(std::any_of(shown.begin(), shown.end(),
                                                  [&](QChar c) {
                                                      return std::string(members).find(
                                                                 c.toLatin1()) != std::string::npos;
                                                  }))
                              << shown.toStdString() << " lacks one of " << members;
                      }
                      dialog.Button2->click();
                  });
    EXPECT_EQ(form_.Edit3->text(), shown);
    EXPECT_TRUE(form_.Button1->isEnabled()) << "OK of the entry dialog follows the password";
}

TEST_F(GenerateForm, APassphraseOfTheWordsAndSeparatorChosen) {
    const std::set<std::string> words = DebianWords();
    // 7776 is 6 to the power of 5, one word for each roll of five dice; the strength expected
    // below rests on this count.
    ASSERT_EQ(words.size(), 7776U);
    QString shown;
    WithGenerator([this] { form_.Button3->click(); },
                  [&](TGenerate& dialog) {
                      dialog.RadioButton2->click();
                      dialog.SpinEdit2->setValue(5);
                      // The split below gives exactly 5 parts only if no word holds the separator
                      // itself.
                      dialog.Edit2->setText(QStringLiteral("+"));
                      shown = dialog.Edit3->text();
                      const QStringList parts = shown.split(QLatin1Char('+'));
                      EXPECT_EQ(parts.size(), 5) << shown.toStdString();
                      for (const QString& part : parts) {
                          EXPECT_EQ(words.count(part.toStdString()), 1U) << part.toStdString();
                      }
                      // 5 * log2(7776) = 64.6
                      EXPECT_EQ(dialog.Label6->text(), QStringLiteral("Strength: 64 bits"));
                      // "&New" makes another.
                      dialog.Button1->click();
                      // With 7776^5, about 2.8e19, possible passphrases, an equal one by chance is
                      // not a practical concern.
                      EXPECT_NE(dialog.Edit3->text(), shown);
                      // OK must hand over the latest preview, so the final comparison uses the
                      // second passphrase, not the first.
                      shown = dialog.Edit3->text();
                      dialog.Button2->click();
                  });
    EXPECT_EQ(form_.Edit3->text(), shown);
}

TEST_F(GenerateForm, CancelLeavesThePasswordAndAnImpossibleChoiceSaysWhy) {
    form_.Edit3->setText(QStringLiteral("typed before"));
    WithGenerator(
        [this] { form_.Button3->click(); },
        [&](TGenerate& dialog) {
            dialog.RadioButton1->click();
            for (QCheckBox* const box :
                 {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3, dialog.CheckBox4}) {
                box->setChecked(false);
            }
            // Clearing the last box updates the preview at once, without a press of Button1.
            EXPECT_TRUE(dialog.Edit3->text().isEmpty());
            EXPECT_FALSE(dialog.Button2->isEnabled());
            EXPECT_EQ(dialog.Label6->text(),
                      QStringLiteral("Every character is excluded: no password can be made."));
            // One kind of character is enough to leave the impossible state; the preview comes
            // back with digits alone, at the new length of 7.
            dialog.CheckBox3->setChecked(true);
            dialog.SpinEdit1->setValue(7);
            const QString digits = dialog.Edit3->text();
            EXPECT_EQ(digits.size(), 7);
            EXPECT_TRUE(std::all_of(digits.begin(), digits.end(), [](QChar c) {
                return c.isDigit();
            })) << digits.toStdString();
            // This is the generator's Cancel, while form_.Button3 above is the entry dialog's
            // button that opens it. A valid 7-digit preview is showing at this point, so the old
            // text surviving proves that Cancel discards it.
            dialog.Button3->click();
        });
    EXPECT_EQ(form_.Edit3->text(), QStringLiteral("typed before"));
}

}  // namespace
}  // namespace orvane
