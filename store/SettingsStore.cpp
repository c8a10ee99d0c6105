#include "store/SettingsStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

namespace orvane {

namespace {

// The verifier allows guessing the master password offline: its file is the user's alone. The
// folders made here are 0700; the file is made 0600 before Qt first writes it (Qt's writes keep
// the mode of the file they replace), and an older, wider one is narrowed at the next write.
void KeepPrivate(const std::string& file) {
    const std::string folder = file.substr(0, file.find_last_of('/'));
    MakePrivateFolders(folder);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);  // exactly, whatever the umask took away
        ::close(fd);
    } else {
        ::chmod(file.c_str(), 0600);
    }
}

// The file QSettings(NativeFormat, UserScope, "tovik", "pro") reads on this platform, named
// without making one: Qt reads the file as soon as it is made.
std::string SettingsFileName() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QFile::encodeName(folder + QStringLiteral("/tovik/pro.conf")).toStdString();
}

// Qt would read a pipe until a writer comes, and a device for ever: only a regular file (or
// none yet) is the settings store.
void RefuseOddSettingsFile(const std::string& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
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
        struct stat info {};
        if (::stat(file.c_str(), &info) != 0 ||
            ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::chmod(file.c_str(), 0600) != 0)) {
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

// The temporary files QSaveFile makes for the file: its name, "." and six letters or digits.
std::vector<std::string> SettingsTemporaries(const std::string& file) {
    const QFileInfo info(QFile::decodeName(QByteArray::fromStdString(file)));
    const QString prefix = info.fileName() + QLatin1Char('.');
    std::vector<std::string> found;
    const QStringList names =
        info.dir().entryList({prefix + QStringLiteral("??????")},
                             QDir::Files | QDir::System | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QString tail = name.mid(prefix.size());
        if (std::all_of(tail.begin(), tail.end(), [](const QChar c) {
                return c.unicode() < 128 && std::isalnum(static_cast<unsigned char>(c.unicode()));
            })) {
            found.push_back(QFile::encodeName(info.dir().filePath(name)).toStdString());
        }
    }
    return found;
}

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
    const std::vector<std::string> temporaries = SettingsTemporaries(file);
    found.insert(found.end(), temporaries.begin(), temporaries.end());
    std::sort(found.begin(), found.end());
    return found;
}

void RemoveSettingsLeftovers() {
    const std::string file = SettingsFileName();
    QLockFile lock(QFile::decodeName(QByteArray::fromStdString(file + ".lock")));
    // Only a holder that no longer runs makes the lock stale, never its age. Qt removes such a
    // lock file itself as it takes the lock; a living holder (or no settings folder yet) leaves
    // everything as it is.
    lock.setStaleLockTime(0);
    if (HeldByLivingProcess(lock) || !lock.tryLock(0)) {
        return;
    }
    // Qt writes the file's temporaries only while it holds this lock: those found now are a
    // killed run's.
    for (const std::string& path : SettingsTemporaries(file)) {
        EraseIfPresent(path);
    }
}

}  // namespace orvane
