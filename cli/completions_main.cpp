// SPDX-License-Identifier: GPL-3.0-or-later
// orvane-completions SHELL FILE: writes the completion script of orvane-cli for bash, zsh or
// fish, made from the command table, to FILE. Run by the build; not installed.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstring>

#include "cli/Completions.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: orvane-completions bash|zsh|fish FILE\n", stderr);
        return 2;
    }
    QString script;
    if (std::strcmp(argv[1], "bash") == 0) {
        script = orvane::cli::BashCompletion();
    } else if (std::strcmp(argv[1], "zsh") == 0) {
        script = orvane::cli::ZshCompletion();
    } else if (std::strcmp(argv[1], "fish") == 0) {
        script = orvane::cli::FishCompletion();
    } else {
        std::fprintf(stderr, "orvane-completions: no shell \"%s\" (bash, zsh or fish)\n", argv[1]);
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[2]));
    const QByteArray bytes = script.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        std::fprintf(stderr, "orvane-completions: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
