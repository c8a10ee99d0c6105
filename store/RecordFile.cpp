#include "store/RecordFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace orvane {

namespace {

// 96 KiB a read: few system calls for a pass over the store, few enough bytes to stay in the
// second-level cache beside the cipher's tables.
constexpr std::size_t kReadAheadRecords = 128;

FileFaultHook& Hook() {
    static FileFaultHook hook;
    return hook;
}

// The errno a step must fail with, or 0 to let it run.
int Fault(FileStep step, const std::string& path) {
    const FileFaultHook& hook = Hook();
    return hook ? hook(step, path) : 0;
}

bool FolderOfPathExists(const std::string& path) {
    struct stat info {};
    return ::stat(FolderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The links followed before a chain is taken for a loop (the kernel's own limit).
constexpr int kMaxLinkDepth = 40;

// Closes a descriptor of a short-lived helper step (a folder) on every path.
class ScopedDescriptor {
public:
    explicit ScopedDescriptor(int fd) : fd_(fd) {}
    ~ScopedDescriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ScopedDescriptor(const ScopedDescriptor&) = delete;
    ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the result (0 or an errno).
    int Close() {
        const int fd = std::exchange(fd_, -1);
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int fd_;
};

// The words for an errno the user can do little about, after its number (kept for anyone who
// looks it up): the program's own for those met in practice, the C library's (untranslated)
// for the rest, the number alone for one nobody knows.
const char* OtherFileErrorWords(const int errorNumber) {
    switch (errorNumber) {
        case EIO:
            return "The disk or device failed to read or write";
        case EISDIR:
            return "Is a folder";
        case ESPIPE:
            return "Not a seekable file";
        case ELOOP:
            return "Too many symbolic links in the path, or a link where none may be";
        case ETXTBSY:
            return "The file is a program that is running";
        case EBUSY:
            return "The file or device is in use";
        case EEXIST:
            return "A file of that name exists already";
        case EXDEV:
            return "The files are on different file systems";
        case EFBIG:
        case EOVERFLOW:
            return "The file is too large";
        case EDQUOT:
            return "Disk quota exceeded";
        case ENXIO:
        case ENODEV:
            return "No such device, or no program at the other end of the pipe";
        case ENOTEMPTY:
            return "The folder is not empty";
        case EAGAIN:
            return "The file is busy for the moment";
        case ENOLCK:
            return "No locks available";
        case EOPNOTSUPP:
            return "Not supported by the file system";
        case ESTALE:
            return "The file is gone from the network file system";
        default:
            return ::strerrordesc_np(errorNumber);
    }
}

std::string OtherFileErrorMessage(const int errorNumber) {
    std::string message = "I/O error " + std::to_string(errorNumber);
    if (const char* const words = OtherFileErrorWords(errorNumber)) {
        message += ": ";
        message += words;
    }
    return message;
}

}  // namespace

std::string FileErrorMessage(int errorNumber, const std::string& path) {
    switch (errorNumber) {
        case ENOENT:
            return !path.empty() && FolderOfPathExists(path) ? kFileNotFoundMessage
                                                             : kInvalidFilenameMessage;
        case ENOTDIR:
        case ENAMETOOLONG:
        case EINVAL:
            return kInvalidFilenameMessage;
        case EMFILE:
        case ENFILE:
            return kTooManyOpenFilesMessage;
        case EACCES:
        case EPERM:
        case EROFS:
            return kAccessDeniedMessage;
        case ENOSPC:
            return kDiskFullMessage;
        default:
            return OtherFileErrorMessage(errorNumber);
    }
}

void ThrowFileError(int errorNumber, const std::string& path) {
    throw FileError(errorNumber, FileErrorMessage(errorNumber, path));
}

ScopedFileFault::ScopedFileFault(FileFaultHook hook) : previous_(std::move(Hook())) {
    Hook() = std::move(hook);
}

ScopedFileFault::~ScopedFileFault() {
    Hook() = std::move(previous_);
}

int InjectedFault(const FileStep step, const std::string& path) {
    return Fault(step, path);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

void EraseFile(const std::string& path) {
    if (const int fault = Fault(FileStep::Erase, path)) {
        ThrowFileError(fault, path);
    }
    if (::unlink(path.c_str()) != 0) {
        ThrowFileError(errno, path);
    }
}

void CheckMayWrite(const std::string& path) {
    if (FileExists(path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        ThrowFileError(errno, path);
    }
}

void EraseIfPresent(const std::string& path) {
    if (const int fault = Fault(FileStep::Erase, path)) {
        ThrowFileError(fault, path);
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ThrowFileError(errno, path);
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    if (const int fault = Fault(FileStep::Rename, from)) {
        ThrowFileError(fault, from);
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        ThrowFileError(errno, from);
    }
}

void SyncFolder(const std::string& folder) {
    if (const int fault = Fault(FileStep::SyncFolder, folder)) {
        ThrowFileError(fault, folder);
    }
    ScopedDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        ThrowFileError(errno, folder);
    }
    if (::fsync(fd.get()) != 0) {
        ThrowFileError(errno, folder);
    }
    if (const int error = fd.Close()) {
        ThrowFileError(error, folder);
    }
}

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            ThrowFileError(errno, current);
        }
        if (static_cast<std::size_t>(length) == target.size()) {
            ThrowFileError(ENAMETOOLONG, current);
        }
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the folder of the link.
        current =
            !target.empty() && target.front() == '/' ? target : FolderOf(current) + '/' + target;
    }
    return path;
}

// Reached with an open file only when an error is already on its way out: the descriptor is
// released, and a failure to close it adds nothing the user could act on.
RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void RecordFile::Open(const std::string& path, int flags, FileStep step) {
    if (fd_ >= 0) {
        throw std::logic_error("RecordFile opened twice");
    }
    if (const int fault = Fault(step, path)) {
        ThrowFileError(fault, path);
    }
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        ThrowFileError(errno, path);
    }
    Adopt(fd, path, step);
}

void RecordFile::Adopt(const int fd, const std::string& path, const FileStep step) {
    fd_ = fd;
    path_ = path;
    position_ = 0;
    bufferFill_ = 0;
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        ThrowFileError(errno, path);
    }
    regular_ = S_ISREG(info.st_mode);
    knownSize_ = static_cast<std::uint64_t>(info.st_size);
    // A file that already existed keeps its mode when truncated.
    if (step == FileStep::Create) {
        KeepPrivate();
    }
}

void RecordFile::KeepPrivate() {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        ThrowFileError(errno, path_);
    }
    if (S_ISREG(info.st_mode) && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0 &&
        ::fchmod(fd_, S_IRUSR | S_IWUSR) != 0) {
        ThrowFileError(errno, path_);
    }
}

