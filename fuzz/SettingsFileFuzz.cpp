// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the settings file $XDG_CONFIG_HOME/tovik/pro.conf, through the sign-in decision
// of the program with its real settings store (QSettings). Only a refusal of the sign-in may
// escape, and the decision must be the one the file calls for, as Qt reads it:
//  - no file: the typed password is registered (the file then holds its verifier);
//  - a file Qt cannot parse, or a value "Butt" that is not a text: "could not read";
//  - no value "Butt", or a text other than the verifier or the key text: "wrong password",
//    and the file is left as it was;
//  - the verifier: accepted, the file left as it was;
//  - the key text itself: accepted, and the file then holds the verifier.
// An input whose first byte is zero stands for "no settings at all" (the folder is removed).
#include <fcntl.h>
#include <sys/stat.h>

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzFiles.h"
#include "FuzzKeys.h"
#include "crypto/Error.h"
#include "store/KeyDerivation.h"
#include "store/SettingsStore.h"
#include "store/SignIn.h"
#include "tests/support/Files.h"
#include "tests/support/Settings.h"

namespace {

using namespace orvane;

using fuzz::Check;

// The settings folder, $XDG_CONFIG_HOME, made at the first call and removed at exit.
const std::string& SettingsHome() {
    static const test::ConfigHome home(fuzz::ScratchParent());
    return home.path();
}

std::string File() {
    return test::SettingsFilePath(SettingsHome());
}

std::string Folder() {
    return std::filesystem::path(File()).parent_path().string();
}

std::string ReadWholeFile(const std::string& path) {
    return test::TryReadBytes(path).value_or("<absent>");
}

// Writes path with a modification time of its own: Qt keeps a parsed settings file in a cache
// that it reloads only when the size or the time changed, and one run after another often
// writes files of one size within one millisecond.
void WriteFileStamped(const std::string& path, const std::string& bytes) {
    static long stamp = 1'000'000'000;
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ++stamp;
    test::WriteBytes(path, bytes);
    Check(::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0, "cannot set the time of a file");
}

// How Qt reads the file, learnt from a copy under another name: Qt reports a parse error only to
// the reader that parsed the file, and that must be the program.
struct Reading {
    QSettings::Status status = QSettings::NoError;
    bool contains = false;
    QVariant value;
};

Reading ReadCopy(const std::string& bytes) {
    const std::string copy = SettingsHome() + "/copy.conf";
    WriteFileStamped(copy, bytes);
    const QSettings settings(QString::fromStdString(copy), QSettings::IniFormat);
    Reading reading;
    const QString name = QString::fromLatin1(kVerifierValueName);
    reading.contains = settings.contains(name);
    reading.value = settings.value(name);
    // Qt parses the lines of a section only when one of its keys is asked for: the status
    // counts once the value was looked up.
    reading.status = settings.status();
    return reading;
}

QVariant ValueNow() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.value(QString::fromLatin1(kVerifierValueName));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    // Qt reads the folder once per process, at the first settings it opens.
    SettingsHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string keyText = MakeKeyText(fuzz::kFuzzPassword);
    static const std::string verifier = MakeVerifier(keyText);

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const bool absent = size > 0 && data[0] == 0;
    if (absent) {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    } else {
        std::filesystem::create_directories(Folder());
        WriteFileStamped(File(), bytes);
    }

    // What the file holds, as Qt reads it, before the sign-in.
    const std::string before = ReadWholeFile(File());
    const Reading reading = absent ? Reading{} : ReadCopy(bytes);
    const QSettings::Status status = reading.status;
    const bool contains = reading.contains;
    const bool isText = reading.value.typeId() == QMetaType::QString;
    const QString text = isText ? reading.value.toString() : QString();

    std::string refusal;
    try {
        const std::unique_ptr<SettingsStore> settings = MakeQtSettingsStore();
        CheckSignIn(keyText, *settings);
    } catch (const SignInRefused& refused) {
        refusal = refused.what();
    }
    // Anything else thrown escapes and ends the run as a finding.

    const std::string after = ReadWholeFile(File());
    if (absent) {
        Check(refusal.empty(), "the first sign-in was refused");
        Check(ValueNow().toString() == QString::fromLatin1(verifier),
              "the first sign-in did not register the verifier");
    } else if (status != QSettings::NoError || (contains && !isText)) {
        Check(refusal == kSettingsReadFailedMessage, "an unreadable value was not reported");
        Check(after == before, "an unreadable settings file was changed");
    } else if (contains && text == QString::fromLatin1(verifier)) {
        Check(refusal.empty(), "the verifier was refused");
        Check(after == before, "an accepted verifier was rewritten");
    } else if (contains && text == QString::fromLatin1(keyText)) {
        // Rewriting a damaged file can leave QSettings reporting an error although the value was
        // written (Qt parses the old file again while it merges): then the sign-in must end with
        // the settings message, and the value is the key text or the verifier, nothing else.
        const QString now = ValueNow().toString();
        if (refusal.empty()) {
            Check(now == QString::fromLatin1(verifier),
                  "the stored key text was not replaced by the verifier");
        } else {
            Check(refusal == kSettingsReadFailedMessage, "the stored key text was refused");
            Check(now == QString::fromLatin1(verifier) || now == QString::fromLatin1(keyText),
                  "a failed upgrade of the key text left another value");
        }
    } else {
        Check(refusal == kWrongPasswordMessage,
              "another value than the password's was not refused as a wrong password");
        Check(after == before, "a refused sign-in changed the settings file");
    }
    return 0;
}
