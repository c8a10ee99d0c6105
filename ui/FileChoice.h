// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

class QFileDialog;

namespace orvane {

// The dynamic property that keeps the file a dialog proposes at its next showing.
inline constexpr const char* kProposedFileProperty = "proposedFile";

// Shows dialog through the modal seam; the chosen file's full path (in the file system's
// encoding), or nothing on Cancel. The dialog proposes the file last chosen in it at its next
// showing.
std::optional<std::string> ChooseFile(QFileDialog& dialog);

}  // namespace orvane
