// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace orvane {

// Registers the windows' pictures (About box, program icon) under ":/orvane/". The ui library
// is static, so its resources load only when something asks for them; safe to call often.
void LoadShellResources();

// A PNG file read as PNG, and its size from its header alone. A reader left to find the format
// out first asks every image plugin (GIF, ICO, JPEG), loading each of them into the process.
QImage ReadPng(const QString& path);
QSize PngSize(const QString& path);

}  // namespace orvane
