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
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QVariant>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzKeys.h"
#include "crypto/Error.h"
#include "store/KeyText.h"
#include "store/SettingsStore.h"
#include "store/SignIn.h"

namespace {

using namespace orvane;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "settings file: %s\n", what);
        std::abort();
    }
}

std::string& ConfigHome() {
    static std::string folder;
    return folder;
}

std::string Folder() {
    return ConfigHome() + "/tovik";
}

std::string File() {
    return Folder() + "/pro.conf";
}

void RemoveConfigHome() {
    std::error_code ignored;
    std::filesystem::remove_all(ConfigHome(), ignored);
}

std::string ReadWholeFile(const std::string& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return "<absent>";
    }
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Writes the file with a modification time of its own: Qt keeps a parsed settings file in a
// cache that it reloads only when the size or the time changed, and one run after another
// often writes files of one size within one millisecond.
void WriteSettingsFile(const std::string& bytes) {
    static long stamp = 1'000'000'000;
    std::filesystem::create_directories(Folder());
    const int fd = ::open(File().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Check(fd >= 0, "cannot write the settings file");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        Check(n > 0, "cannot write the settings file");
        done += static_cast<std::size_t>(n);
    }
    const timespec times[2] = {{stamp, 0}, {stamp, 0}};
    ++stamp;
    Check(::futimens(fd, times) == 0, "cannot set the time of the settings file");
    ::close(fd);
}

QSettings::Status StatusNow() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.status();
}

QVariant ValueNow() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.value(QString::fromLatin1(kVerifierValueName));
}

bool ContainsNow() {
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, "tovik", "pro");
    return settings.contains(QString::fromLatin1(kVerifierValueName));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    std::string pattern = std::filesystem::is_directory("/dev/shm")
                              ? "/dev/shm"
                              : std::filesystem::temp_directory_path().string();
    pattern += "/orvane-fuzz-settings-XXXXXX";
    Check(::mkdtemp(pattern.data()) != nullptr, "cannot make the settings folder");
    ConfigHome() = pattern;
    std::atexit(RemoveConfigHome);
    // Qt reads the folder once per process, at the first settings it opens.
    ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string keyText = MakeKeyText(fuzz::kFuzzPassword);
    static const std::string verifier = MakeVerifier(keyText);

    const bool absent = size > 0 && data[0] == 0;
    if (absent) {
        std::error_code ignored;
        std::filesystem::remove_all(Folder(), ignored);
    } else {
        WriteSettingsFile(std::string(reinterpret_cast<const char*>(data), size));
    }

    // What the file holds, as Qt reads it, before the sign-in.
    const std::string before = ReadWholeFile(File());
    const QSettings::Status status = absent ? QSettings::NoError : StatusNow();
    const bool contains = !absent && status == QSettings::NoError && ContainsNow();
    const QVariant value = contains ? ValueNow() : QVariant();
    const bool isText = value.typeId() == QMetaType::QString;
    const QString text = isText ? value.toString() : QString();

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
        Check(refusal.empty(), "the stored key text was refused");
        Check(ValueNow().toString() == QString::fromLatin1(verifier),
              "the stored key text was not replaced by the verifier");
    } else {
        Check(refusal == kWrongPasswordMessage, "another value than the password's was accepted");
        Check(after == before, "a refused sign-in changed the settings file");
    }
    return 0;
}