void RecordFile::OpenExisting(const std::string& path) {
    Open(path, O_RDWR, FileStep::Open);
}

// O_NONBLOCK keeps the open of a pipe from waiting for a writer; a regular file ignores it.
void RecordFile::OpenForReading(const std::string& path) {
    Open(path, O_RDONLY | O_NONBLOCK, FileStep::Open);
}

void RecordFile::Create(const std::string& path) {
    Open(path, O_RDWR | O_CREAT | O_TRUNC, FileStep::Create);
}

// O_EXCL alone already refuses a link of that name; O_NOFOLLOW says so twice.
void RecordFile::CreateExclusive(const std::string& path) {
    Open(path, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, FileStep::Create);
}

void RecordFile::CreateUnique(const std::string& folder) {
    if (fd_ >= 0) {
        throw std::logic_error("RecordFile opened twice");
    }
    // mkostemp fills in the X's.
    std::string path = folder + '/' + kUniqueNamePrefix + "XXXXXX";
    if (const int fault = Fault(FileStep::Create, path)) {
        ThrowFileError(fault, path);
    }
    // mkostemp creates exclusively, with mode 0600, and tries other names while one is taken.
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) {
        ThrowFileError(errno, path);
    }
    Adopt(fd, path, FileStep::Create);
}

std::uint64_t RecordFile::Size() {
    if (const int fault = Fault(FileStep::Size, path_)) {
        ThrowFileError(fault, path_);
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0) {
        ThrowFileError(errno, path_);
    }
    knownSize_ = static_cast<std::uint64_t>(info.st_size);
    return knownSize_;
}

