// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <cstdio>

#include "cli/Terminal.h"
#include "crypto/Wipe.h"
#include "front/Charset.h"

namespace orvane::cli {

void Out(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    // The length is passed along, so a NUL inside the text does not cut the line short.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

void WriteSecret(QByteArray& bytes) {
    std::fflush(stdout);
    static_cast<void>(WriteAll(STDOUT_FILENO, bytes));
    WipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void OutSecret(QString& line) {
    // The line end apart: adding it would leave a copy of the line behind.
    QByteArray bytes = line.toUtf8();
    WriteSecret(bytes);
    static_cast<void>(WriteAll(STDOUT_FILENO, "\n"));
    WipeBytes(line.data(), static_cast<std::size_t>(line.size()) * sizeof(QChar));
}

namespace {

// JSON goes out whole, and its copy of what it holds is wiped after.
void PrintWhole(QByteArray json) {
    WriteSecret(json);
}

}  // namespace

void PrintJson(const QJsonArray& array) {
    PrintWhole(QJsonDocument(array).toJson());
}

void PrintJson(const QJsonObject& object) {
    PrintWhole(QJsonDocument(object).toJson());
}

QString Shown(const std::string& bytes) {
    return FromWindows1252(bytes);
}

QString ShownOut(const std::string& bytes) {
    return ForOutput(STDOUT_FILENO, Shown(bytes));
}
QString ShownErr(const std::string& bytes) {
    return ForOutput(STDERR_FILENO, Shown(bytes));
}

QString Quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

std::string LocalPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace orvane::cli
