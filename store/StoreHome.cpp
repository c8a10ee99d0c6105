// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/StoreHome.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstdlib>

#include "store/AccountStore.h"
#include "system/Files.h"

namespace orvane {

namespace {

// A name taken, even by a link that leads nowhere.
bool Exists(const std::string& path) {
    return IdentityOf(path, false).has_value();
}

// An FHS install (cmake --install --prefix /usr, the Debian package) puts the executables in
// PREFIX/bin and the metainfo in PREFIX/share/metainfo: such a bin folder is the system's, even
// for root, who may write it.
bool InstalledBinFolder(const std::string& programFolder) {
    const std::string::size_type slash = programFolder.find_last_of('/');
    const std::string name =
        slash == std::string::npos ? programFolder : programFolder.substr(slash + 1);
    return name == "bin" &&
           Exists(programFolder + "/../share/metainfo/" ORVANE_DESKTOP_ID ".metainfo.xml");
}

}  // namespace

void MakePrivateFolders(const std::string& folder) {
    if (folder.empty()) {
        return;
    }
    if (!MakeFolder(folder, 0700)) {
        const std::string::size_type slash = folder.find_last_of('/');
        if (errno != ENOENT || slash == std::string::npos || slash == 0) {
            return;
        }
        MakePrivateFolders(folder.substr(0, slash));
        if (!MakeFolder(folder, 0700)) {
            return;
        }
    }
    SetMode(folder, 0700);  // the umask narrows mkdir's mode; 0700 it is, exactly
}

std::string UserStoreFolder() {
    // The base directory rules: a relative XDG_DATA_HOME is ignored, as an unset one.
    const char* const dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/orvane";
    }
    return QFile::encodeName(QDir::homePath()).toStdString() + "/.local/share/orvane";
}

std::string StoreHome(const std::string& programFolder) {
    if (Exists(ProgramFolderPath(programFolder, kStoreFileName)) ||
        (!InstalledBinFolder(programFolder) && MayWriteFolder(programFolder))) {
        return programFolder;
    }
    const std::string folder = UserStoreFolder();
    MakePrivateFolders(folder);
    return folder;
}

}  // namespace orvane
