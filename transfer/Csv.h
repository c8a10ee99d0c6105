// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// CSV as RFC 4180 has it: records of fields separated by commas, ended by CRLF or LF; a field
// in double quotes may hold commas, line breaks and doubled quotes. The bytes are taken as they
// are (their character set is the reader's caller's business); a UTF-8 byte order mark at the
// start is skipped.
namespace orvane::transfer {

// The most a CSV file may hold, and one field of it: an account's fields are short, so more is
// a mistake (or /dev/zero), refused before it fills the memory.
inline constexpr std::uint64_t kMaxCsvBytes = 100'000'000;
inline constexpr std::size_t kMaxCsvFieldBytes = 64 * 1024;
// The most fields a record may have: nearly three times the widest layout taken (NordPass's 23
// columns), room for the columns a later version adds. A record of more is refused before its
// fields take memory.
inline constexpr std::size_t kMaxCsvFields = 64;

// One record; its fields are wiped whenever they are replaced and when it goes: a file of
// accounts holds passwords.
struct CsvRecord {
    CsvRecord() = default;
    ~CsvRecord();
    CsvRecord(const CsvRecord&) = delete;
    CsvRecord& operator=(const CsvRecord&) = delete;

    std::size_t line = 0;  // the line of the file it starts on, from 1
    std::vector<std::string> fields;
};

// The records of CSV text read a block at a time, in one pass: what is held is one block and
// one record.
class CsvReader {
public:
    // Fills at most size bytes at data and answers how many; 0 at the end of the text.
    using Source = std::function<std::size_t(char* data, std::size_t size)>;

    explicit CsvReader(Source source) : source_(std::move(source)) {}
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // The next record into record; false at the end of the text. Empty lines between records
    // are skipped. Throws Error naming the line of a quoted field left open, or of a quote in
    // the middle of an unquoted field or after a closing one, and for text over kMaxCsvBytes, a
    // field over kMaxCsvFieldBytes or a record of more than kMaxCsvFields fields: all of them
    // ImportRefused. A field's room grows with what it holds, never more than twice that.
    bool Next(CsvRecord& record);

private:
    int Peek();  // the next byte (0 to 255), or -1 at the end
    void Skip() { ++at_; }
    void Fill();
    void Append(std::string& field, char c) const;

    Source source_;
    std::array<char, 64 * 1024> block_{};
    std::size_t at_ = 0;
    std::size_t fill_ = 0;
    std::uint64_t total_ = 0;
    bool ended_ = false;
    bool started_ = false;
    std::size_t line_ = 1;
};

// A CSV file opened for a CsvReader. Opening never waits: a pipe without a writer reads as
// empty, where a blocking open would wait for one for ever; a pipe with one is read as it comes
// (process substitution, <(...), keeps working). Throws FileError when it cannot be opened,
// ImportRefused for a regular file over kMaxCsvBytes.
class CsvInput {
public:
    explicit CsvInput(const std::string& path);
    ~CsvInput();
    CsvInput(const CsvInput&) = delete;
    CsvInput& operator=(const CsvInput&) = delete;

    // Reads from the file; throws FileError for a failed read.
    CsvReader::Source Source() const;
    // Goes back to the file's start for another reading; false where that cannot be (a pipe).
    bool Rewind() const;
    // The file's size in bytes; 0 for a pipe or a device, whose size is not known.
    std::uint64_t KnownSize() const { return knownSize_; }

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t knownSize_ = 0;
};

// field as CSV writes it: in double quotes (quotes doubled) when it holds a comma, a quote, a
// line break or leading or trailing blanks; as it is otherwise.
std::string CsvField(const std::string& field);

}  // namespace orvane::transfer
