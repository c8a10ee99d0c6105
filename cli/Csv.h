#pragma once

#include <cstddef>
#include <string>
#include <vector>

// CSV as RFC 4180 has it: records of fields separated by commas, ended by CRLF or LF; a field
// in double quotes may hold commas, line breaks and doubled quotes. The bytes are taken as they
// are (UTF-8 for orvane-cli); a UTF-8 byte order mark at the start is skipped.
namespace orvane::cli {

struct CsvRecord {
    std::size_t line = 0;  // the line of the file it starts on, from 1
    std::vector<std::string> fields;
};

// The records of a whole file, every field wiped when they go: a file of accounts holds
// passwords.
class CsvTable {
public:
    CsvTable() = default;
    ~CsvTable();
    CsvTable(const CsvTable&) = delete;
    CsvTable& operator=(const CsvTable&) = delete;
    CsvTable(CsvTable&&) = default;

    std::vector<CsvRecord> records;
};

// Parses text; throws Error naming the line of a quoted field left open, or of a quote in the
// middle of an unquoted field or after a closing one. Empty lines between records are skipped.
CsvTable ParseCsv(const std::string& text);

// field as CSV writes it: in double quotes (quotes doubled) when it holds a comma, a quote, a
// line break or leading or trailing blanks; as it is otherwise.
std::string CsvField(const std::string& field);

}  // namespace orvane::cli
