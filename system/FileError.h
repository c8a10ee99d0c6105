// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <utility>

#include "crypto/Error.h"

// The failures of a file step and the texts the user is shown for them.
namespace orvane {

// Codes of the record-file layer itself (the rest are errno values).
inline constexpr int kReadBeyondEndCode = 100;
inline constexpr int kDiskFullCode = 101;

inline constexpr const char* kFileNotFoundMessage = "File not found";
inline constexpr const char* kInvalidFilenameMessage = "Invalid filename";
inline constexpr const char* kTooManyOpenFilesMessage = "Too many open files";
inline constexpr const char* kAccessDeniedMessage = "File access denied";
inline constexpr const char* kReadBeyondEndMessage = "Read beyond end of file";
inline constexpr const char* kDiskFullMessage = "Disk full";

// A failed file step; code() is the errno, or one of the codes above; path() the file the step
// was on, when known, for a front end that names it.
class FileError : public Error {
public:
    FileError(int code, const std::string& message, std::string path = {})
        : Error(message), code_(code), path_(std::move(path)) {}
    int code() const { return code_; }
    const std::string& path() const { return path_; }

private:
    int code_;
    std::string path_;
};

}  // namespace orvane
