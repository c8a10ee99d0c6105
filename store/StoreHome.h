// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the store of a run lives, decided here for the windows and orvane-cli alike.
namespace orvane {

// The folder of data.dat for a program whose executable lies in programFolder:
// - programFolder itself when it holds an entry named data.dat (a file, a link, anything), or
//   when it is not the bin folder of an installed program (one whose metainfo lies in
//   ../share/metainfo) and its user may write it: a portable folder, or a build tree;
// - otherwise the user's own data folder, $XDG_DATA_HOME/orvane (an absolute XDG_DATA_HOME;
//   else ~/.local/share/orvane), made with its missing parents, each of mode 0700, when it is
//   not there yet. A folder that cannot be made is left to the store's first file step, which
//   reports it.
std::string StoreHome(const std::string& programFolder);

// The user's data folder of Orvane, $XDG_DATA_HOME/orvane (~/.local/share/orvane), named
// without making it.
std::string UserStoreFolder();

// Makes folder and every missing folder above it, each of mode 0700 exactly (whatever the
// umask). A failure is left to the caller's next step there, which meets and reports it.
void MakePrivateFolders(const std::string& folder);

}  // namespace orvane
