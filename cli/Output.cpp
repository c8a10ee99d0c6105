#include "cli/Output.h"

#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <cstdio>

#include "cli/Terminal.h"
#include "front/Charset.h"
#include "front/QtTextWipe.h"

namespace orvane::cli {

void Out(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
}

namespace {

void PrintWhole(QByteArray json) {
    std::fwrite(json.constData(), 1, static_cast<std::size_t>(json.size()), stdout);
    std::fflush(stdout);
    WipeIfAlone(json);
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
