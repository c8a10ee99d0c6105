// SPDX-License-Identifier: GPL-3.0-or-later
#include "transfer/ExportFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "crypto/Wipe.h"
#include "system/Files.h"
#include "system/OwnedFiles.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {

namespace {

// Written out a block at a time: few system calls, little clear text held.
constexpr std::size_t kBlock = 64 * 1024;
// Replacements tried before a name that keeps being taken again is given up on.
constexpr int kNameTries = 100;

// Links the unnamed file fd to target through the seam: 0, or the errno.
int Link(const int fd, const std::string& target) {
    if (const int fault = InjectedFault(FileStep::Link, target)) {
        return fault;
    }
    return LinkDescriptor(fd, target);
}

}  // namespace

void CheckExportTarget(const std::string& path, const bool replace) {
    if (path == kStandardOutputName) {
        return;
    }
    RefuseOwned(path);
    const std::optional<FileIdentity> identity = IdentityOf(path);
    if (!identity) {
        // A dangling link leads to nothing to write into; it stands as a file would.
        if (IdentityOf(path, false) && !replace) {
            throw ExportTargetRefused(ExportTargetRefused::Reason::Exists, path);
        }
        return;
    }
    if (!identity->IsRegular()) {
        throw ExportTargetRefused(ExportTargetRefused::Reason::NotRegularFile, path);
    }
    if (!replace) {
        throw ExportTargetRefused(ExportTargetRefused::Reason::Exists, path);
    }
}

ExportFile::ExportFile(const std::string& path, const bool replace)
    : path_(path), folder_(FolderOf(path)), replace_(replace) {
    buffer_.reserve(2 * kBlock);
    if (path == kStandardOutputName) {
        toStandardOutput_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    int error = InjectedFault(FileStep::Create, folder_);
    if (error == 0) {
        if (std::optional<Descriptor> unnamed = CreateUnnamedFile(folder_, error)) {
            file_ = std::move(*unnamed);
            fd_ = file_.get();
            return;
        }
    }
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        ThrowFileError(error, path);
    }
    // No file without a name here: a hidden one, erased by the signals that end a run.
    std::string pattern = folder_ + '/' + kUniqueNamePrefix + "XXXXXX";
    const EndingSignalsHeld held;
    file_ = CreateUniqueFile(pattern);  // 0600 whatever the umask
    fd_ = file_.get();
    named_ = pattern;
    eraseOnSignal_.emplace(named_);
}

ExportFile::~ExportFile() {
    WipeText(buffer_);
    file_.Close();
    if (!finished_ && !named_.empty()) {
        EraseQuietly(named_);
    }
}

void ExportFile::Write(const std::string& bytes) {
    if (filter_) {
        std::string shown = filter_(bytes);
        buffer_ += shown;
        WipeText(shown);
    } else {
        buffer_ += bytes;
    }
    if (buffer_.size() >= kBlock) {
        Flush();
    }
}

void ExportFile::Flush() {
    FailIfInjected(FileStep::Write, path_);
    WriteAllBytes(fd_, buffer_.data(), buffer_.size(), path_);
    WipeBytes(buffer_.data(), buffer_.size());
    buffer_.clear();
}

// The unnamed file at path_: linked where the name is free; with replace, the name's file is
// removed and the new one linked in its place, again while another run keeps taking it.
void ExportFile::LinkUnnamed() {
    const ExportTargetRefused exists(ExportTargetRefused::Reason::Exists, path_);
    for (int tries = 0;; ++tries) {
        const int error = Link(fd_, path_);
        if (error == 0) {
            return;
        }
        if (error != EEXIST) {
            ThrowFileError(error, path_);
        }
        if (!replace_ || tries == kNameTries) {
            throw exists;
        }
        // What holds the name now is checked again just before it goes.
        CheckExportTarget(path_, replace_);
        EraseIfPresent(path_);
    }
}

// The hidden file under path_: renamed over it with replace, else linked where the name is
// free and its hidden name erased.
void ExportFile::NameFromHidden() {
    if (replace_) {
        RenameFile(named_, path_);
        return;
    }
    FailIfInjected(FileStep::Link, path_);
    if (const int error = LinkName(named_, path_)) {
        if (error == EEXIST) {
            throw ExportTargetRefused(ExportTargetRefused::Reason::Exists, path_);
        }
        ThrowFileError(error, path_);
    }
    EraseFile(named_);
}

void ExportFile::Finish() {
    Flush();
    if (toStandardOutput_) {
        finished_ = true;
        return;
    }
    FailIfInjected(FileStep::Sync, path_);
    SyncContent(fd_, path_);
    // What holds the name may have changed since the check before the sign-in.
    CheckExportTarget(path_, replace_);
    if (named_.empty()) {
        LinkUnnamed();
    } else {
        NameFromHidden();
    }
    finished_ = true;
    eraseOnSignal_.reset();
    fd_ = -1;
    if (const int error = file_.Close()) {
        ThrowFileError(error, path_);
    }
    SyncFolder(folder_);
}

}  // namespace orvane::transfer
