#include "transfer/ExportFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <utility>

#include "crypto/Wipe.h"
#include "store/RecordFile.h"
#include "transfer/TransferErrors.h"

namespace orvane::transfer {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Written out a block at a time: few system calls, little clear text held.
constexpr std::size_t kBlock = 64 * 1024;

// What the handler erases; a fixed buffer, so that the handler reads no allocated memory.
char erasedOnSignal[PATH_MAX];
volatile sig_atomic_t eraseArmed = 0;
struct sigaction previousActions[3];

// Async-signal-safe: unlink, signal and raise only.
extern "C" void EraseAndEnd(const int signal) {
    if (eraseArmed != 0) {
        ::unlink(erasedOnSignal);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Holds back the ending signals while a file's name comes and is registered.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (const int signal : kEndingSignals) {
            sigaddset(&held, signal);
        }
        ::sigprocmask(SIG_BLOCK, &held, &previous_);
    }
    ~SignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t previous_{};
};

// A name in folder that nobody uses now: kUniqueNamePrefix and six random letters.
std::string UniqueName(const std::string& folder) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::string name = folder + '/' + kUniqueNamePrefix;
    for (int i = 0; i < 6; ++i) {
        name += kLetters[random() % (sizeof(kLetters) - 1)];
    }
    return name;
}

void WriteOut(const int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            ThrowFileError(written < 0 ? errno : ENOSPC, path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

}  // namespace

EraseOnSignal::EraseOnSignal(const std::string& path) {
    if (path.size() >= sizeof(erasedOnSignal)) {
        ThrowFileError(ENAMETOOLONG, path);
    }
    std::memcpy(erasedOnSignal, path.c_str(), path.size() + 1);
    eraseArmed = 1;
    struct sigaction action {};
    action.sa_handler = &EraseAndEnd;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < 3; ++i) {
        sigaddset(&action.sa_mask, kEndingSignals[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
        ::sigaction(kEndingSignals[i], &action, &previousActions[i]);
    }
}

EraseOnSignal::~EraseOnSignal() {
    for (std::size_t i = 0; i < 3; ++i) {
        ::sigaction(kEndingSignals[i], &previousActions[i], nullptr);
    }
    eraseArmed = 0;
}

void CheckExportTarget(const std::string& path, const bool replace) {
    if (path == kStandardOutputName) {
        return;
    }
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        // A dangling link leads to nothing to write into; it stands as a file would.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && !replace) {
            throw ExportTargetRefused(ExportTargetRefused::Reason::Exists, path);
        }
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        throw ExportTargetRefused(ExportTargetRefused::Reason::NotRegularFile, path);
    }
    if (!replace) {
        throw ExportTargetRefused(ExportTargetRefused::Reason::Exists, path);
    }
}

ExportFile::ExportFile(const std::string& path, const bool replace)
    : path_(path), folder_(FolderOf(path)), replace_(replace) {
    buffer_.reserve(2 * kBlock);
    if (path == kStandardOutputName) {
        toStandardOutput_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    const int fault = InjectedFault(FileStep::Create, folder_);
    fd_ = fault != 0 ? -1 : ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    const int error = fault != 0 ? fault : errno;
    if (fd_ >= 0) {
        return;
    }
    if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) {
        ThrowFileError(error, path);
    }
    // No file without a name here: a hidden one, erased by the signals that end a run.
    std::string pattern = folder_ + '/' + kUniqueNamePrefix + "XXXXXX";
    const SignalsHeld held;
    fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        ThrowFileError(errno, path);
    }
    // mkostemp makes it 0600 whatever the umask.
    named_ = pattern;
    eraseOnSignal_.emplace(named_);
}

ExportFile::~ExportFile() {
    WipeText(buffer_);
    if (fd_ >= 0 && !toStandardOutput_) {
        ::close(fd_);
    }
    if (!finished_ && !named_.empty()) {
        ::unlink(named_.c_str());
    }
}

void ExportFile::Write(const std::string& bytes) {
    if (filter_) {
        std::string shown = filter_(bytes);
        buffer_ += shown;
        WipeText(shown);
    } else {
        buffer_ += bytes;
    }
    if (buffer_.size() >= kBlock) {
        Flush();
    }
}

void ExportFile::Flush() {
    if (const int fault = InjectedFault(FileStep::Write, path_)) {
        ThrowFileError(fault, path_);
    }
    WriteOut(fd_, buffer_.data(), buffer_.size(), path_);
    WipeBytes(buffer_.data(), buffer_.size());
    buffer_.clear();
}

// Links the unnamed file to target: 0, or the errno (EEXIST when a file holds that name).
int ExportFile::LinkInto(const std::string& target) const {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    // Without /proc, AT_EMPTY_PATH does the same (for a privileged process).
    if (errno != ENOENT || FileExists("/proc/self/fd")) {
        return errno;
    }
    return ::linkat(fd_, "", AT_FDCWD, target.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// The unnamed file under a hidden name of its own, erased should a signal end the run before
// the rename.
void ExportFile::NameHidden() {
    for (int tries = 0;; ++tries) {
        const std::string name = UniqueName(folder_);
        const SignalsHeld held;
        const int error = LinkInto(name);
        if (error == 0) {
            named_ = name;
            eraseOnSignal_.emplace(named_);
            return;
        }
        if (error != EEXIST || tries == 100) {
            ThrowFileError(error, name);
        }
    }
}

void ExportFile::Finish() {
    Flush();
    if (toStandardOutput_) {
        finished_ = true;
        return;
    }
    if (const int fault = InjectedFault(FileStep::Sync, path_)) {
        ThrowFileError(fault, path_);
    }
    if (::fsync(fd_) != 0) {
        ThrowFileError(errno, path_);
    }
    // What holds the name may have changed since the check before the sign-in.
    CheckExportTarget(path_, replace_);
    const ExportTargetRefused exists(ExportTargetRefused::Reason::Exists, path_);
    if (named_.empty() && !replace_) {
        const int error = LinkInto(path_);
        if (error == EEXIST) {
            throw exists;
        }
        if (error != 0) {
            ThrowFileError(error, path_);
        }
    } else {
        if (named_.empty()) {
            NameHidden();
        }
        if (replace_) {
            RenameFile(named_, path_);
        } else {
            if (::link(named_.c_str(), path_.c_str()) != 0) {
                if (errno == EEXIST) {
                    throw exists;
                }
                ThrowFileError(errno, path_);
            }
            EraseFile(named_);
        }
    }
    finished_ = true;
    eraseOnSignal_.reset();
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowFileError(errno, path_);
    }
    SyncFolder(folder_);
}

}  // namespace orvane::transfer
