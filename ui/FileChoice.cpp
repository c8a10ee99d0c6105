// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/FileChoice.h"

#include <QFile>
#include <QFileDialog>
#include <QVariant>

#include "ui/ModalHost.h"

namespace orvane {

std::optional<std::string> ChooseFile(QFileDialog& dialog) {
    const QString proposed = dialog.property(kProposedFileProperty).toString();
    // An unset property reads as an empty string, and the dialog then keeps whatever selection it
    // already has.
    if (!proposed.isEmpty()) {
        dialog.selectFile(proposed);
    }
    if (CurrentModalHost().Exec(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList files = dialog.selectedFiles();
    // Accepting without a file name looks the same to the caller as Cancel.
    if (files.isEmpty() || files.front().isEmpty()) {
        return std::nullopt;
    }
    // Stored only after a file was accepted, so a Cancel leaves the earlier proposal in place.
    dialog.setProperty(kProposedFileProperty, files.front());
    const QByteArray path = QFile::encodeName(files.front());
    return std::string(path.constData(), static_cast<std::size_t>(path.size()));
}

}  // namespace orvane
