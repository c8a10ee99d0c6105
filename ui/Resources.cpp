// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/Resources.h"

#include <QImageReader>
#include <QtGlobal>

// Q_INIT_RESOURCE names a function in the global namespace.
static void InitShellResource() {
    Q_INIT_RESOURCE(shell);
}

namespace orvane {

void LoadShellResources() {
    // The initializer runs on the first call only; later calls find it done.
    static const bool loaded = [] {
        InitShellResource();
        return true;
    }();
    (void)loaded;
}

QImage ReadPng(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A file that is missing or not a PNG gives a null image; nothing is thrown.
    return reader.read();
}

QSize PngSize(const QString& path) {
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    // A file whose header cannot be read gives an invalid size (-1 by -1).
    return reader.size();
}

}  // namespace orvane
