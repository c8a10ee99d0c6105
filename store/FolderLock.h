// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "store/StoreErrors.h"
#include "system/Descriptor.h"

namespace orvane {

// One writer per store: an advisory exclusive lock (flock) on a lock file beside the store
// (kLockFileName), held for the object's lifetime. The file is this user's alone (0600, created
// exclusively, never through a link; one of another owner or mode is no lock), so no other
// account's process can open it to hold it. The session takes it in the folder of the file
// "data.dat" resolves to, so that program folders linking one store meet at one lock; it guards
// the store and every file the program keeps beside it, and the system drops it when the process
// ends, however it ends. The holder removes the file as it lets go, unless it records files
// still to be removed.
//
// The lock file also records the holder (its process, which front end, its executable) and the
// files this run makes beside the store until they are gone: a later holder removes what a
// killed run recorded, and nothing else.
class FolderLock {
public:
    // Takes the lock on folder without waiting. Throws StoreBusy, naming the holder when it is
    // verified to be a run of this program, while another holder (another process, or another
    // lock in this one) has it; NoLockAvailable when no private lock file can be had or its file
    // system gives no lock. A folder that does not exist holds no store to guard: nothing is
    // locked, and the store's own steps report the missing folder.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // A file a run recorded as made beside the store: its name in the folder and its identity.
    struct Made {
        std::string name;
        FileIdentity file;  // its device, inode and birth
    };
    // What earlier runs recorded and did not see go, as found when the lock was taken.
    const std::vector<Made>& Earlier() const { return earlier_; }
    // Removes the earlier runs' files that are still the files they made (a name now holding
    // another file is left alone), except those keep names; what cannot be removed stays
    // recorded, for the check to report. Never fails.
    void RemoveEarlier(const std::function<bool(const std::string& name)>& keep);

    // Records that this run made name in the folder, now holding file.
    void RecordMade(const std::string& name, const FileIdentity& file);
    // The file of name is gone (renamed into place or erased).
    void ForgetMade(const std::string& name);

    bool Held() const { return fd_.IsOpen(); }
    const FileIdentity& Folder() const { return folder_; }

private:
    void Write();

    Descriptor fd_;  // the open lock file whose lock is held, or none to hold
    std::string path_;
    FileIdentity folder_;
    std::vector<Made> earlier_;
    std::vector<Made> mine_;
};

// Which front end this process is, recorded with the lock it holds (Unknown by default).
void SetLockHolderKind(LockHolder kind);

// The lock file beside the store in folder.
std::string LockFilePath(const std::string& folder);

// The process that holds the lock of folder's store, as /proc/locks tells it; nothing when it
// holds none or it cannot be told. Reads only: nothing is created anywhere.
std::optional<pid_t> FlockHolder(const std::string& folder);

// Records path, just made by this run, in the lock this process holds on path's folder (nothing
// without one); ForgetMadeFile when it is gone.
void RecordMadeFile(const std::string& path);
void ForgetMadeFile(const std::string& path);

// The paths of the files earlier runs recorded as made in folder that are still those files:
// what a killed run left and no holder could remove. Reads only.
std::vector<std::string> RecordedLeftovers(const std::string& folder);

// Test seam: asked before each flock with the folder; 0 lets it run, an errno makes it fail as
// if the system had refused it (EOPNOTSUPP, ENOLCK: a file system without locks). The program
// never installs one; tests do, through ScopedLockFault.
using LockFaultHook = std::function<int(const std::string& folder)>;

class ScopedLockFault {
public:
    explicit ScopedLockFault(LockFaultHook hook);
    ~ScopedLockFault();
    ScopedLockFault(const ScopedLockFault&) = delete;
    ScopedLockFault& operator=(const ScopedLockFault&) = delete;

private:
    LockFaultHook previous_;
};

}  // namespace orvane
