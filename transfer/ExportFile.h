// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "system/Descriptor.h"
#include "system/SignalErase.h"

// The file an export writes: every password in clear text, so no name shows it before it is
// whole, and an interrupted export leaves nothing behind.
namespace orvane::transfer {

// The name the export of path writes to standard output.
inline constexpr const char* kStandardOutputName = "-";

// Throws OwnedFileRefused when path is (or leads to, or is another name of) a file the store
// owns, whatever replace says; ExportTargetRefused unless path can take an export otherwise:
// NotRegularFile when what holds the name (through links) is no regular file (a pipe, a device,
// a folder), whatever replace says; Exists when a file holds it and replace is false. Standard
// output always can.
void CheckExportTarget(const std::string& path, bool replace);

// An export on its way to path (or standard output). The file is made in path's folder with
// mode 0600 and no name (O_TMPFILE) and linked to path by Finish: at no moment does any other
// name hold it, so a run killed at any step, SIGKILL included, leaves no clear text. Replacing
// an existing file removes its name and links the new file there at once (a run killed in
// between leaves neither). Where the file system cannot make a file without a name, it has a
// unique hidden name, erased on failure and by the signals that end a run (system/SignalErase.h;
// SIGKILL leaves it). Finish replaces an existing file only with replace.
class ExportFile {
public:
    ExportFile(const std::string& path, bool replace);
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // What standard output is given in place of bytes (a terminal's escaping), when set.
    using Filter = std::function<std::string(const std::string& bytes)>;
    void FilterWith(Filter filter) { filter_ = std::move(filter); }

    // Appends bytes (UTF-8), passed through the filter when there is one.
    void Write(const std::string& bytes);
    // Writes out what is left and gives the file its name. Throws ExportTargetRefused (Exists)
    // when a file took the name meanwhile and replace is false, FileError for a failed step.
    void Finish();

    bool ToStandardOutput() const { return toStandardOutput_; }

private:
    void Flush();
    void LinkUnnamed();
    void NameFromHidden();

    std::string path_;
    std::string folder_;
    bool replace_;
    Descriptor file_;
    int fd_ = -1;  // file_'s, or standard output's
    bool toStandardOutput_ = false;
    bool finished_ = false;
    std::string named_;  // the hidden name the file has, when it has one
    std::optional<EraseOnSignal> eraseOnSignal_;
    std::string buffer_;
    Filter filter_;
};

}  // namespace orvane::transfer
