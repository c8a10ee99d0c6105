// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "system/FileError.h"

// What the store owns and nothing else may write over: the store file, its temporary and mark
// files, its lock file and the settings file. The store registers them; every write that is not
// the store's own (an export, a backup, a temporary file of either) asks first.
namespace orvane {

enum class OwnedRole {
    Store,      // the store file itself
    StoreFile,  // a temporary or mark file the store keeps beside it, or its lock file
    Settings    // the settings file that keeps the verifier
};

// A write refused because target is (or leads to, or is another name of) a file the store owns.
// path() is the name the write was given; the message names its file.
class OwnedFileRefused : public FileError {
public:
    OwnedFileRefused(const std::string& path, OwnedRole role);
    OwnedRole role() const { return role_; }

private:
    OwnedRole role_;
};

// The last part of path's name ("data.dat" for "/a/b/data.dat").
std::string BaseName(const std::string& path);

// Registers path (a name the store may use, existing or not) as owned in role, for the life of
// the process or until ForgetOwnedFiles. Links are followed when a check is made, not here.
void RegisterOwnedFile(const std::string& path, OwnedRole role);
// Forgets every registration (a test that moves its store elsewhere).
void ForgetOwnedFiles();

// The role of the owned file target would write over: the same file (device and inode, through
// links and hard links), or the same name in the same folder (every link followed) for an owned
// file that does not exist now. Nothing when target is no owned file.
std::optional<OwnedRole> OwnedRoleOf(const std::string& target);
// Throws OwnedFileRefused when target is an owned file.
void RefuseOwned(const std::string& target);

}  // namespace orvane
