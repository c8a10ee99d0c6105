// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Readers for the published known-answer files in tests/data.
namespace orvane::test {

using Bytes = std::vector<std::uint8_t>;

// Whole file below the test data folder; throws std::runtime_error when it cannot be read.
std::string ReadDataFile(const std::string& relativePath);

Bytes FromHex(std::string_view hex);
std::string ToHex(const std::uint8_t* data, std::size_t size);
inline std::string ToHex(const Bytes& data) {
    return ToHex(data.data(), data.size());
}

// One single-block encryption vector.
struct CipherVector {
    int keyBits = 0;
    int index = 0;  // I= of the designers' files; the line number for one-line files
    Bytes key;
    Bytes plain;
    Bytes cipher;
};

// The designers' KAT text: "KEYSIZE=n" sections of I=/KEY=/PT=/CT= entries.
std::vector<CipherVector> ReadDesignerKat(const std::string& relativePath);
// One vector per line: "KEYSIZE KEYHEX PTHEX CTHEX", "#" comments.
std::vector<CipherVector> ReadVectorLines(const std::string& relativePath);

// NIST .rsp text: records of "Name = value" lines separated by blank lines; "#" comments and
// "[...]" headers skipped.
std::vector<std::map<std::string, std::string>> ReadRspRecords(const std::string& relativePath);

}  // namespace orvane::test
