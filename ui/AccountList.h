// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractListModel>
#include <QString>
#include <Qt>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The account list of the main window: one row per store record, showing its Name, always in
// the order of ListCollation (ListCollation.h). Every row leads back to exactly its record's Name
// bytes (NameAt), so a command finds its records byte for byte whatever the caption shows.
//
// A plain model over one vector rather than a QTreeWidget with an object per item: loading
// 100,000 names then costs a handful of passes over contiguous memory and one sort.
class AccountListModel : public QAbstractListModel {
    Q_OBJECT

public:
    // The Name bytes of a row, as a QByteArray.
    static constexpr int kNameBytesRole = Qt::UserRole;

    explicit AccountListModel(QObject* parent = nullptr);

    // Adds one row per name, each standing for the record at the same index of records, and
    // puts the whole list in order: captions and sort keys are made once each, then one sort
    // (n log n; a list that sorts on every insert is n squared).
    void AddNamesSorted(const std::vector<std::string>& names,
                        const std::vector<std::uint64_t>& records);
    // AddNamesSorted in two steps, for a caller that lets its names go in between, before the
    // sort, the step that needs the most memory: Stage copies the names' bytes and their records
    // in, not shown yet; ShowStaged puts them in order among the rows shown.
    void Stage(const std::vector<std::string>& names, const std::vector<std::uint64_t>& records);
    void ShowStaged();
    // Adds one row for the record at its place in the order; returns that row.
    int InsertNameSorted(const std::string& name, std::uint64_t record);
    void Clear();

    int Count() const { return static_cast<int>(rows_.size()); }
    QString CaptionAt(int row) const;
    // The Name bytes of a row.
    std::string NameAt(int row) const;
    // The place in the store of the record a row stands for.
    std::uint64_t RecordAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).record; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A row: its Name bytes, kept in names_ at [offset, offset + length), and its record. The
    // caption is decoded from the bytes when it is asked for (Windows-1252 decoding is total and
    // exact, so it leads back to exactly these bytes): 100,000 rows then hold the names' own
    // bytes and 24 bytes each, instead of a string object and a UTF-16 copy per row.
    struct Row {
        std::size_t offset;
        std::uint64_t record;
        std::size_t length;
    };
    std::string_view Name(const Row& row) const { return {names_.data() + row.offset, row.length}; }
    QString Caption(const Row& row) const;
    // Appends name's bytes to names_; the row that stands for them.
    Row Keep(const std::string& name, std::uint64_t record);

    // The Name bytes of every row, one after another, in the order they came.
    std::string names_;
    std::vector<Row> rows_;
    // Rows staged, in the order they came, not shown yet.
    std::vector<Row> staged_;
};

}  // namespace orvane
