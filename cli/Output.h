#pragma once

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

QString Quoted(const QString& text);

// A path typed on the command line as the file system takes it.
std::string LocalPath(const QString& path);

}  // namespace orvane::cli
