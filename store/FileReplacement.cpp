// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FileReplacement.h"

#include "store/FolderLock.h"

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace orvane {

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)) {}

// Reached with a path only on a failing path: the failure on its way out is the one the user
// is told about, and a temporary that cannot be removed either holds nothing the store lacks.
TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        EraseQuietly(path_);
        ForgetMadeFile(path_);
    }
}

FileReplacement::FileReplacement(const std::string& target, std::string keptTempPath,
                                 const InPlace inPlace)
    : target_(ResolveLinks(target)),
      keptTempPath_(target_ == target ? std::move(keptTempPath) : std::string()) {
    const std::optional<FileIdentity> identity = IdentityOf(target_);
    // A new file; a folder that cannot be reached fails the temporary's creation.
    writtenInPlace_ = identity && !identity->IsRegular();
    if (identity && identity->IsRegular() && inPlace == InPlace::WhenFolderIsClosed &&
        !MayWriteFolder(FolderOf(target_)) && MayWriteFile(target_)) {
        writtenInPlace_ = true;
    }
}

void FileReplacement::Create(RecordFile& file) {
    if (temp_) {
        throw std::logic_error("FileReplacement created twice");
    }
    if (writtenInPlace_) {
        file.Create(target_);
        return;
    }
    // Whatever holds the kept name now is no file of this run's (an earlier run's leftovers
    // went as the lock was taken): the user's own, or a link planted there. It stays as it is,
    // and the new file gets a name nobody uses.
    if (keptTempPath_.empty() || IdentityOf(keptTempPath_, false)) {
        file.CreateUnique(FolderOf(target_));
    } else {
        file.CreateExclusive(keptTempPath_);
    }
    temp_.emplace(file.path());
    RecordMadeFile(file.path());
}

void FileReplacement::Commit() {
    if (writtenInPlace_) {
        return;
    }
    if (!temp_) {
        throw std::logic_error("FileReplacement committed before it was created");
    }
    RenameFile(temp_->path(), target_);
    ForgetMadeFile(temp_->path());
    temp_->Release();
    try {
        SyncFolder(FolderOf(target_));
    } catch (const FileError& error) {
        throw StoreReplacedError(error.code(), error.what(), error.path());
    }
}

}  // namespace orvane
