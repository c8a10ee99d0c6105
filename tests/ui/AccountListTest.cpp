// SPDX-License-Identifier: GPL-3.0-or-later
// The account list: its order, what a sign-in leaves in it, and a loading that fails.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCollator>
#include <QItemSelectionModel>
#include <QLocale>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <cstring>
#include <random>

#include "ScriptedModalHost.h"
#include "ShellTestSupport.h"
#include "front/ListCollation.h"
#include "ui/AccountList.h"

namespace orvane::test {
namespace {

using Kind = ScriptedModalHost::Kind;

// Reads the captions row by row through the model itself, with no view needed, so a test can
// compare the whole order, length included, in one check.
std::vector<QString> CaptionsOf(const AccountListModel& list) {
    std::vector<QString> captions;
    for (int i = 0; i < list.Count(); ++i) {
        captions.push_back(list.CaptionAt(i));
    }
    return captions;
}

// Under the C locale Qt compares code points; the list uses English rules there instead.
class ListOrder : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    // The default locale is shared by the whole process: without this step, tests that run later
    // would sort and format under the C locale.
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(ListOrder, NamesAddedInAnyOrderAreSortedAsAPersonReadsThem) {
    const std::vector<QString> sorted = {"alpha", "Alpha", "alpha 2", "beta",
                                         "Beta",  "bravo", "Zeta",    "zulu"};
    std::vector<std::string> names;
    for (const QString& s : sorted) {
        names.push_back(s.toStdString());
    }
    // A fixed seed makes the shuffles repeat from run to run, so an order that fails can be met
    // again.
    std::mt19937 random(7);
    for (int round = 0; round < 5; ++round) {
        std::shuffle(names.begin(), names.end(), random);
        AccountListModel list;
        // Some names first, the rest in a second batch: the old rows take part in the order.
        list.AddNamesSorted({names.begin(), names.begin() + 3}, {0, 1, 2});
        // The record numbers are the positions in the shuffled names: the first three names took 0
        // to 2, the other five take 3 to 7. That is what lets the loop below look a row's name up
        // by its record.
        list.AddNamesSorted({names.begin() + 3, names.end()}, {3, 4, 5, 6, 7});
        EXPECT_EQ(CaptionsOf(list), sorted);
        for (int row = 0; row < list.Count(); ++row) {
            EXPECT_EQ(names.at(list.RecordAt(row)), list.NameAt(row)) << "a row keeps its record";
        }
    }
}

TEST_F(ListOrder, ANameAddedLaterGoesToItsPlaceAndKeepsItsBytes) {
    AccountListModel list;
    list.AddNamesSorted({"delta", "Bravo", "alpha"}, {0, 1, 2});
    // The returned row is the place after sorting. The list stands as alpha, Bravo, delta, so
    // Charlie lands at 2; bravo then goes before Bravo at 1, zz after the five names at 5, and the
    // empty name before everything at 0.
    EXPECT_EQ(list.InsertNameSorted("Charlie", 3), 2);
    EXPECT_EQ(list.InsertNameSorted("bravo", 4), 1);
    EXPECT_EQ(list.InsertNameSorted("zz", 5), 5);
    EXPECT_EQ(list.InsertNameSorted("", 6), 0);
    EXPECT_EQ(CaptionsOf(list),
              (std::vector<QString>{"", "alpha", "bravo", "Bravo", "Charlie", "delta", "zz"}));

    // Every byte value shows as one character and leads back to the same bytes.
    std::string all;
    // Zero is left out, which gives 255 bytes. As the caption must be 255 units long, no byte may
    // be dropped or joined with its neighbour, as a UTF-8 reading would do.
    for (int b = 1; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    const int row = list.InsertNameSorted(all, 7);
    EXPECT_EQ(list.CaptionAt(row).size(), 255);
    EXPECT_EQ(list.NameAt(row), all);
    const QByteArray bytes =
        list.data(list.index(row), AccountListModel::kNameBytesRole).toByteArray();
    EXPECT_EQ(bytes.toStdString(), all);
}

// Records of one name: their rows stand in file order, each leading to its own record, and a
// record added later goes after them.
TEST_F(ListOrder, RowsOfOneNameKeepTheOrderOfTheirRecords) {
    AccountListModel list;
    list.AddNamesSorted({"mail", "bank", "mail", "Mail", "mail"}, {0, 1, 2, 3, 4});
    // Record 5 goes behind records 0, 2 and 4 of the same name, yet before record 3, since "Mail"
    // differs in case and sorts after "mail".
    list.InsertNameSorted("mail", 5);
    EXPECT_EQ(CaptionsOf(list),
              (std::vector<QString>{"bank", "mail", "mail", "mail", "mail", "Mail"}));
    std::vector<std::uint64_t> records;
    for (int row = 0; row < list.Count(); ++row) {
        records.push_back(list.RecordAt(row));
    }
    EXPECT_EQ(records, (std::vector<std::uint64_t>{1, 0, 2, 4, 5, 3}));
}

// The list's collation is QCollator's (case-sensitive, English under C), its sort keys agree
// with its comparison, and both hold under another locale too.
TEST_F(ListOrder, CollationAgreesWithQCollatorAndItsSortKeys) {
    const QStringList texts = {
        "",     "a",   "A",    "\u00e1",      "\u00c1",  "ab", "a b",    "a-b",   "ab1",
        "ab10", "ab2", "Zeta", "alpha",       "\u0081x", "x",  "\u00e6", "ae",    "\u20ac",
        "1",    "_",   "~",    "Stra\u00dfe", "Strasse", "zz", "\u00ff", "\u0178"};
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                                  QLocale(QLocale::Swedish, QLocale::Sweden)}) {
        // Must come before the collation is built: ListCollation is given no locale here, so the
        // default is the only way to choose one.
        QLocale::setDefault(locale);
        const ListCollation collation;
        QCollator reference(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
        reference.setCaseSensitivity(Qt::CaseSensitive);
        for (const QString& a : texts) {
            std::string keyA;
            // The key is appended to the string, so each text needs a fresh, empty one.
            collation.AppendSortKey(a, keyA);
            for (const QString& b : texts) {
                std::string keyB;
                collation.AppendSortKey(b, keyB);
                // Only the direction of a comparison counts; the size of the number may differ
                // between the three. For example 7 gives 1, -3 gives -1 and 0 stays 0.
                const auto sign = [](int v) { return (v > 0) - (v < 0); };
                const int order = sign(collation.Compare(a, b));
                EXPECT_EQ(order, sign(reference.compare(a, b)))
                    << locale.name().toStdString() << ": " << a.toStdString() << " / "
                    << b.toStdString();
                // strcmp stops at the first zero byte, so this also requires that the keys sort
                // rightly as zero-terminated strings.
                EXPECT_EQ(order, sign(std::strcmp(keyA.c_str(), keyB.c_str())));
            }
        }
    }
}

// SetUp only queues the answers for the sign-in. A test writes its store into the window's folder
// first and shows the window afterwards, because showing it runs the sign-in and the loading.
class LoadedList : public ::testing::Test {
protected:
    void SetUp() override {
        ForgetSettings();
        for (auto& script : SignInWith(QStringLiteral("pw"))) {
            host.scripts.push_back(script);
        }
    }
    void TearDown() override { ForgetSettings(); }

