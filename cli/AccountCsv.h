#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/Csv.h"
#include "store/Account.h"
#include "store/AccountBatch.h"

// Accounts in CSV files: the export's own columns (name,account,password), and the columns of
// the CSV exports users bring from other password managers (title/username/password,
// name/login_username/login_password, any further columns such as url ignored).
namespace orvane::cli {

// A row that cannot be taken: where it is and why, never its password.
struct RefusedRow {
    std::size_t row = 0;   // the record's number in the file, the header being 1
    std::size_t line = 0;  // the line it starts on
    QString reason;
};

struct AccountRows {
    AccountBatch accounts;  // Windows-1252, in the file's order
    std::vector<RefusedRow> refused;
};

// The accounts of a CSV file whose first record is its header, read in one pass; fileBytes, the
// file's size when known (0 otherwise), gives the accounts their room at once (they never take
// more). Throws CliFailure (usage) for a file without a header that names a name, an account
// and a password column, and what the reader throws.
AccountRows ReadAccountRows(CsvReader& reader, std::uint64_t fileBytes);

// The header line of an export.
std::string AccountCsvHeader();
// One account as an export line (UTF-8, CRLF as RFC 4180 ends lines), appended to out.
void AppendAccountCsvLine(const AccountFields& account, std::string& out);

}  // namespace orvane::cli
