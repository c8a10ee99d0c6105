#include "ui/AccountList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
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

std::size_t TotalSize(const std::vector<std::string>& names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        bytes += name.size();
    }
    return bytes;
}

// The order of count captions, caption(i) giving the i-th: their indexes, first to last. Equal
// captions keep the order in which they came. Only the sort keys are kept; each caption is made
// for its key and dropped.
std::vector<std::size_t> SortedOrder(const std::size_t count,
                                     const std::function<QString(std::size_t)>& caption) {
    const ListCollation collation;
    std::string keys;
    keys.reserve(count * 48);
    std::vector<SortEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        entries.push_back({0, collation.AppendSortKey(caption(i), keys), i});
    }
    for (SortEntry& entry : entries) {
        entry.prefix = Prefix(keys, entry.key);
    }
    const char* const base = keys.c_str();
    std::sort(entries.begin(), entries.end(), [base](const SortEntry& a, const SortEntry& b) {
        if (a.prefix != b.prefix) {
            return a.prefix < b.prefix;
        }
        const int order = std::strcmp(base + a.key, base + b.key);
        return order != 0 ? order < 0 : a.index < b.index;
    });
    std::vector<std::size_t> order;
    order.reserve(entries.size());
    for (const SortEntry& entry : entries) {
        order.push_back(entry.index);
    }
    return order;
}

}  // namespace

AccountListModel::AccountListModel(QObject* parent) : QAbstractListModel(parent) {}

QString AccountListModel::Caption(const Row& row) const {
    return FromWindows1252(std::string(Name(row)));
}

AccountListModel::Row AccountListModel::Keep(const std::string& name, const std::uint64_t record) {
    const Row row{names_.size(), record, name.size()};
    names_ += name;
    return row;
}

void AccountListModel::AddNamesSorted(const std::vector<std::string>& names,
                                      const std::vector<std::uint64_t>& records) {
    Stage(names, records);
    ShowStaged();
}

void AccountListModel::Stage(const std::vector<std::string>& names,
                             const std::vector<std::uint64_t>& records) {
    staged_.reserve(staged_.size() + names.size());
    names_.reserve(names_.size() + TotalSize(names));
    for (std::size_t i = 0; i < names.size(); ++i) {
        staged_.push_back(Keep(names[i], records.at(i)));
    }
}

void AccountListModel::ShowStaged() {
    // Rows already there take part in the order as well: they come first, then the staged ones
    // in the order they came.
    std::vector<Row> all = rows_;
    all.insert(all.end(), staged_.begin(), staged_.end());
    staged_ = {};
    const std::vector<std::size_t> order =
        SortedOrder(all.size(), [this, &all](const std::size_t i) { return Caption(all[i]); });

    std::vector<Row> sorted;
    sorted.reserve(all.size());
    for (const std::size_t index : order) {
        sorted.push_back(all[index]);
    }
    beginResetModel();
    rows_ = std::move(sorted);
    endResetModel();
}

int AccountListModel::InsertNameSorted(const std::string& name, const std::uint64_t record) {
    const QString caption = FromWindows1252(name);
    const ListCollation collation;
    // After every row that does not sort after the new one.
    const auto place = std::upper_bound(rows_.begin(), rows_.end(), caption,
                                        [this, &collation](const QString& a, const Row& b) {
                                            return collation.Compare(a, Caption(b)) < 0;
                                        });
    const int at = static_cast<int>(place - rows_.begin());
    const Row row = Keep(name, record);
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, row);
    endInsertRows();
    return at;
}

void AccountListModel::Clear() {
    beginResetModel();
    rows_.clear();
    staged_.clear();
    names_.clear();
    endResetModel();
}

QString AccountListModel::CaptionAt(const int row) const {
    return Caption(rows_.at(static_cast<std::size_t>(row)));
}

std::string AccountListModel::NameAt(const int row) const {
    return std::string(Name(rows_.at(static_cast<std::size_t>(row))));
}

int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return Caption(row);
    }
    if (role == kNameBytesRole) {
        const std::string_view name = Name(row);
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
