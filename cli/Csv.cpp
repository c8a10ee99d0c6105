/*
 * Reads CSV text into records and writes single fields back. ParseCsv skips blank lines and calls
 * ParseRecord for the rest; the two share a position and a line number, which ParseRecord moves
 * past the record it has read. Text that breaks the quoting rules is refused with its line, not
 * repaired.
 */
#include "cli/Csv.h"

#include "crypto/Error.h"
#include "crypto/Wipe.h"

namespace orvane::cli {

namespace {

constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

[[noreturn]] void Refuse(const std::size_t line, const std::string& what) {
    throw Error("The CSV file cannot be read: line " + std::to_string(line) + ": " + what);
}

// One record of text, from at; at is left after the record's line end.
CsvRecord ParseRecord(const std::string& text, std::size_t& at, std::size_t& line) {
    CsvRecord record;
    record.line = line;
    std::string field;
    const auto endField = [&] {
        // A string moved from holds no promised value, so it is cleared before the next field is
        // gathered in it.
        record.fields.push_back(std::move(field));
        field.clear();
    };
    for (;;) {
        if (at < text.size() && text[at] == '"') {
            // Remembers where the quote opened. An unclosed quote runs to the end of the text, and
            // the line reached there would not help to find it.
            const std::size_t opened = line;
            ++at;
            for (;;) {
                if (at >= text.size()) {
                    Refuse(opened, "a quoted field is not closed");
                }
                const char c = text[at++];
                // Two quotes in a row stand for one and the field goes on; a single one closes it.
                // So "a""b" is read as a"b.
                if (c == '"') {
                    if (at < text.size() && text[at] == '"') {
                        field.push_back('"');
                        ++at;
                        continue;
                    }
                    break;
                }
                // Line breaks inside quotes belong to the field but still count, so that later
                // records and messages name the right line.
                line += c == '\n' ? 1 : 0;
                field.push_back(c);
            }
            if (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
                Refuse(line, "a quoted field goes on after its closing quote");
            }
        } else {
            while (at < text.size() && text[at] != ',' && text[at] != '\n' && text[at] != '\r') {
                if (text[at] == '"') {
                    Refuse(line, "a quote inside a field that does not start with one");
                }
                field.push_back(text[at++]);
            }
        }
        endField();
        if (at < text.size() && text[at] == ',') {
            // Goes round again even at the end of the text, so a comma promises another field:
            // "a," gives two fields, the second empty.
            ++at;
            continue;
        }
        // The record's end: CRLF, LF, a lone CR, or the end of the text.
        if (at < text.size() && text[at] == '\r') {
            ++at;
        }
        if (at < text.size() && text[at] == '\n') {
            ++at;
        }
        ++line;
        return record;
    }
}

}  // namespace

CsvTable::~CsvTable() {
    for (CsvRecord& record : records) {
        for (std::string& field : record.fields) {
            WipeText(field);
        }
    }
}

CsvTable ParseCsv(const std::string& text) {
    CsvTable table;
    // rfind from position 0 can match only at the very start, so this tests for a prefix without
    // searching the whole text. The mark is 3 bytes long.
    std::size_t at = text.rfind(kByteOrderMark, 0) == 0 ? 3 : 0;
    std::size_t line = 1;
    while (at < text.size()) {
        if (text[at] == '\n' || text[at] == '\r') {
            // CRLF is one line end, not two. At the last byte compare sees a single character,
            // finds no match, and the step is 1.
            at += text.compare(at, 2, "\r\n") == 0 ? 2U : 1U;
            ++line;
            continue;
        }
        table.records.push_back(ParseRecord(text, at, line));
    }
    return table;
}

std::string CsvField(const std::string& field) {
    // An empty field is written as nothing at all; the test for empty also guards front and back.
    // With quotes needed, a"b becomes "a""b", which ParseCsv reads back as a"b.
    const bool quoted = field.find_first_of(",\"\r\n") != std::string::npos ||
                        (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!quoted) {
        return field;
    }
    std::string out = "\"";
    for (const char c : field) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    return out + "\"";
}

}  // namespace orvane::cli
