// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Leftovers.h"

#include <algorithm>

#include "store/AccountStore.h"
#include "store/SessionFiles.h"
#include "system/Files.h"

namespace orvane {

std::string StoreFolder(const std::string& programFolder) {
    return FolderOf(ResolveLinks(ProgramFolderPath(programFolder, kStoreFileName)));
}

std::vector<std::string> StoreLeftovers(const std::string& programFolder) {
    const std::string store = ResolveLinks(ProgramFolderPath(programFolder, kStoreFileName));
    const std::optional<FileIdentity> identity = IdentityOf(store);
    // Only something else under the store's name, such as a folder, ends the search here; a
    // missing store goes on, since a killed run may have left files before there was one.
    if (identity && !identity->IsRegular()) {
        return {};
    }
    const std::string folder = StoreFolder(programFolder);
    std::vector<std::string> found = RecordedLeftovers(folder);
    // A change mark makes "hey.sde" the change's re-sealed store, the sign-in's to settle.
    if (FileExists(ProgramFolderPath(folder, kKeyChangeMarkName))) {
        // Whole paths are compared, so this one is built from the same resolved folder as the
        // list.
        const std::string resealed = ProgramFolderPath(folder, kResealTempName);
        found.erase(std::remove(found.begin(), found.end(), resealed), found.end());
    }
    return found;
}

void RemoveStoreLeftovers(FolderLock& lock, const std::string& programFolder) {
    const std::string folder = StoreFolder(programFolder);
    const bool changeMarked = FileExists(ProgramFolderPath(folder, kKeyChangeMarkName));
    // The callback answers true for a name that must stay; it gets bare names, not paths.
    lock.RemoveEarlier(
        [&](const std::string& name) { return changeMarked && name == kResealTempName; });
}

}  // namespace orvane
