// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "crypto/Error.h"

// The failures of moving accounts in and out; a front end picks its status or its message by
// their type.
namespace orvane::transfer {

// A file to import that cannot be used as a whole: no header of a known layout, CSV that is
// not well formed, a file or a field too large. Nothing of it was taken.
class ImportRefused : public Error {
public:
    using Error::Error;
};

// Where an export cannot go: a pipe, a device or a folder holds the name (NotRegularFile), or a
// file does and it was not to be replaced (Exists). Nothing was written.
class ExportTargetRefused : public Error {
public:
    enum class Reason { NotRegularFile, Exists };
    ExportTargetRefused(Reason reason, const std::string& path)
        : Error(path + (reason == Reason::Exists
                            ? " exists."
                            : " is not a regular file (a pipe, a device or a folder)."
                              " Nothing was written.")),
          reason_(reason),
          path_(path) {}
    Reason reason() const { return reason_; }
    const std::string& path() const { return path_; }

private:
    Reason reason_;
    std::string path_;
};

}  // namespace orvane::transfer
