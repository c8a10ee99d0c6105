#include "ui/AccountList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "store/Charset.h"
#include "ui/ListCollation.h"

namespace orvane {

namespace {

// One caption's place in the sort: the first 8 bytes of its sort key (big-endian, zero after
// the key's end) decide most comparisons without leaving the sort array.
struct SortEntry {
    std::uint64_t prefix;
    std::size_t key;    // offset of the whole key in the key buffer
    std::size_t index;  // the caption's index before sorting
};

std::uint64_t Prefix(const std::string& keys, std::size_t start) {
    std::uint64_t prefix = 0;
    bool ended = false;
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = ended ? 0U : static_cast<unsigned char>(keys[start + i]);
        ended = ended || byte == 0;
        prefix = (prefix << 8) | byte;
    }
    return prefix;
}

}  // namespace

AccountListModel::AccountListModel(QObject* parent) : QAbstractListModel(parent) {}

void AccountListModel::AddNamesSorted(const std::vector<std::string>& names,
                                      const std::vector<std::uint64_t>& records) {
    // Rows already there take part in the order as well.
    std::vector<Row> all = std::move(rows_);
    all.reserve(all.size() + names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        all.push_back({FromWindows1252(names[i]), records.at(i)});
    }

    const ListCollation collation;
    std::string keys;
    keys.reserve(all.size() * 48);
    std::vector<SortEntry> entries;
    entries.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::size_t key = collation.AppendSortKey(all[i].caption, keys);
        entries.push_back({0, key, i});
    }
    for (SortEntry& entry : entries) {
        entry.prefix = Prefix(keys, entry.key);
    }
    // Equal captions keep the order in which they came: the rows there before, then the names
    // in file order.
    const char* const base = keys.c_str();
    std::sort(entries.begin(), entries.end(), [base](const SortEntry& a, const SortEntry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        const int order = std::strcmp(base + a.key, base + b.key);
        return order != 0 ? order < 0 : a.index < b.index;
    });

    std::vector<Row> sorted;
    sorted.reserve(all.size());
    for (const SortEntry& entry : entries) {
        sorted.push_back(std::move(all[entry.index]));
    }
    beginResetModel();
    rows_ = std::move(sorted);
    endResetModel();
}

int AccountListModel::InsertNameSorted(const std::string& name, const std::uint64_t record) {
    QString caption = FromWindows1252(name);
    const ListCollation collation;
    // After every row that does not sort after the new one.
    const auto place = std::upper_bound(rows_.begin(), rows_.end(), caption,
                                        [&collation](const QString& a, const Row& b) {
                                            return collation.Compare(a, b.caption) < 0;
                                        });
    const int at = static_cast<int>(place - rows_.begin());
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(place, Row{std::move(caption), record});
    endInsertRows();
    return at;
}

void AccountListModel::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

std::string AccountListModel::NameAt(int row) const {
    return ToWindows1252(rows_.at(static_cast<std::size_t>(row)).caption);
}

int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const QString& caption = rows_[static_cast<std::size_t>(index.row())].caption;
    if (role == Qt::DisplayRole) {
        return caption;
    }
    if (role == kNameBytesRole) {
        const std::string name = ToWindows1252(caption);
        return QByteArray(name.data(), static_cast<qsizetype>(name.size()));
    }
    return {};
}

QVariant AccountListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole) {
        return QStringLiteral("Accounts");
    }
    return {};
}

Qt::ItemFlags AccountListModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

}  // namespace orvane
