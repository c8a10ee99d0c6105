// SPDX-License-Identifier: GPL-3.0-or-later
#include "system/OwnedFiles.h"

#include <cerrno>
#include <mutex>

#include "system/Files.h"

namespace orvane {

namespace {

// Keeps one process-wide list of paths with their roles and checks write targets against it.
// Registering stores the path text as given; OwnedRoleOf resolves links on both sides at each
// check, so a link that changes after registration is still followed. RefuseOwned turns a match
// into an exception that carries the role. The list is reached under one mutex.
struct Owned {
    std::string path;
    OwnedRole role;
};

// A function-local static is built on first use, so a registration made while other statics are
// still being initialised finds it ready.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<Owned>& Registry() {
    static std::vector<Owned> owned;
    return owned;
}

std::string RefusalText(const std::string& path, const OwnedRole role) {
    const std::string name = BaseName(path);
    switch (role) {
        case OwnedRole::Store:
            return name + " is the store itself: choose another file.";
        case OwnedRole::StoreFile:
            return name + " is a file the store keeps beside it: choose another file.";
        case OwnedRole::Settings:
            return name +
                   " is the settings file that keeps the master password's check: choose "
                   "another file.";
    }
    return name + " belongs to the store: choose another file.";
}

// The same name in the same folder, each with every link followed: the folders compared by
// device and inode, so that "./data.dat", "data.dat" and a linked folder all meet.
bool SameName(const std::string& resolvedA, const std::string& resolvedB) {
    // Names are compared first because that needs no file system lookup.
    if (BaseName(resolvedA) != BaseName(resolvedB)) {
        return false;
    }
    const std::optional<FileIdentity> a = IdentityOf(FolderOf(resolvedA));
    const std::optional<FileIdentity> b = IdentityOf(FolderOf(resolvedB));
    // A folder that cannot be identified matches nothing, not even another such folder.
    return a && b && a->SameFileAs(*b);
}

}  // namespace

OwnedFileRefused::OwnedFileRefused(const std::string& path, const OwnedRole role)
    : FileError(EEXIST, RefusalText(path, role), path), role_(role) {}

std::string BaseName(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    // A path that ends in a slash, such as "/a/b/", gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void RegisterOwnedFile(const std::string& path, const OwnedRole role) {
    const std::lock_guard<std::mutex> hold(RegistryLock());
    // Only identical text counts as a duplicate, and the first role stays. Another spelling of the
    // same file gets an entry of its own.
    for (const Owned& owned : Registry()) {
        if (owned.path == path) {
            return;
        }
    }
    Registry().push_back({path, role});
}

void ForgetOwnedFiles() {
    const std::lock_guard<std::mutex> hold(RegistryLock());
    Registry().clear();
}

std::optional<OwnedRole> OwnedRoleOf(const std::string& target) {
    const std::string resolved = ResolveLinks(target);
    const std::optional<FileIdentity> file = IdentityOf(resolved);
    const std::lock_guard<std::mutex> hold(RegistryLock());
    for (const Owned& owned : Registry()) {
        const std::string ownedResolved = ResolveLinks(owned.path);
        const std::optional<FileIdentity> ownedFile = IdentityOf(ownedResolved);
        // Identity catches a hard link under another name; the name test still works when either
        // file is missing. The earliest registration that matches decides the role.
        if ((file && ownedFile && file->SameFileAs(*ownedFile)) ||
            SameName(resolved, ownedResolved)) {
            return owned.role;
        }
    }
    return std::nullopt;
}

void RefuseOwned(const std::string& target) {
    if (const std::optional<OwnedRole> role = OwnedRoleOf(target)) {
        throw OwnedFileRefused(target, *role);
    }
}

}  // namespace orvane
