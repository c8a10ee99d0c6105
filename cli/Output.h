// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <string>

// How the commands print stored texts and name files.
namespace orvane::cli {

// Writes text and a line break, UTF-8, to standard output.
void Out(const QString& text);

// Prints JSON whole to standard output, then wipes its copy of what it holds.
void PrintJson(const QJsonArray& array);
void PrintJson(const QJsonObject& object);

// The string stored bytes stand for.
QString Shown(const std::string& bytes);
// Stored text as printed on standard output or error: a terminal gets its control characters
// escaped, a pipe or a file the text itself.
QString ShownOut(const std::string& bytes);
QString ShownErr(const std::string& bytes);

// Writes bytes to standard output at once (what stdout holds goes first) and wipes them: a
// password printed leaves no copy in the program's buffers.
void WriteSecret(QByteArray& bytes);
// A line holding a secret, written so and wiped with its UTF-8 copy.
void OutSecret(QString& line);

QString Quoted(const QString& text);

// A path typed on the command line as the file system takes it.
std::string LocalPath(const QString& path);

}  // namespace orvane::cli
