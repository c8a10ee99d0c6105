// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QSysInfo>
#include <QVariant>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <string>

#include "crypto/Wipe.h"
#include "store/RecordFile.h"
#include "store/StoreHome.h"
#include "system/Descriptor.h"

namespace orvane {

namespace {

// The verifier allows guessing the master password offline: its file is the user's alone. The
// folders made here are 0700; the file is made 0600 before Qt first writes it (Qt's writes keep
// the mode of the file they replace), and an older, wider one is narrowed at the next write.
void KeepPrivate(const std::string& file) {
    const std::string folder = file.substr(0, file.find_last_of('/'));
    MakePrivateFolders(folder);
    Descriptor fd(OpenDescriptor(file, O_WRONLY | O_CREAT | O_EXCL, 0600));
    // Exactly, whatever the umask took away.
    SetMode(file, 0600);
}

// The file QSettings(NativeFormat, UserScope, "tovik", "pro") reads on this platform, named
// without making one: Qt reads the file as soon as it is made.
std::string SettingsFileName() {
    return SettingsFilePath();
}

}  // namespace

std::string SettingsFilePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + QStringLiteral("/tovik/pro.conf")).toStdString();
}

namespace {

// Qt would read a pipe until a writer comes, and a device for ever: only a regular file (or
// none yet) is the settings store.
void RefuseOddSettingsFile(const std::string& file) {
    const std::optional<FileIdentity> identity = IdentityOf(file);
    if (identity && !identity->IsRegular()) {
        throw SettingsError(file + " is not a regular file");
    }
}

// QSettings keeps QString values; the texts kept here (verifiers, key texts) are ASCII, so
// Latin-1 turns them into the same bytes and back, one character per byte.
QString ToQString(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The value read may be a key text (a stored key text is accepted once): the converted copy is
// wiped before it is released.
std::string ToBytes(const QString& text) {
    QByteArray bytes = text.toLatin1();
    std::string result(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    WipeBytes(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return result;
}

class QtSettingsStore final : public SettingsStore {
public:
    // On Linux the key is the file. The settings opened to learn its name are the ones the
    // later steps use: Qt parses a file once per change and reports a parse error only to the
    // QSettings that parsed it, so settings opened a second time would take a damaged file for
    // a sound one.
    bool KeyExists() override { return QFileInfo::exists(Current().fileName()); }

    // QSettings creates its file when it first writes, so "may create" needs nothing more here;
    // a key that cannot be created shows as a failed write.
    void OpenKey(bool /*mayCreate*/) override {
        Current();
        Check("The settings could not be opened");
    }

    bool ValueExists(const std::string& name) override {
        const bool exists = Current().contains(ToQString(name));
        Check("The settings could not be read");
        return exists;
    }

    std::string ReadText(const std::string& name) override {
        const QVariant value = Current().value(ToQString(name));
        Check("The settings could not be read");
        if (value.typeId() != QMetaType::QString) {
            throw SettingsError("The settings value is not a text");
        }
        return ToBytes(value.toString());
    }

    void WriteText(const std::string& name, const std::string& text) override {
        QSettings& settings = Current();
        KeepPrivate(QFile::encodeName(settings.fileName()).toStdString());
        settings.setValue(ToQString(name), ToQString(text));
        settings.sync();
        Check("The settings could not be written");
        // Whatever made the file (a run that knew no better, Qt under an odd umask), it leaves
        // this write as the user's alone.
        const std::string file = QFile::encodeName(settings.fileName()).toStdString();
        const std::optional<FileIdentity> identity = IdentityOf(file);
        if (!identity || ((identity->mode & (S_IRWXG | S_IRWXO)) != 0 && !SetMode(file, 0600))) {
            throw SettingsError("The settings could not be made private");
        }
    }

private:
    QSettings& Current() {
        if (!settings_) {
            RefuseOddSettingsFile(SettingsFileName());
            settings_ = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                    "tovik", "pro");
        }
        return *settings_;
    }

    void Check(const char* message) const {
        if (settings_->status() != QSettings::NoError) {
            throw SettingsError(message);
        }
    }

    std::unique_ptr<QSettings> settings_;
};

}  // namespace

std::unique_ptr<SettingsStore> MakeQtSettingsStore() {
    return std::make_unique<QtSettingsStore>();
}

namespace {

// True when the lock file names a process that still runs. Asked before Qt's own judgement,
// which takes a living holder whose application name is not its program's file name (the
// windows call themselves "Orvane") for a process id used again.
bool HeldByLivingProcess(const QLockFile& lock) {
    qint64 pid = 0;
    QString host;
    QString application;
    if (!lock.getLockInfo(&pid, &host, &application)) {
        return false;
    }
    if (!host.isEmpty() && host != QSysInfo::machineHostName()) {
        return true;  // another machine's process, on a shared home: none of ours to judge
    }
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

}  // namespace

std::vector<std::string> SettingsLeftovers() {
    const std::string file = SettingsFileName();
    const std::string lockPath = file + ".lock";
    std::vector<std::string> found;
    if (QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(lockPath)))) {
        if (HeldByLivingProcess(
                QLockFile(QFile::decodeName(QByteArray::fromStdString(lockPath))))) {
            return found;
        }
        found.push_back(lockPath);
    }
    return found;
}

void RemoveSettingsLeftovers() {
    const std::string file = SettingsFileName();
    QLockFile lock(QFile::decodeName(QByteArray::fromStdString(file + ".lock")));
    // Only a holder that no longer runs makes the lock stale, never its age. Qt removes such a
    // lock file itself as it takes the lock; a living holder (or no settings folder yet) leaves
    // everything as it is.
    lock.setStaleLockTime(0);
    if (HeldByLivingProcess(lock)) {
        return;
    }
    if (lock.tryLock(0)) {
        lock.unlock();
    }
}

std::uint32_t LockAfterSeconds(SettingsStore& settings) {
    std::string text;
    try {
        if (!settings.KeyExists()) {
            return kDefaultLockAfterSeconds;
        }
        settings.OpenKey(false);
        if (!settings.ValueExists(kLockAfterValueName)) {
            return kDefaultLockAfterSeconds;
        }
        text = settings.ReadText(kLockAfterValueName);
    } catch (const SettingsError&) {
        return kDefaultLockAfterSeconds;
    }
    // Digits only, at most a day's worth of seconds many times over: anything else is a typing
    // slip, and the safe reading of a slip is the default, not "never".
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return kDefaultLockAfterSeconds;
    }
    return static_cast<std::uint32_t>(std::stoul(text));
}

}  // namespace orvane
