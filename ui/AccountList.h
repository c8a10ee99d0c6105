#pragma once

#include <QAbstractListModel>
#include <QString>
#include <Qt>
#include <cstdint>
#include <string>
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
    // Adds one row for the record at its place in the order; returns that row.
    int InsertNameSorted(const std::string& name, std::uint64_t record);
    void Clear();

    int Count() const { return static_cast<int>(rows_.size()); }
    const QString& CaptionAt(int row) const {
        return rows_.at(static_cast<std::size_t>(row)).caption;
    }
    // The Name bytes of a row.
    std::string NameAt(int row) const;
    // The place in the store of the record a row stands for.
    std::uint64_t RecordAt(int row) const { return rows_.at(static_cast<std::size_t>(row)).record; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // A caption and its record: Windows-1252 decoding is total and exact, so a caption leads
    // back to exactly the Name bytes it was made from (ToWindows1252), and a row stays small.
    struct Row {
        QString caption;
        std::uint64_t record;
    };
    std::vector<Row> rows_;
};

}  // namespace orvane
