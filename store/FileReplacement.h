// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

#include "store/RecordFile.h"

namespace orvane {

// Whether a replacement may write an existing file where it is, when the file may be written
// but its folder may not (no temporary can be made beside it): what Qt's QSaveFile does in that
// case. Never for the store: its rewrites must be whole at every moment.
enum class InPlace { Never, WhenFolderIsClosed };

// A file that is removed when this goes, unless Release() says it is no longer there to remove
// (it was renamed into place): a temporary file never outlives a command that failed with it.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

// The new content of a file, written beside it and renamed over it once complete: at every
// moment the file is its old content or its new one, whole, and a failure leaves the old one.
// A symbolic link is kept and the file it points to is replaced, as Qt's QSaveFile does. A file
// that cannot be replaced (a device, a pipe) is written where it is.
class FileReplacement {
public:
    // The replacement of target. keptTempPath, when given, names the temporary file beside a
    // target that is no link (a name the program keeps); otherwise, and whenever target is a
    // link, the temporary gets a name nobody else uses in the folder of the file target points
    // to, so that the rename stays within one folder.
    explicit FileReplacement(const std::string& target, std::string keptTempPath = {},
                             InPlace inPlace = InPlace::Never);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Opens file for the new content, at position 0: the temporary, created exclusively with
    // mode 0600 and never through a link (whatever holds the kept name is removed first), or
    // the target itself when it cannot be replaced.
    void Create(RecordFile& file);
    // Puts the temporary, complete and closed by its writer, in the target's place and syncs
    // the folder. A failure of that sync throws StoreReplacedError: the target is the new file,
    // only its durability is in doubt.
    void Commit();

private:
    std::string target_;        // every link followed
    std::string keptTempPath_;  // empty: a name nobody else uses
    bool writtenInPlace_ = false;
    std::optional<TemporaryFile> temp_;
};

}  // namespace orvane
