// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/FolderLock.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <sstream>
#include <utility>

#include "store/SessionFiles.h"
#include "system/Lock.h"

namespace orvane {

namespace {

// The lock file's content is lines of text, read back whole: a few hundred bytes at most.
constexpr std::size_t kMaxLockFileBytes = 64 * 1024;
constexpr int kMaxLockTries = 20;

LockFaultHook& Hook() {
    static LockFaultHook hook;
    return hook;
}

LockHolder& OwnKind() {
    static LockHolder kind = LockHolder::Unknown;
    return kind;
}

std::vector<FolderLock*>& HeldLocks() {
    static std::vector<FolderLock*> held;
    return held;
}

// What a lock file says: the holder line and the made lines.
struct LockRecord {
    pid_t pid = 0;
    LockHolder kind = LockHolder::Unknown;
    dev_t exeDevice = 0;
    ino_t exeInode = 0;
    std::vector<FolderLock::Made> made;
};

int KindNumber(const LockHolder kind) {
    return kind == LockHolder::Windows ? 1 : kind == LockHolder::Cli ? 2 : 0;
}

LockHolder KindOf(const int number) {
    return number == 1 ? LockHolder::Windows : number == 2 ? LockHolder::Cli : LockHolder::Unknown;
}

LockRecord Parse(const std::string& text) {
    LockRecord record;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string word;
        fields >> word;
        if (word == "holder") {
            long pid = 0;
            int kind = 0;
            unsigned long long device = 0, inode = 0;
            if (fields >> pid >> kind >> device >> inode) {
                record.pid = static_cast<pid_t>(pid);
                record.kind = KindOf(kind);
                record.exeDevice = static_cast<dev_t>(device);
                record.exeInode = static_cast<ino_t>(inode);
            }
        } else if (word == "made") {
            unsigned long long device = 0, inode = 0;
            long long bornSeconds = 0;
            unsigned long bornNanoseconds = 0;
            std::string name;
            if (fields >> device >> inode >> bornSeconds >> bornNanoseconds &&
                std::getline(fields >> std::ws, name) && !name.empty() &&
                name.find('/') == std::string::npos && name != "." && name != "..") {
                FileIdentity file;
                file.device = static_cast<dev_t>(device);
                file.inode = static_cast<ino_t>(inode);
                file.bornSeconds = bornSeconds;
                file.bornNanoseconds = static_cast<std::uint32_t>(bornNanoseconds);
                record.made.push_back({name, file});
            }
        }
    }
    return record;
}

std::string ReadAll(const int fd, const std::string& path) {
    std::string text(kMaxLockFileBytes, '\0');
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t got = ReadSomeAt(fd, text.data() + done, text.size() - done, done, path);
        if (got == 0) {
            break;
        }
        done += got;
    }
    text.resize(done);
    return text;
}

