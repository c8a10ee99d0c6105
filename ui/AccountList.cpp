// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccountList.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>

#include "front/Charset.h"
#include "front/ListCollation.h"

namespace orvane {

namespace {

std::size_t TotalSize(const std::vector<std::string>& names) {
    std::size_t bytes = 0;
    for (const std::string& name : names) {
        bytes += name.size();
    }
    return bytes;
}

}  // namespace

AccountListModel::AccountListModel(QObject* parent) : QAbstractListModel(parent) {}

QString AccountListModel::Caption(const Row& row) const {
    return FromWindows1252(std::string(Name(row)));
}

// The row is made before the append, while names_.size() is still the new name's offset: after
// "Bank", "Mail" gets offset 4 and length 4. Offsets stay good when names_ reallocates, which
// pointers would not.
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

// records must be at least as long as names: at() throws std::out_of_range at the first name
// without a record, with the names before it already staged.
void AccountListModel::Stage(const std::vector<std::string>& names,
                             const std::vector<std::uint64_t>& records) {
    staged_.reserve(staged_.size() + names.size());
    // Sized in one go, so the loop does not reallocate and copy the bytes again as it appends.
    names_.reserve(names_.size() + TotalSize(names));
    for (std::size_t i = 0; i < names.size(); ++i) {
        staged_.push_back(Keep(names[i], records.at(i)));
    }
}

void AccountListModel::ShowStaged() {
    // Rows already there take part in the order as well: they come first, then the staged ones
    // in the order they came.
    std::vector<Row> all;
    all.reserve(rows_.size() + staged_.size());
    all.insert(all.end(), rows_.begin(), rows_.end());
    all.insert(all.end(), staged_.begin(), staged_.end());
    // Its memory goes before the sort, the peak of an opening ("= {}" would keep it).
    std::vector<Row>().swap(staged_);
    // Gives indices into all, in display order: captions "Zoo", "Art" give 1, 0. Rows are then
    // copied by index, so all must not change until the loop is done.
    const std::vector<std::size_t> order =
        ListOrder(all.size(), [this, &all](const std::size_t i) { return Caption(all[i]); });

    std::vector<Row> sorted;
    sorted.reserve(all.size());
    for (const std::size_t index : order) {
        sorted.push_back(all[index]);
    }
    // The sort is already done, so views see the old rows until this short swap. Selections and
    // persistent indexes do not survive a reset.
    beginResetModel();
    rows_ = std::move(sorted);
    endResetModel();
}

// Relies on rows_ being in order already. The binary search decodes about 17 captions for 100,000
// rows, and a name equal to others goes behind them.
int AccountListModel::InsertNameSorted(const std::string& name, const std::uint64_t record) {
    const QString caption = FromWindows1252(name);
    const ListCollation collation;
    // After every row that does not sort after the new one.
    const auto place = std::upper_bound(rows_.begin(), rows_.end(), caption,
                                        [this, &collation](const QString& a, const Row& b) {
                                            return collation.Compare(a, Caption(b)) < 0;
                                        });
    // Taken as a number before the insert, which invalidates the iterator.
    const int at = static_cast<int>(place - rows_.begin());
    const Row row = Keep(name, record);
    // Must come before rows_ changes, as Qt requires. First and last are inclusive, so at twice
    // means one row.
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, row);
    endInsertRows();
    return at;
}

// The three go together: rows shown or staged hold offsets into names_ and would point past its
// end without it.
void AccountListModel::Clear() {
    beginResetModel();
    rows_.clear();
    staged_.clear();
    names_.clear();
    endResetModel();
}

// A negative row turns into a huge index, so at() throws for it just as for one past the end.
QString AccountListModel::CaptionAt(const int row) const {
    return Caption(rows_.at(static_cast<std::size_t>(row)));
}

std::string AccountListModel::NameAt(const int row) const {
    return std::string(Name(rows_.at(static_cast<std::size_t>(row))));
}

// A flat list: a valid parent is a row, and rows have no children.
int AccountListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Count();
}

QVariant AccountListModel::data(const QModelIndex& index, int role) const {
    // Guards the unchecked rows_[] below against an index from before rows went away.
    if (!index.isValid() || index.row() >= Count()) {
        return {};
    }
    const Row& row = rows_[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
        return Caption(row);
    }
    if (role == kNameBytesRole) {
        const std::string_view name = Name(row);
        // This constructor copies the bytes, so the value stays good when names_ grows or is
        // cleared.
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
