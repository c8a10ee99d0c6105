// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "store/Account.h"
#include "transfer/Csv.h"
#include "transfer/ExportFile.h"
#include "transfer/ImportRules.h"

namespace orvane {
class StoreSession;
}

// Accounts in CSV files: the exports of other password managers and browsers, recognised by
// their header, and this program's own (name,account,password); and the layouts it writes for
// the importers of other managers.
namespace orvane::transfer {

// The accounts of a CSV file whose first record is its header, read in one pass (two for a
// file that turns out not to be UTF-8 after UTF-8 text: it is read again as Windows-1252). The
// header may name its columns in any order and letter case. Throws ImportRefused for a file
// without a header of a layout taken, or one that is not CSV, and FileError for a failed read.
ImportedAccounts ReadCsvAccounts(const CsvInput& input);

// The layouts an export writes, each as the named manager's importer takes it without
// remapping its columns.
enum class CsvFormat { Orvane, KeePassXC, Bitwarden, Chrome };
struct CsvFormatName {
    CsvFormat format;
    const char* option;  // as --format takes it
    const char* label;   // as a file dialog shows it
};
const std::vector<CsvFormatName>& CsvFormats();
std::optional<CsvFormat> CsvFormatNamed(const QString& option);

// The header line of format.
std::string CsvHeader(CsvFormat format);
// One account as a line of format (UTF-8, CRLF as RFC 4180 ends lines), appended to out.
void AppendCsvLine(CsvFormat format, const AccountFields& account, std::string& out);

// Writes the header and every account of session to file, and finishes it; the number of
// accounts written.
std::uint64_t ExportCsv(const StoreSession& session, CsvFormat format, ExportFile& file);

}  // namespace orvane::transfer
