// SPDX-License-Identifier: GPL-3.0-or-later
#include "VectorFiles.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvane::test {

namespace {

// Loads test data files and turns their text into cipher vectors or name-value records. Each
// reader takes the whole file through ReadDataFile, splits it into trimmed lines with Lines, and
// decodes by its own format; the two vector readers pass hex fields to FromHex. Malformed hex and
// unreadable files raise std::runtime_error, so bad data stops a test instead of shrinking it
// unseen.
std::string Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

// Trimming also removes the carriage return of CRLF files. Blank lines stay in the list as empty
// strings, because one reader counts lines and another ends records on them.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(Trim(line));
    }
    return lines;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::runtime_error(std::string("not a hex digit: ") + c);
}

}  // namespace

std::string ReadDataFile(const std::string& relativePath) {
    const std::string path = std::string(ORVANE_TEST_DATA) + "/" + relativePath;
    // Binary mode keeps line endings as they are on every platform; Trim deals with them later.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

Bytes FromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) {
        throw std::runtime_error("odd hex length");
    }
    Bytes out(hex.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The first digit is the high half: "3C" gives 3 * 16 + 12 = 60. Both letter cases are
        // accepted, whereas ToHex writes upper case only.
        out[i] = static_cast<std::uint8_t>(HexValue(hex[2 * i]) * 16 + HexValue(hex[2 * i + 1]));
    }
    return out;
}

std::string ToHex(const std::uint8_t* data, std::size_t size) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t i = 0; i < size; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
    }
    return out;
}

std::vector<CipherVector> ReadDesignerKat(const std::string& relativePath) {
    std::vector<CipherVector> vectors;
    int keyBits = 0;
    CipherVector current;
    for (const std::string& line : Lines(ReadDataFile(relativePath))) {
        const auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) {
            continue;  // blank lines, separators of "=", free text
        }
        const std::string name = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        // The key size applies to all entries up to the next KEYSIZE line. Names must match
        // exactly, with no space before the "=", and other names are ignored.
        if (name == "KEYSIZE") {
            keyBits = std::stoi(value);
        } else if (name == "I") {
            // Starting from an empty vector keeps fields of the previous entry from leaking into
            // this one.
            current = CipherVector{};
            current.keyBits = keyBits;
            current.index = std::stoi(value);
        } else if (name == "KEY") {
            current.key = FromHex(value);
        } else if (name == "PT") {
            current.plain = FromHex(value);
        } else if (name == "CT") {
            current.cipher = FromHex(value);
            // CT completes an entry, so it has to come after KEY and PT.
            vectors.push_back(current);
        }
    }
    return vectors;
}

std::vector<CipherVector> ReadVectorLines(const std::string& relativePath) {
    std::vector<CipherVector> vectors;
    int number = 0;
    for (const std::string& line : Lines(ReadDataFile(relativePath))) {
        // Counted before the skip, so comments and blank lines are included and the number matches
        // the line in the file.
        ++number;
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string bits, key, plain, cipher;
        if (!(fields >> bits >> key >> plain >> cipher)) {
            throw std::runtime_error(relativePath + ": bad line " + std::to_string(number));
        }
        vectors.push_back({std::stoi(bits), number, FromHex(key), FromHex(plain), FromHex(cipher)});
    }
    return vectors;
}

std::vector<std::map<std::string, std::string>> ReadRspRecords(const std::string& relativePath) {
    std::vector<std::map<std::string, std::string>> records;
    std::map<std::string, std::string> current;
    for (const std::string& line : Lines(ReadDataFile(relativePath))) {
        if (line.empty()) {
            // Several blank lines in a row must not produce empty records.
            if (!current.empty()) {
                records.push_back(current);
                current.clear();
            }
            continue;
        }
        if (line[0] == '#' || line[0] == '[') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            throw std::runtime_error(relativePath + ": bad line " + line);
        }
        // Splits at the first "=", so a value may contain more of them. If a name occurs twice in
        // one record, the later value wins.
        current[Trim(line.substr(0, eq))] = Trim(line.substr(eq + 1));
    }
    // The last record may end with the file and not with a blank line.
    if (!current.empty()) {
        records.push_back(current);
    }
    return records;
}

}  // namespace orvane::test
