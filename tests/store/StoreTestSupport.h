#pragma once

#include <string>

namespace orvane::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Descriptors open in this process (to show that failures close their files).
int OpenDescriptorCount();

// Independent references: Botan's SHA-1 and Twofish, a textbook Base64 encoder, and the
// program's fill rule applied on top of it.
std::string Sha1(const std::string& bytes);
std::string TextbookBase64(const std::string& bytes);
std::string FillRuleBase64(const std::string& bytes);
std::string ReferenceKeyText(const std::string& password);
std::string ReferenceVerifier(const std::string& keyText);
// Twofish/CFB(8) under SHA-1(keyText) padded to 24 bytes, register started at E(0).
std::string ReferenceSeal(const std::string& keyText, const std::string& plain);

}  // namespace orvane::test
