#include "ui/AccountList.h"

#include <QByteArray>
#include <QCollatorSortKey>
#include <QLocale>
#include <QTreeWidget>
#include <algorithm>
#include <numeric>

#include "ui/Charset.h"

namespace orvane {
namespace {

QTreeWidgetItem* MakeItem(const std::string& name) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, FromWindows1252(name));
    item->setData(0, kNameBytesRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
    return item;
}

}  // namespace

QCollator ListCollator() {
    QLocale locale;
    if (locale.language() == QLocale::C) {
        locale = QLocale(QLocale::English, QLocale::UnitedStates);
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseSensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

void AddNamesSorted(QTreeWidget& list, const std::vector<std::string>& names) {
    // Items already there take part in the order as well.
    QList<QTreeWidgetItem*> items = list.invisibleRootItem()->takeChildren();
    items.reserve(items.size() + static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        items.append(MakeItem(name));
    }

    const QCollator collator = ListCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<std::size_t>(items.size()));
    for (const QTreeWidgetItem* item : items) {
        keys.push_back(collator.sortKey(item->text(0)));
    }
    std::vector<std::size_t> order(keys.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&keys](std::size_t a, std::size_t b) {
        return keys[a].compare(keys[b]) < 0;
    });

    QList<QTreeWidgetItem*> sorted;
    sorted.reserve(items.size());
    for (const std::size_t i : order) {
        sorted.append(items[static_cast<qsizetype>(i)]);
    }
    list.addTopLevelItems(sorted);
}

QTreeWidgetItem* InsertNameSorted(QTreeWidget& list, const std::string& name) {
    QTreeWidgetItem* const item = MakeItem(name);
    const QCollator collator = ListCollator();
    const QString caption = item->text(0);
    // Binary search for the first item that sorts after the new one.
    int low = 0;
    int high = list.topLevelItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (collator.compare(list.topLevelItem(middle)->text(0), caption) <= 0) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    list.insertTopLevelItem(low, item);
    return item;
}

std::string NameOf(const QTreeWidgetItem& item) {
    const QByteArray bytes = item.data(0, kNameBytesRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace orvane
