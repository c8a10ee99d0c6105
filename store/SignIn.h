#pragma once

#include <string>

#include "store/SettingsStore.h"
#include "store/StoreErrors.h"

namespace orvane {

// The decision of a sign-in once the password was typed: registers on first use, accepts the
// verifier, accepts the key text itself and replaces it by the verifier. Returns normally
// when accepted; throws SignInRefused with the wrong-password or settings-failure message.
void CheckSignIn(const std::string& keyText, SettingsStore& settings);

}  // namespace orvane
