#pragma once

#include <string>

#include "crypto/Error.h"
#include "store/SettingsStore.h"

namespace orvane {

inline constexpr const char* kWrongPasswordMessage = "Wrong password. Terminating...";
inline constexpr const char* kSettingsReadFailedMessage = "Error! Could not read from registry...";
inline constexpr const char* kSettingsWriteFailedMessage = "Error! Could not write to registry...";

// A refused sign-in; its message is the one the user is shown before the program ends.
class SignInRefused : public Error {
public:
    using Error::Error;
};

// The decision of a sign-in once the password was typed: registers on first use, accepts the
// verifier, accepts the key text itself and replaces it by the verifier. Returns normally
// when accepted; throws SignInRefused with the wrong-password or settings-failure message.
void CheckSignIn(const std::string& keyText, SettingsStore& settings);

}  // namespace orvane
