// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/Csv.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>

#include "crypto/Error.h"
#include "crypto/Wipe.h"
#include "store/RecordFile.h"
#include "store/StoreErrors.h"
#include "system/Descriptor.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {

namespace {

// The room a field starts with: that of most accounts' fields.
constexpr std::size_t kFieldRoom = 64;

// The line is passed in, not taken from a reader, so a caller can name the line where a fault
// began instead of the one reading has reached.
[[noreturn]] void Refuse(const std::size_t line, const std::string& what) {
    throw ImportRefused("The CSV file cannot be read: line " + std::to_string(line) + ": " + what +
                        "; nothing was imported.");
}

}  // namespace

// Freeing a string leaves its bytes in memory, so each field is wiped before the vector releases
// it.
CsvRecord::~CsvRecord() {
    for (std::string& field : fields) {
        WipeText(field);
    }
}

CsvReader::~CsvReader() {
    WipeBytes(block_.data(), block_.size());
}

// Replaces the block only once Peek has used all of it. A source that answers 0 sets ended_ and is
// not asked again, so at the end Peek can be called repeatedly and finds an empty block each time.
void CsvReader::Fill() {
    WipeBytes(block_.data(), fill_);
    at_ = 0;
    fill_ = ended_ ? 0 : source_(block_.data(), block_.size());
    ended_ = fill_ == 0;
    total_ += fill_;
    // Counted over the bytes received, so the limit also holds for pipes and devices, whose size
    // is not known at opening. Exactly 100,000,000 bytes still pass.
    if (total_ > kMaxCsvBytes) {
        throw ImportRefused("The CSV file is larger than 100 MB; nothing was imported.");
    }
}

// May refill the block, which wipes the old one. Skip may follow only a Peek that gave a byte:
// past fill_, the equality test here would no longer notice the end of the block.
int CsvReader::Peek() {
    if (at_ == fill_) {
        Fill();
        if (fill_ == 0) {
            return -1;
        }
    }
    // Through unsigned char, so that a byte FF reads as 255 and is not taken for the -1 of the
    // end.
    return static_cast<unsigned char>(block_[at_]);
}

void CsvReader::Append(std::string& field, const char c) const {
    if (field.size() == kMaxCsvFieldBytes) {
        throw ImportRefused("The CSV file cannot be read: line " + std::to_string(line_) +
                            ": a field is longer than 64 KiB; nothing was imported.");
    }
    if (field.size() == field.capacity()) {
        // Grown by hand, so that the bytes left behind in the smaller room are wiped.
        std::string larger;
        // With a room of exactly 64, the 65th byte moves the field to one of at least 128.
        larger.reserve(std::max(kFieldRoom, 2 * field.capacity()));
        larger.append(field);
        WipeText(field);
        field.swap(larger);
    }
    field.push_back(c);
}

