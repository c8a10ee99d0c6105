#include "StoreTestSupport.h"

#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <dirent.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace orvane::test {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvane-store-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

int OpenDescriptorCount() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

namespace {

std::string AsText(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> AsBytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

std::string Sha1(const std::string& bytes) {
    const auto hash = Botan::HashFunction::create_or_throw("SHA-1");
    hash->update(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto digest = hash->final();
    return std::string(digest.begin(), digest.end());
}

std::string TextbookBase64(const std::string& bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t left = bytes.size() - i;
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i])) << 16;
        if (left > 1) {
            group |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[i + 1])) << 8;
        }
        if (left > 2) {
            group |= static_cast<std::uint8_t>(bytes[i + 2]);
        }
        out += kAlphabet[(group >> 18) & 63];
        out += kAlphabet[(group >> 12) & 63];
        out += left > 1 ? kAlphabet[(group >> 6) & 63] : '=';
        out += left > 2 ? kAlphabet[group & 63] : '=';
    }
    return out;
}

// The last significant character of a short final group takes its free low bits from the
// source byte three places before the end.
std::string FillRuleBase64(const std::string& bytes) {
    std::string out = TextbookBase64(bytes);
    const std::size_t n = bytes.size();
    if (n % 3 == 0) {
        return out;
    }
    const auto y = n >= 3 ? static_cast<std::uint8_t>(bytes[n - 3]) : std::uint8_t{0};
    const std::string alphabet = kAlphabet;
    const std::size_t at = out.size() - (n % 3 == 1 ? 3 : 2);
    const std::size_t value = alphabet.find(out[at]) | (n % 3 == 1 ? y >> 4 : y >> 6);
    out[at] = kAlphabet[value];
    return out;
}

std::string ReferenceKeyText(const std::string& password) {
    return FillRuleBase64(Sha1(password));
}

std::string ReferenceVerifier(const std::string& keyText) {
    return FillRuleBase64(Sha1(Sha1(keyText)));
}

std::string ReferenceSeal(const std::string& keyText, const std::string& plain) {
    std::vector<std::uint8_t> key = AsBytes(Sha1(keyText));
    key.resize(24, 0);
    const auto block = Botan::BlockCipher::create_or_throw("Twofish");
    block->set_key(key);
    std::vector<std::uint8_t> start(16, 0);
    block->encrypt(start);

    const auto mode = Botan::Cipher_Mode::create_or_throw("Twofish/CFB(8)", Botan::ENCRYPTION);
    mode->set_key(key);
    mode->start(start);
    Botan::secure_vector<std::uint8_t> data(plain.begin(), plain.end());
    mode->finish(data);
    return AsText(std::vector<std::uint8_t>(data.begin(), data.end()));
}

}  // namespace orvane::test
