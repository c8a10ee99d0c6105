#include "store/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

namespace orvane {

TemporaryFile::TemporaryFile(std::string path) : path_(std::move(path)) {}

// Reached with a path only on a failing path: the failure on its way out is the one the user
// is told about, and a temporary that cannot be removed either holds nothing the store lacks.
TemporaryFile::~TemporaryFile() {
    if (!path_.empty()) {
        ::unlink(path_.c_str());
    }
}

FileReplacement::FileReplacement(const std::string& target, std::string keptTempPath)
    : target_(ResolveLinks(target)),
      keptTempPath_(target_ == target ? std::move(keptTempPath) : std::string()) {
    struct stat info {};
    if (::stat(target_.c_str(), &info) != 0) {
        return;  // a new file; a folder that cannot be reached fails the temporary's creation
    }
    writtenInPlace_ = !S_ISREG(info.st_mode);
}

void FileReplacement::Create(RecordFile& file) {
    if (temp_) {
        throw std::logic_error("FileReplacement created twice");
    }
    if (writtenInPlace_) {
        file.Create(target_);
        return;
    }
    if (keptTempPath_.empty()) {
        file.CreateUnique(FolderOf(target_));
    } else {
        // A file of the kept name is a leftover of an earlier run, or a link planted there:
        // either goes, and the new file is made where it stood.
        EraseIfPresent(keptTempPath_);
        file.CreateExclusive(keptTempPath_);
    }
    temp_.emplace(file.path());
}

void FileReplacement::Commit() {
    if (writtenInPlace_) {
        return;
    }
    if (!temp_) {
        throw std::logic_error("FileReplacement committed before it was created");
    }
    RenameFile(temp_->path(), target_);
    temp_->Release();
    try {
        SyncFolder(FolderOf(target_));
    } catch (const FileError& error) {
        throw StoreReplacedError(error.code(), error.what());
    }
}

}  // namespace orvane