// Fields left from the previous record are refilled in place. When this answers false, record
// still holds the previous record, so the caller must go by the answer.
bool CsvReader::Next(CsvRecord& record) {
    if (!started_) {
        started_ = true;
        // A byte order mark: EF BB BF at the very start, however the source cuts its blocks.
        while (!ended_ && fill_ < 3) {
            const std::size_t got = source_(block_.data() + fill_, block_.size() - fill_);
            ended_ = got == 0;
            fill_ += got;
            total_ += got;
        }
        static constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
        if (fill_ >= 3 && static_cast<unsigned char>(block_[0]) == kMark[0] &&
            static_cast<unsigned char>(block_[at_ + 1]) == kMark[1] &&
            static_cast<unsigned char>(block_[at_ + 2]) == kMark[2]) {
            at_ += 3;
        }
    }
    // Empty lines between records.
    for (int c = Peek(); c == '\n' || c == '\r'; c = Peek()) {
        Skip();
        // CRLF is one line end, so line_ goes up once for the pair.
        if (c == '\r' && Peek() == '\n') {
            Skip();
        }
        ++line_;
    }
    if (Peek() < 0) {
        return false;
    }
    record.line = line_;
    // Room for the most fields a record may have, so that they are never moved about.
    record.fields.reserve(kMaxCsvFields);
    std::size_t count = 0;
    const auto nextField = [&]() -> std::string& {
        if (count == kMaxCsvFields) {
            Refuse(line_, "a record has more than " + std::to_string(kMaxCsvFields) +
                              " fields, more than any layout has");
        }
        if (count == record.fields.size()) {
            record.fields.emplace_back().reserve(kFieldRoom);
        }
        std::string& field = record.fields[count++];
        // Wiped before clear, which only sets the length to zero and would leave the old bytes
        // behind a shorter new value.
        WipeBytes(field.data(), field.size());
        field.clear();
        return field;
    };
    for (;;) {
        std::string& field = nextField();
        if (Peek() == '"') {
            // line_ moves on with line breaks inside the quotes; an unclosed field is reported at
            // the line where it opened.
            const std::size_t opened = line_;
            Skip();
            for (;;) {
                const int c = Peek();
                if (c < 0) {
                    Refuse(opened, "a quoted field is not closed");
                }
                Skip();
                if (c == '"') {
                    // A quote is judged by the byte after it: "a""b" gives a"b, the second quote
                    // of the pair being skipped, while any other byte means the field has closed.
                    if (Peek() == '"') {
                        Append(field, '"');
                        Skip();
                        continue;
                    }
                    break;
                }
                line_ += c == '\n' ? 1 : 0;
                Append(field, static_cast<char>(c));
            }
            const int after = Peek();
            // Even a blank between the closing quote and the comma is refused.
            if (after >= 0 && after != ',' && after != '\n' && after != '\r') {
                Refuse(line_, "a quoted field goes on after its closing quote");
            }
        } else {
            for (int c = Peek(); c >= 0 && c != ',' && c != '\n' && c != '\r'; c = Peek()) {
                if (c == '"') {
                    Refuse(line_, "a quote inside a field that does not start with one");
                }
                Append(field, static_cast<char>(c));
                Skip();
            }
        }
        // A comma always starts another field, so "a," followed by a line end gives two fields,
        // the second empty.
        if (Peek() == ',') {
            Skip();
            continue;
        }
        // The record's end: CRLF, LF, a lone CR, or the end of the text.
        if (Peek() == '\r') {
            Skip();
        }
        if (Peek() == '\n') {
            Skip();
        }
        ++line_;
        // Fields of a longer record before it are wiped and dropped.
        while (record.fields.size() > count) {
            WipeText(record.fields.back());
            record.fields.pop_back();
        }
        return true;
    }
}

CsvInput::CsvInput(const std::string& path) : path_(path) {
    const auto fail = [&](const FileError& error) {
        throw FileError(error.code(), path + ": " + error.what(), path);
    };
    Descriptor file;
    try {
        file = OpenFile(path, O_RDONLY | O_NONBLOCK);
    } catch (const FileError& error) {
        fail(error);
    }
    const std::optional<FileIdentity> info = IdentityOfDescriptor(file.get());
    if (!info) {
        fail(FileError(errno, FileErrorMessage(errno, path)));
    }
    if (info->IsRegular() && info->size > kMaxCsvBytes) {
        throw ImportRefused("The CSV file is larger than 100 MB; nothing was imported.");
    }
    // Stays 0 for anything but a regular file, which Fill's count alone then limits.
    knownSize_ = info->IsRegular() ? info->size : 0;
    // Opened; from here on a pipe is read as any file, waiting for what its writer sends.
    try {
        MakeBlocking(file.get(), path);
    } catch (const FileError& error) {
        fail(error);
    }
    // Handed over after the last step that can throw: the destructor does not run for an object
    // whose constructor failed, so until here the local descriptor is the owner.
    fd_ = file.Release();
}

CsvInput::~CsvInput() {
    const Descriptor closing(fd_);
}

// The function holds this object's address, so the CsvInput must outlive every reader made with
// it.
CsvReader::Source CsvInput::Source() const {
    return [this](char* data, const std::size_t size) -> std::size_t {
        try {
            return ReadSome(fd_, data, size, path_);
        } catch (const FileError& error) {
            throw FileError(error.code(), path_ + ": " + error.what(), path_);
        }
    };
}

// Moves only the descriptor. A CsvReader keeps its block, line count and end mark, so a second
// reading needs a new one.
bool CsvInput::Rewind() const {
    return orvane::Rewind(fd_);
}

std::string CsvField(const std::string& field) {
    // The test for empty comes first because front and back need at least one character. An empty
    // field is written as nothing, without quotes.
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

}  // namespace orvane::transfer
