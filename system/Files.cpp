// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/Files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>

#include "system/Descriptor.h"

namespace orvane {

namespace {

FileFaultHook& Hook() {
    // One hook serves the whole process. As a local static it is built on first use, so it is
    // ready even for a step run while other globals are still being initialised.
    static FileFaultHook hook;
    return hook;
}

bool FolderOfPathExists(const std::string& path) {
    // Links are followed, so a link to a folder counts as one. A bare name is looked up in ".".
    const std::optional<FileIdentity> folder = IdentityOf(FolderOf(path));
    return folder && folder->IsFolder();
}

// The links followed before a chain is taken for a loop (the kernel's own limit).
constexpr int kMaxLinkDepth = 40;

// The words for an errno the user can do little about, after its number (kept for anyone who
// looks it up): the program's own for those met in practice, the C library's (untranslated)
// for the rest, the number alone for one nobody knows.
const char* OtherFileErrorWords(const int errorNumber) {
    // These are the errnos FileErrorMessage has no fixed message for; one added there never
    // reaches this switch.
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
            // The result is null for a number the C library does not know, and
            // OtherFileErrorMessage tests for that before appending.
            return ::strerrordesc_np(errorNumber);
    }
}

std::string OtherFileErrorMessage(const int errorNumber) {
    // EIO, which is 5 on Linux, gives "I/O error 5: The disk or device failed to read or write";
    // an unknown number ends after the digits.
    std::string message = "I/O error " + std::to_string(errorNumber);
    if (const char* const words = OtherFileErrorWords(errorNumber)) {
        message += ": ";
        message += words;
    }
    return message;
}

FileIdentity FromStatx(const struct statx& info) {
    FileIdentity identity;
    // statx reports the device in two halves. They are joined into one dev_t so that SameFileAs
    // can compare devices with a single test.
    identity.device = ::makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = static_cast<ino_t>(info.stx_ino);
    identity.mode = info.stx_mode;
    identity.owner = info.stx_uid;
    identity.size = info.stx_size;
    identity.links = info.stx_nlink;
    // The kernel sets this bit just when the file system supplied a birth time. Otherwise both
    // fields stay 0, and SameBirthAs between two such identities comes down to device and inode.
    if ((info.stx_mask & STATX_BTIME) != 0) {
        identity.bornSeconds = info.stx_btime.tv_sec;
        identity.bornNanoseconds = info.stx_btime.tv_nsec;
    }
    return identity;
}

// folder is either AT_FDCWD, for a lookup by path, or an open descriptor that is itself examined.
// On failure errno is left as statx set it, and callers such as StatusOf depend on that.
std::optional<FileIdentity> Statx(const int folder, const char* path, const int flags) {
    struct statx info {};
    if (::statx(folder, path, flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    return FromStatx(info);
}

}  // namespace

std::string FileErrorMessage(int errorNumber, const std::string& path) {
    switch (errorNumber) {
        case ENOENT:
            // If /data exists but /data/a.txt does not, the message is "File not found"; if /data
            // is missing too, it is "Invalid filename". An empty path also gives the latter,
            // without a lookup.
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
    // The number arrives by value, so the folder lookup made for ENOENT may overwrite errno
    // without changing the code that is thrown.
    throw FileError(errorNumber, FileErrorMessage(errorNumber, path), path);
}

// The hook in force is kept and put back by the destructor, so scopes can be nested. They must end
// in the reverse order of their creation, or an outer hook would be restored too early or an ended
// one brought back.
ScopedFileFault::ScopedFileFault(FileFaultHook hook) : previous_(std::move(Hook())) {
    Hook() = std::move(hook);
}

ScopedFileFault::~ScopedFileFault() {
    Hook() = std::move(previous_);
}

int InjectedFault(const FileStep step, const std::string& path) {
    const FileFaultHook& hook = Hook();
    // The empty hook is tested first because calling an empty std::function throws.
    return hook ? hook(step, path) : 0;
}

void FailIfInjected(const FileStep step, const std::string& path) {
    // Any nonzero answer throws before the caller reaches its system call, so an injected failure
    // leaves the disk as it was.
    if (const int fault = InjectedFault(step, path)) {
        ThrowFileError(fault, path);
    }
}

bool FileIdentity::IsRegular() const {
    return S_ISREG(mode);
}

bool FileIdentity::IsFolder() const {
    return S_ISDIR(mode);
}

// This can be true just for an identity taken with followLinks false, because a followed lookup
// describes the file at the end of the chain.
bool FileIdentity::IsLink() const {
    return S_ISLNK(mode);
}

std::optional<FileIdentity> IdentityOf(const std::string& path, const bool followLinks) {
    // errno is set by hand because no system call runs on this path, and a caller may still read
    // it.
    if (path.empty()) {
        errno = ENOENT;
        return std::nullopt;
    }
    return Statx(AT_FDCWD, path.c_str(), followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
}

std::optional<FileIdentity> IdentityOfDescriptor(const int fd) {
    // AT_EMPTY_PATH makes statx describe fd itself instead of looking up a name, so the answer
    // holds even after the file was renamed or unlinked.
    return Statx(fd, "", AT_EMPTY_PATH);
}

bool FileExists(const std::string& path) {
    // Links are followed, so a link whose target is gone counts as no file, although the name
    // itself is taken.
    return IdentityOf(path).has_value();
}

bool IsRegularFileAt(const std::string& path) {
    const std::optional<FileIdentity> identity = IdentityOf(path);
    return identity && identity->IsRegular();
}

void EraseFile(const std::string& path) {
    FailIfInjected(FileStep::Erase, path);
    if (::unlink(path.c_str()) != 0) {
        ThrowFileError(errno, path);
    }
}

void CheckMayWrite(const std::string& path) {
    // A free name passes, since there is nothing yet to refuse the write. AT_EACCESS checks the
    // effective user, as a real open would, where plain access would use the real one. This
    // answers for the present moment and reserves nothing.
    if (FileExists(path) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
        ThrowFileError(errno, path);
    }
}

bool MayWriteFile(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MayWriteFolder(const std::string& folder) {
    // Changing a folder's entries takes search permission as well as write permission, hence both
    // bits.
    return ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

void EraseIfPresent(const std::string& path) {
    FailIfInjected(FileStep::Erase, path);
    // ENOENT is the wanted end state, so it passes. Trying the unlink directly, with no look
    // beforehand, also covers a file that disappears in between.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        ThrowFileError(errno, path);
    }
}

void EraseQuietly(const std::string& path) {
    ::unlink(path.c_str());
}

void RenameFile(const std::string& from, const std::string& to) {
    FailIfInjected(FileStep::Rename, from);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        // The error carries the old name even when the new one caused the failure.
        ThrowFileError(errno, from);
    }
}

void SyncFolder(const std::string& folder) {
    FailIfInjected(FileStep::SyncFolder, folder);
    // A folder can be opened for reading only, and fsync accepts such a descriptor. O_DIRECTORY
    // makes the open fail with ENOTDIR if the name holds anything else.
    Descriptor fd(OpenDescriptor(folder, O_RDONLY | O_DIRECTORY));
    if (!fd.IsOpen()) {
        ThrowFileError(errno, folder);
    }
    SyncContent(fd.get(), folder);
    // Closing by hand lets a late failure be reported, which the destructor would drop. If
    // SyncContent throws first, the destructor still closes the folder.
    if (const int error = fd.Close()) {
        ThrowFileError(error, folder);
    }
}

std::string FolderOf(const std::string& path) {
    // "/a/b" gives "/a", "b" gives "." and "/b" gives "/". The cut is purely textual, so "/a/b/"
    // gives "/a/b".
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    // Each round replaces current by the target of the link it names. If /a/l points to ../b, the
    // next round looks at /a/../b; the dots are left for the system to resolve.
    for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
        const std::optional<FileIdentity> identity = IdentityOf(current, false);
        // A name that cannot be looked up ends the walk as well, which is how the target of a
        // dangling link comes back as the place where a file may be created.
        if (!identity || !identity->IsLink()) {
            return current;
        }
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) {
            ThrowFileError(errno, current);
        }
        // readlink cuts a long target short without an error, so a completely filled buffer may
        // hold just part of it and is refused.
        if (static_cast<std::size_t>(length) == target.size()) {
            ThrowFileError(ENAMETOOLONG, current);
        }
        // readlink writes no terminator and the buffer is full of zero bytes, so the string is cut
        // to the length reported.
        target.resize(static_cast<std::size_t>(length));
        // A relative target is relative to the folder of the link.
        current =
            !target.empty() && target.front() == '/' ? target : FolderOf(current) + '/' + target;
    }
    // When the depth limit is used up, the caller's own path is returned, not the link the walk
    // had reached. Opening it then lets the system report the loop.
    return path;
}

bool MakeFolder(const std::string& folder, const mode_t mode) {
    return ::mkdir(folder.c_str(), mode) == 0;
}

bool SetMode(const std::string& path, const mode_t mode) {
    return ::chmod(path.c_str(), mode) == 0;
}

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    DIR* const listing = ::opendir(folder.c_str());
    if (listing == nullptr) {
        // An empty result therefore means either an empty folder or one that could not be opened.
        return names;
    }
    while (const dirent* const entry = ::readdir(listing)) {
        // The name is copied because the next readdir may overwrite the entry. The order is
        // whatever the file system gives, not sorted.
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    ::closedir(listing);
    return names;
}

}  // namespace orvane