bool RecordFile::AtEnd() {
    return position_ < knownSize_ ? false : position_ >= Size();
}

std::uint64_t RecordFile::RecordCount() {
    return Size() / kRecordSize;
}

void RecordFile::FillBuffer() {
    buffer_.resize(kReadAheadRecords * kRecordSize);
    bufferStart_ = position_;
    bufferFill_ = 0;
    while (bufferFill_ < buffer_.size()) {
        const ssize_t count =
            ::pread(fd_, buffer_.data() + bufferFill_, buffer_.size() - bufferFill_,
                    static_cast<off_t>(bufferStart_ + bufferFill_));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            bufferFill_ = 0;
            ThrowFileError(error, path_);
        }
        if (count == 0) {
            break;
        }
        bufferFill_ += static_cast<std::size_t>(count);
    }
    knownSize_ = std::max(knownSize_, bufferStart_ + bufferFill_);
}

void RecordFile::ReadRecord(AccountRecord& record) {
    std::memcpy(&record, &NextRecord(), kRecordSize);
}

const AccountRecord& RecordFile::NextRecord() {
    if (const int fault = Fault(FileStep::Read, path_)) {
        ThrowFileError(fault, path_);
    }
    if (position_ < bufferStart_ || position_ + kRecordSize > bufferStart_ + bufferFill_) {
        FillBuffer();
        if (bufferFill_ < kRecordSize) {
            position_ += bufferFill_;
            bufferFill_ = 0;
            throw RecordCutShort();
        }
    }
    const auto* const record =
        reinterpret_cast<const AccountRecord*>(buffer_.data() + (position_ - bufferStart_));
    position_ += kRecordSize;
    return *record;
}

void RecordFile::WriteRecord(const AccountRecord& record) {
    if (const int fault = Fault(FileStep::Write, path_)) {
        ThrowFileError(fault, path_);
    }
    bufferFill_ = 0;  // what was read ahead may be overwritten now
    const auto* const bytes = reinterpret_cast<const std::uint8_t*>(&record);
    std::size_t done = 0;
    while (done < kRecordSize) {
        const ssize_t count =
            ::pwrite(fd_, bytes + done, kRecordSize - done, static_cast<off_t>(position_ + done));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            ThrowFileError(errno, path_);
        }
        if (count == 0) {
            position_ += done;
            throw FileError(kDiskFullCode, kDiskFullMessage);
        }
        done += static_cast<std::size_t>(count);
    }
    position_ += kRecordSize;
    knownSize_ = std::max(knownSize_, position_);
}

// Reads and writes name their offset, so a seek is only the new position.
void RecordFile::Seek(std::uint64_t index) {
    if (const int fault = Fault(FileStep::Seek, path_)) {
        ThrowFileError(fault, path_);
    }
    position_ = index * kRecordSize;
}

void RecordFile::Sync() {
    if (!regular_) {
        return;
    }
    if (const int fault = Fault(FileStep::Sync, path_)) {
        ThrowFileError(fault, path_);
    }
    if (::fsync(fd_) != 0) {
        ThrowFileError(errno, path_);
    }
}

void RecordFile::Truncate(const std::uint64_t records) {
    if (!regular_) {
        return;
    }
    if (const int fault = Fault(FileStep::Truncate, path_)) {
        ThrowFileError(fault, path_);
    }
    const std::uint64_t size = records * kRecordSize;
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        ThrowFileError(errno, path_);
    }
    bufferFill_ = 0;
    knownSize_ = size;
    position_ = std::min(position_, size);
}

void RecordFile::Close() {
    if (fd_ < 0) {
        return;
    }
    // The descriptor is released whatever close() answers, so it is never closed twice.
    const int fd = std::exchange(fd_, -1);
    const int fault = Fault(FileStep::Close, path_);
    if (::close(fd) != 0 && errno != EINTR) {
        ThrowFileError(errno, path_);
    }
    if (fault != 0) {
        ThrowFileError(fault, path_);
    }
}

}  // namespace orvane
