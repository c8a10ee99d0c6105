#pragma once

#include <functional>
#include <string>

#include "store/SettingsStore.h"
#include "store/StoreErrors.h"

namespace orvane {

// The decision of a sign-in once the password was typed: registers on first use (when
// mayRegister, if given, agrees), accepts the verifier, accepts the key text itself and
// replaces it by the verifier. True when accepted, false when mayRegister declined (nothing is
// written); throws SignInRefused with the wrong-password or settings-failure message.
bool CheckSignIn(const std::string& keyText, SettingsStore& settings,
                 const std::function<bool()>& mayRegister = {});

}  // namespace orvane
