// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Base64.h"

#include <botan/base64.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "VectorFiles.h"
#include "crypto/Error.h"

namespace orvane {
namespace {

// Checks the Base64 encoder and decoder from three sides: fixed examples, Botan's standard
// encoding, and the RFC 4648 vectors read from a data file. Two small helpers turn the
// output-parameter functions into ones that return a string, and most tests go through them; the
// tests about the destination's old contents call EncodeBase64 and DecodeBase64 directly. The
// encoder differs from the standard in the fill bits of a short final group, so expected encodings
// are either written out or patched from Botan's, while decoding ignores those bits.
std::string Encoded(const std::string& source) {
    std::string out;
    EncodeBase64(source, out);
    return out;
}

std::string Decoded(const std::string& source) {
    std::string out;
    DecodeBase64(source, out);
    return out;
}

// Builds strings from byte values, so that zero bytes and bytes above 127 can stand in the tables;
// a plain literal converted to std::string would end at its first zero.
std::string Raw(std::initializer_list<int> bytes) {
    std::string out;
    for (const int b : bytes) {
        out += static_cast<char>(b);
    }
    return out;
}

TEST(Base64Encode, Examples) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"abc", "YWJj"},
        {"abcdef", "YWJjZGVm"},
        // A final short group takes its fill bits from the previous group's bytes.
        {"abcd", "YWJjZG=="},
        {"abcde", "YWJjZGV="},
        {"foob", "Zm9vYm=="},
        {"fooba", "Zm9vYmF="},
        {Raw({0, 1, 2, 255}), "AAEC/w=="},
        {std::string(20, '\xFF'), std::string(27, '/') + "="},
        // A 20-byte digest: the 27th character takes its low two bits from the top of byte 17.
        {std::string(17, '\0') + Raw({0xC0, 0, 0}), "AAAAAAAAAAAAAAAAAAAAAADAAAD="},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(Encoded(source), expected) << "source of " << source.size() << " bytes";
    }
}

TEST(Base64Encode, LengthAndPadding) {
    // The length is four characters for each group of three bytes begun: 7 bytes begin three
    // groups and give 12.
    const std::size_t lengths[] = {0, 4, 4, 4, 8, 8, 8, 12, 12, 12};
    for (std::size_t n = 0; n < 10; ++n) {
        const std::string out = Encoded(std::string(n, 'q'));
        ASSERT_EQ(out.size(), lengths[n]) << n;
        // For n = 4 the remainder is 1, so two pads are due and the first "=" must stand at 8 - 2
        // = 6.
        const std::size_t pads = n % 3 == 0 ? 0 : 3 - n % 3;
        EXPECT_EQ(out.find('='), pads == 0 ? std::string::npos : out.size() - pads) << n;
    }
}

// The rule stated on the source: the standard encoding, except that the last significant
// character of a final short group takes the bits of byte n-3 where a standard encoder has
// zeros. Checked against Botan's standard encoding on random sources.
TEST(Base64Encode, FillRuleAgainstStandardEncoding) {
    static constexpr char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::mt19937 random(42);
    for (std::size_t n = 0; n <= 200; ++n) {
        std::string source(n, '\0');
        for (auto& c : source) {
            // Keeps the low eight bits of each draw, so sources contain zero bytes and bytes above
            // 127 as well.
            c = static_cast<char>(random());
        }
        std::string expected = Botan::base64_encode(
            reinterpret_cast<const std::uint8_t*>(source.data()), source.size());
        // The step through uint8_t matters where char is signed: 0xFF would otherwise widen to a
        // huge unsigned value and the shifts below would index far outside the alphabet.
        const auto byte = [&](std::size_t i) -> unsigned {
            return static_cast<std::uint8_t>(source[i]);
        };
        // With fewer than three bytes there is no earlier group, and n - 3 would wrap around; zero
        // fill makes the result the standard encoding.
        const unsigned y = n >= 3 ? byte(n - 3) : 0;
        if (n % 3 == 1) {
            // For "abcd", "d" is 0x64 with low bits 00 and byte 1 is "b", 0x62, with top four bits
            // 6: index 6 gives "G" where the standard has "A".
            expected[expected.size() - 3] = kAlphabet[((byte(n - 1) & 3) << 4) | (y >> 4)];
        } else if (n % 3 == 2) {
            // For "abcde", "e" is 0x65 and gives 5 << 2 = 20, and "c", 0x63, adds its top two
            // bits, 1: index 21 is "V" where the standard has "U".
            expected[expected.size() - 2] = kAlphabet[((byte(n - 1) & 15) << 2) | (y >> 6)];
        }
        EXPECT_EQ(Encoded(source), expected) << n << " bytes";
    }
}

