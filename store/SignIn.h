// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <string>

#include "store/SettingsStore.h"
#include "store/StoreErrors.h"

namespace orvane {

// How the per-user verifier stands to a key text.
enum class VerifierState {
    Matches,       // it is the key text's verifier
    HoldsKeyText,  // it is the key text itself, which the next sign-in replaces by the verifier
    Differs,       // it belongs to another password (or is empty)
    Missing,       // nothing registered yet: the next sign-in registers its password
    Unreadable,    // the settings store failed, or the value is not a text
};

// The decision of a sign-in once the password was typed: registers on first use (when
// mayRegister, if given, agrees), accepts the verifier, accepts the key text itself and
// replaces it by the verifier. True when accepted, false when mayRegister declined (nothing is
// written); throws SignInRefused with the wrong-password or settings-failure message.
bool CheckSignIn(const std::string& keyText, SettingsStore& settings,
                 const std::function<bool()>& mayRegister = {});

// The rule for a master password about to be registered or changed to: not empty and without a
// NUL byte. Throws MasterPasswordRefused with the message that says which.
void CheckNewMasterPassword(const std::string& password);

// Reads the verifier without writing anything and tells how it stands to keyText.
VerifierState JudgeVerifier(SettingsStore& settings, const std::string& keyText);

}  // namespace orvane
