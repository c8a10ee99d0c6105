#pragma once

#include <QString>

#include "store/StoreSession.h"

// The questions the store session's verbs ask through their callbacks, worded once for every
// front end.
namespace orvane {

// SignIn's registerAnyway: a first password under which the store plainly does not open.
inline constexpr const char* kRegisterAnywayQuestion =
    "This password does not seem to open the accounts in data.dat. Register it anyway?";

// Restore's question: "Restore replaces the N accounts in the store with the M accounts of
// FILE. Go on?", saying so when the file's accounts do not open with the password in force.
QString RestoreQuestionText(const StoreSession::RestoreQuestion& question, const QString& file);

}  // namespace orvane
