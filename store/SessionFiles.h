// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The files the store session keeps beside the store while a rewrite is under way. Nobody but
// the session (and its change of master password) names them.
namespace orvane {

inline constexpr const char* kFilteredTempName = "hey.dat";
inline constexpr const char* kResealTempName = "hey.sde";
// Present while a change of master password is under way: the verifier it moves to.
inline constexpr const char* kKeyChangeMarkName = "hey.key";

// The store's lock file (FolderLock), present while a run holds the store.
inline constexpr const char* kLockFileName = ".orvane.lock";

}  // namespace orvane
