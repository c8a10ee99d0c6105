#pragma once

#include <QCollator>
#include <Qt>
#include <string>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace orvane {

// The account list of the main window: one column whose items show the records' names. Each
// item keeps its record's Name bytes beside the caption (kNameBytesRole, a QByteArray), so a
// command finds its records byte for byte whatever the caption shows.
inline constexpr int kNameBytesRole = Qt::UserRole;

// The list's order: locale-aware and case-sensitive, lower case before upper case of the same
// letter. Under the C or POSIX locale, where Qt would compare code points ("Zeta" before
// "alpha"), English rules apply instead.
QCollator ListCollator();

// Adds one item per name and puts the whole list in order. The items are made with sorting
// off and sorted once by collation keys, so a long list costs n log n, not n squared.
void AddNamesSorted(QTreeWidget& list, const std::vector<std::string>& names);

// Adds one item at its place in the order and returns it.
QTreeWidgetItem* InsertNameSorted(QTreeWidget& list, const std::string& name);

// The Name bytes an item stands for.
std::string NameOf(const QTreeWidgetItem& item);

}  // namespace orvane