    // Declared before the windows, so it is destroyed after them and can answer their dialogs for
    // as long as they exist.
    ScriptedModalHost host;
    Windows<> w;
};

TEST_F(LoadedList, AStoreWrittenElsewhereListsItsNamesInOrderWithTheTopOneSelected) {
    const std::string cafe = "Caf\xe9";      // "Café"
    const std::string undefined = "x\x81y";  // a byte Windows-1252 leaves undefined
    const std::string longest(189, 'q');     // the longest field a slot holds
    WriteIndependentStore(w.Folder(), ReferenceKeyText("pw"),
                          {"mail", cafe, "Bank", "bank", "mail", undefined, longest, ""});

    w.form1->show();
    // Without an active window QApplication::focusWidget() gives null, and the focus check below
    // would fail for a reason that has nothing to do with the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.form1.get()));

    EXPECT_EQ(w.Captions(),
              (std::vector<QString>{"", "bank", "Bank", QString::fromUtf8("Caf\u00e9"), "mail",
                                    "mail", QString(189, u'q'), QString::fromUtf8("x\u0081y")}));
    QTreeView& list = *w.form1->ListView1;
    const AccountListModel& rows = *w.form1->Accounts;
    EXPECT_EQ(list.selectionModel()->selectedRows(), QModelIndexList{rows.index(0)});
    // The top row is the record with the empty name, so an empty string is a real selection here;
    // no selection at all gives nullopt.
    EXPECT_EQ(w.form1->SelectedName(), std::string());
    EXPECT_EQ(QApplication::focusWidget(), &list);
    EXPECT_TRUE(host.Texts(Kind::Error).empty());

    // Row 3 shows "Café" as Unicode text, but the selected name must come back as the store's
    // single byte E9.
    list.setCurrentIndex(rows.index(3));
    EXPECT_EQ(w.form1->SelectedName(), cafe);
    list.setCurrentIndex(rows.index(7));
    EXPECT_EQ(w.form1->SelectedName(), undefined);
}

TEST_F(LoadedList, NoStoreGivesAnEmptyListWithNothingSelected) {
    w.form1->show();
    EXPECT_TRUE(w.form1->isVisible());
    EXPECT_EQ(w.form1->Accounts->Count(), 0);
    EXPECT_EQ(w.form1->SelectedName(), std::nullopt);
    EXPECT_TRUE(host.Texts(Kind::Error).empty());
}

TEST_F(LoadedList, AFailedLoadingIsReportedAndKeepsTheNamesReadSoFar) {
    const std::string key = ReferenceKeyText("pw");
    // The tail is put behind the good records, and the report is the exact text of the one error
    // expected.
    struct Case {
        const char* what;
        std::string tail;
        const char* report;
    };
    std::string badSlot = ReferenceRecord(key, {"x", "y", "z"});
    // The first byte of a record is the length of its Name text. Base64 comes in groups of four
    // characters, so 5 cannot be decoded.
    badSlot[0] = 5;  // a Name text of 5 characters is no Base64
    const Case cases[] = {
        {"partial record", std::string(100, 'A'), "Read beyond end of file."},
        {"undecodable name", badSlot, "Base64: Incorrect string format."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own host and windows, so neither the errors nor the rows of one case
        // can show up in the next.
        ScriptedModalHost local;
        Windows<> windows;
        for (auto& script : SignInWith(QStringLiteral("pw"))) {
            local.scripts.push_back(script);
        }
        WriteIndependentStore(windows.Folder(), key, {"zebra", "ant"}, c.tail);

        windows.form1->show();

        EXPECT_EQ(local.Texts(Kind::Error), std::vector<QString>{c.report});
        EXPECT_TRUE(windows.form1->isVisible()) << "the main window still appears";
        // Both names stand before the bad tail in the store; they are kept and still sorted,
        // though "zebra" was written first.
        EXPECT_EQ(windows.Captions(), (std::vector<QString>{"ant", "zebra"}));
        // A loading that succeeds selects the top row; one that fails leaves the selection empty
        // even though there are rows.
        EXPECT_FALSE(windows.form1->ListView1->selectionModel()->hasSelection());
    }
}

}  // namespace
}  // namespace orvane::test
