#include "store/Leftovers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "store/AccountStore.h"
#include "store/RecordFile.h"
#include "store/SessionFiles.h"

namespace orvane {

namespace {

// kUniqueNamePrefix and the six letters or digits mkstemp puts in place of "XXXXXX".
bool IsUniqueTemporaryName(const std::string_view name) {
    const std::string_view prefix = kUniqueNamePrefix;
    return name.size() == prefix.size() + 6 && name.substr(0, prefix.size()) == prefix &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](const char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

// A regular file or a link holds the name; folders, pipes and devices are nobody's leftovers.
bool IsFileOrLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode));
}

void AddLeftoversOf(const std::string& folder, std::vector<std::string>& found) {
    const auto add = [&found](const std::string& path) {
        if (IsFileOrLink(path)) {
            found.push_back(path);
        }
    };
    add(ProgramFolderPath(folder, kFilteredTempName));
    if (!FileExists(ProgramFolderPath(folder, kKeyChangeMarkName))) {
        add(ProgramFolderPath(folder, kResealTempName));
    }
    // A folder that cannot be listed has no temporaries this run could find.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (IsUniqueTemporaryName(name)) {
            add(ProgramFolderPath(folder, name));
        }
    }
}

}  // namespace

std::string StoreFolder(const std::string& programFolder) {
    return FolderOf(ResolveLinks(ProgramFolderPath(programFolder, kStoreFileName)));
}

std::vector<std::string> StoreLeftovers(const std::string& programFolder) {
    std::vector<std::string> found;
    const std::string store = ResolveLinks(ProgramFolderPath(programFolder, kStoreFileName));
    struct stat info {};
    if (::stat(store.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        return found;
    }
    const std::string storeFolder = StoreFolder(programFolder);
    AddLeftoversOf(storeFolder, found);
    // The program folder too when data.dat links elsewhere: what a run of it left there.
    const std::string ownFolder = programFolder.empty() ? "." : programFolder;
    struct stat own {};
    struct stat other {};
    if (::stat(ownFolder.c_str(), &own) == 0 && ::stat(storeFolder.c_str(), &other) == 0 &&
        (own.st_dev != other.st_dev || own.st_ino != other.st_ino)) {
        AddLeftoversOf(ownFolder, found);
    }
    std::sort(found.begin(), found.end());
    return found;
}

void RemoveStoreLeftovers(const std::string& programFolder) {
    for (const std::string& path : StoreLeftovers(programFolder)) {
        EraseIfPresent(path);
    }
}

}  // namespace orvane