// The lock file of folder as it is now, read without its lock (for the check and the holder's
// name); nothing when it cannot be read.
std::optional<LockRecord> Peek(const std::string& folder) {
    const std::string path = LockFilePath(folder);
    const std::optional<FileIdentity> before = IdentityOf(path, false);
    if (!before || !before->IsRegular()) {
        return std::nullopt;
    }
    Descriptor fd(OpenDescriptor(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.IsOpen()) {
        return std::nullopt;
    }
    try {
        return Parse(ReadAll(fd.get(), path));
    } catch (const FileError&) {
        return std::nullopt;
    }
}

// The holder's front end, only when /proc/locks names the process the lock file records and
// that process runs the executable it recorded: a program that merely carries a front end's
// name, or holds the file by other means, is no run of this program.
LockHolder HolderOf(const std::string& folder) {
    const std::optional<FileIdentity> lockFile = IdentityOf(LockFilePath(folder), false);
    if (!lockFile) {
        return LockHolder::Unknown;
    }
    const std::optional<pid_t> pid = FlockHolderOf(*lockFile);
    if (!pid || *pid == ::getpid()) {
        return LockHolder::Unknown;
    }
    const std::optional<LockRecord> record = Peek(folder);
    if (!record || record->pid != *pid) {
        return LockHolder::Unknown;
    }
    const std::optional<FileIdentity> executable = ExecutableOf(*pid);
    if (!executable || executable->device != record->exeDevice ||
        executable->inode != record->exeInode) {
        return LockHolder::Unknown;
    }
    return record->kind;
}

FolderLock* HeldLockOf(const std::string& folder) {
    const std::optional<FileIdentity> identity = IdentityOf(folder);
    if (!identity) {
        return nullptr;
    }
    for (FolderLock* const lock : HeldLocks()) {
        if (lock->Held() && lock->Folder().SameFileAs(*identity)) {
            return lock;
        }
    }
    return nullptr;
}

std::string BaseNameOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LockFilePath(const std::string& folder) {
    return (folder.empty() ? std::string(".") : folder) + '/' + kLockFileName;
}

FolderLock::FolderLock(const std::string& folder) : path_(LockFilePath(folder)) {
    const std::optional<FileIdentity> folderIdentity = IdentityOf(folder);
    if (!folderIdentity || !folderIdentity->IsFolder()) {
        return;
    }
    folder_ = *folderIdentity;
    // The seam stands for a file system without locks: asked first, so that it leaves no lock
    // file behind.
    const LockFaultHook& hook = Hook();
    if (const int fault = hook ? hook(folder) : 0) {
        if (fault == EWOULDBLOCK) {
            throw StoreBusy(HolderOf(folder));
        }
        throw NoLockAvailable();
    }
    for (int tries = 0; tries < kMaxLockTries; ++tries) {
        int error = 0;
        std::optional<Descriptor> fd = OpenPrivateLockFile(path_, error);
        if (!fd) {
            if (error == ENOENT) {
                continue;  // removed between its creation and its opening: made anew
            }
            throw NoLockAvailable();
        }
        error = TryLockExclusive(fd->get());
        if (error == EWOULDBLOCK) {
            throw StoreBusy(HolderOf(folder));
        }
        if (error != 0) {
            // Anything else means this file system has no lock to give: ENOLCK, EOPNOTSUPP,
            // EINVAL.
            throw NoLockAvailable();
        }
        // A holder that let go removes the file: the lock taken must be on the file that holds
        // the name now, or another run would take another.
        const std::optional<FileIdentity> named = IdentityOf(path_, false);
        const std::optional<FileIdentity> opened = IdentityOfDescriptor(fd->get());
        if (!named || !opened || !named->SameFileAs(*opened)) {
            continue;
        }
        fd_ = std::move(*fd);
        try {
            earlier_ = Parse(ReadAll(fd_.get(), path_)).made;
            Write();
        } catch (const FileError&) {
            throw NoLockAvailable();
        }
        HeldLocks().push_back(this);
        return;
    }
    throw NoLockAvailable();
}

FolderLock::~FolderLock() {
    auto& held = HeldLocks();
    held.erase(std::remove(held.begin(), held.end(), this), held.end());
    if (!fd_.IsOpen()) {
        return;
    }
    // Nothing left to remember: the file goes, while the lock is still held.
    if (earlier_.empty() && mine_.empty()) {
        try {
            EraseIfPresent(path_);
        } catch (const FileError&) {
            // It stays, empty of records; the next holder takes it as it is.
        }
    }
    fd_.Close();
}

void FolderLock::Write() {
    std::ostringstream text;
    const std::optional<FileIdentity> executable = ExecutableOf(::getpid());
    text << "holder " << ::getpid() << ' ' << KindNumber(OwnKind()) << ' '
         << (executable ? static_cast<unsigned long long>(executable->device) : 0) << ' '
         << (executable ? static_cast<unsigned long long>(executable->inode) : 0) << '\n';
    for (const std::vector<Made>* list : {&earlier_, &mine_}) {
        for (const Made& made : *list) {
            text << "made " << static_cast<unsigned long long>(made.file.device) << ' '
                 << static_cast<unsigned long long>(made.file.inode) << ' ' << made.file.bornSeconds
                 << ' ' << made.file.bornNanoseconds << ' ' << made.name << '\n';
        }
    }
    const std::string bytes = text.str();
    if (!WriteAllBytesAt(fd_.get(), bytes.data(), bytes.size(), 0, path_)) {
        ThrowFileError(ENOSPC, path_);
    }
    TruncateTo(fd_.get(), bytes.size(), path_);
    SyncContent(fd_.get(), path_);
}

void FolderLock::RemoveEarlier(const std::function<bool(const std::string& name)>& keep) {
    if (!fd_.IsOpen() || earlier_.empty()) {
        return;
    }
    const std::string folder = FolderOf(path_);
    std::vector<Made> left;
    for (const Made& made : earlier_) {
        const std::string path = folder + '/' + made.name;
        const std::optional<FileIdentity> now = IdentityOf(path, false);
        if (!now || !now->IsRegular() || !now->SameBirthAs(made.file)) {
            continue;  // gone, or the name holds another file now: none of this program's
        }
        if (keep && keep(made.name)) {
            left.push_back(made);
            continue;
        }
        try {
            EraseIfPresent(path);
        } catch (const FileError&) {
            left.push_back(made);  // reported by the check, no reason for this run to fail
        }
    }
    earlier_ = std::move(left);
    try {
        Write();
    } catch (const FileError&) {
        // The records stay as they were: the next holder tries again.
    }
}

void FolderLock::RecordMade(const std::string& name, const FileIdentity& file) {
    mine_.push_back({name, file});
    Write();
}

void FolderLock::ForgetMade(const std::string& name) {
    const auto sameName = [&](const Made& made) { return made.name == name; };
    const std::size_t before = mine_.size() + earlier_.size();
    mine_.erase(std::remove_if(mine_.begin(), mine_.end(), sameName), mine_.end());
    earlier_.erase(std::remove_if(earlier_.begin(), earlier_.end(), sameName), earlier_.end());
    if (mine_.size() + earlier_.size() != before) {
        try {
            Write();
        } catch (const FileError&) {
            // A record left over names a file that is gone: the next holder drops it.
        }
    }
}

void SetLockHolderKind(const LockHolder kind) {
    OwnKind() = kind;
}

std::optional<pid_t> FlockHolder(const std::string& folder) {
    const std::optional<FileIdentity> lockFile = IdentityOf(LockFilePath(folder), false);
    return lockFile ? FlockHolderOf(*lockFile) : std::nullopt;
}

void RecordMadeFile(const std::string& path) {
    FolderLock* const lock = HeldLockOf(FolderOf(path));
    const std::optional<FileIdentity> file = IdentityOf(path, false);
    if (lock != nullptr && file) {
        lock->RecordMade(BaseNameOf(path), *file);
    }
}

void ForgetMadeFile(const std::string& path) {
    if (FolderLock* const lock = HeldLockOf(FolderOf(path))) {
        lock->ForgetMade(BaseNameOf(path));
    }
}

std::vector<std::string> RecordedLeftovers(const std::string& folder) {
    std::vector<std::string> found;
    const std::optional<LockRecord> record = Peek(folder);
    if (!record) {
        return found;
    }
    for (const FolderLock::Made& made : record->made) {
        const std::string path = (folder.empty() ? std::string(".") : folder) + '/' + made.name;
        const std::optional<FileIdentity> now = IdentityOf(path, false);
        if (now && now->IsRegular() && now->SameBirthAs(made.file)) {
            found.push_back(path);
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

ScopedLockFault::ScopedLockFault(LockFaultHook hook) : previous_(std::move(Hook())) {
    Hook() = std::move(hook);
}

ScopedLockFault::~ScopedLockFault() {
    Hook() = std::move(previous_);
}

}  // namespace orvane
