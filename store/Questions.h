#pragma once

#include <QString>

#include "store/StoreSession.h"

// The questions the store session's verbs ask through their callbacks, worded once for every
// front end.
namespace orvane {

// SignIn's registerAnyway: a first password under which the store plainly does not open.
inline constexpr const char* kRegisterAnywayQuestion =
    "This password does not seem to open the accounts in data.dat. Register it anyway?";

// Lock's goOnWithoutLock: the store's folder gives no lock (its file system has none, or it
// cannot be opened).
inline constexpr const char* kNoLockQuestion =
    "No lock can be had on the folder of data.dat (its file system offers none, or it cannot be "
    "opened), so nothing keeps another run of Orvane from changing the store at the same time. "
    "Go on without a lock?";

// Restore's question: "Restore replaces the N accounts in the store with the M accounts of
// FILE. Go on?", saying so when the file's accounts do not open with the password in force.
QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file);

}  // namespace orvane