TEST(Base64Decode, Examples) {
    // In "Q=Q=" the values are 16, 63, 16: the first byte is 16 << 2 | 63 >> 4 = 0x43, the second
    // (63 & 15) << 4 | 16 >> 2 = 0xF4, and the final "=" drops the third.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"QUJD", "ABC"},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QQ=Q", "A"},                // third place "=": the fourth is not looked at
        {"Q=Q=", Raw({0x43, 0xF4})},  // "=" in the second place is a value, 63
        {"====", Raw({0xFF})},
        {"Q!!!", Raw({0x43, 0xFF, 0xFF})},                        // unknown characters count as 63
        {"QU==QUJD", Raw({0x41, 0x4F, 0xFF, 0x41, 0x42, 0x43})},  // padding only at the end
        {"YWJjZG==", "abcd"},
        {"YWJjZA==", "abcd"},
        {"Zm9vYmFy", "foobar"},
        {"A\r\n\x80", Raw({0x03, 0xFF, 0xFF})},
    };
    for (const auto& [source, expected] : cases) {
        EXPECT_EQ(Decoded(source), expected) << "source \"" << source << "\"";
    }
}

TEST(Base64Decode, LengthNotMultipleOfFourThrowsAndKeepsDestination) {
    // The lengths 1, 2, 3, 5 and 9 cover every remainder, and the longer ones have whole valid
    // groups before the stray character, so output written before the length check would show.
    for (const std::string source : {"Q", "QU", "QUJ", "QUJDQ", "QUJDQUJDQ"}) {
        std::string destination = "untouched";
        try {
            DecodeBase64(source, destination);
            ADD_FAILURE() << "no error for \"" << source << "\"";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), "Base64: Incorrect string format");
        }
        // Runs after the catch, since the guarantee concerns what the caller still holds once the
        // error has been thrown.
        EXPECT_EQ(destination, "untouched");
    }
}

TEST(Base64, LongerDestinationIsReplaced) {
    // The old content is longer than any result here, so a function that overwrote without
    // shortening would leave a tail of "x".
    std::string destination(300, 'x');
    EncodeBase64("abcd", destination);
    EXPECT_EQ(destination, "YWJjZG==");
    destination.assign(300, 'x');
    DecodeBase64("QUI=", destination);
    EXPECT_EQ(destination, "AB");
    destination.assign(300, 'x');
    DecodeBase64("", destination);
    EXPECT_EQ(destination, "");
}

TEST(Base64, RfcVectors) {
    std::istringstream lines(test::ReadDataFile("base64/rfc4648_section10.txt"));
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream fields(line);
        std::string use, hex, text;
        fields >> use >> hex >> text;
        // A "-" in the file stands for an empty field, because reading with >> skips white space
        // and cannot yield an empty word.
        const test::Bytes raw = hex == "-" ? test::Bytes{} : test::FromHex(hex);
        const std::string input(raw.begin(), raw.end());
        if (text == "-") {
            text.clear();
        }
        EXPECT_EQ(Decoded(text), input) << line;
        // Only lines marked "both" are checked for encoding: "foob" encodes here to "Zm9vYm==",
        // whereas the RFC has "Zm9vYg==". Both decode to the same bytes.
        if (use == "both") {
            EXPECT_EQ(Encoded(input), text) << line;
        }
        ++count;
    }
    // Guards against passing on an empty or cut file, where the loop would check too little.
    EXPECT_EQ(count, 7);
}

// Holds in spite of the unusual fill, because the decoder discards the bits that do not complete a
// byte.
TEST(Base64, DecodingTheEncodingGivesTheSourceBack) {
    std::mt19937 random(5);
    for (std::size_t n = 0; n <= 200; ++n) {
        std::string source(n, '\0');
        for (auto& c : source) {
            c = static_cast<char>(random());
        }
        EXPECT_EQ(Decoded(Encoded(source)), source) << n << " bytes";
    }
}

}  // namespace
}  // namespace orvane
