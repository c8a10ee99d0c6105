// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/SignIn.h"

#include "store/KeyDerivation.h"
#include "store/SecretText.h"

namespace orvane {

// Decides whether a typed key text may sign in, by comparing it with the value kept in the
// settings store. JudgeVerifier only reads and reports a SettingsError as a state; CheckSignIn
// acts on that state and does the writing. CheckSignIn sees only a key text, so the rules of
// CheckNewMasterPassword have to be applied by its caller.
void CheckNewMasterPassword(const std::string& password) {
    if (password.empty()) {
        throw MasterPasswordRefused(kEmptyMasterPasswordMessage);
    }
    if (password.find('\0') != std::string::npos) {
        throw MasterPasswordRefused(kNulInMasterPasswordMessage);
    }
}

VerifierState JudgeVerifier(SettingsStore& settings, const std::string& keyText) {
    try {
        if (!settings.KeyExists()) {
            return VerifierState::Missing;
        }
        settings.OpenKey(false);
        // An existing key without the value is not a first use: Missing here would let whatever
        // was typed become the master password.
        if (!settings.ValueExists(kVerifierValueName)) {
            return VerifierState::Differs;
        }
        // The value may be a key text itself, so the copy is held in a type that wipes it on
        // return.
        const SecretText stored(settings.ReadText(kVerifierValueName));
        if (stored.str() == MakeVerifier(keyText)) {
            return VerifierState::Matches;
        }
        return stored.str() == keyText ? VerifierState::HoldsKeyText : VerifierState::Differs;
    } catch (const SettingsError&) {
        return VerifierState::Unreadable;
    }
}

bool CheckSignIn(const std::string& keyText, SettingsStore& settings,
                 const std::function<bool()>& mayRegister) {
    const VerifierState state = JudgeVerifier(settings, keyText);
    switch (state) {
        case VerifierState::Matches:
            return true;
        case VerifierState::Differs:
            throw WrongPassword();
        case VerifierState::Unreadable:
            throw SettingsFailed(kSettingsReadFailedMessage);
        case VerifierState::Missing:
            // First use: what was typed becomes the master password, unless the caller says no.
            if (mayRegister && !mayRegister()) {
                return false;
            }
            break;
        case VerifierState::HoldsKeyText:
            // A stored key text is accepted and replaced by its verifier, which alone is kept.
            break;
    }
    // Only Missing and HoldsKeyText get here; a failed write throws, so neither is accepted
    // without its verifier stored.
    try {
        settings.OpenKey(state == VerifierState::Missing);
        settings.WriteText(kVerifierValueName, MakeVerifier(keyText));
    } catch (const SettingsError&) {
        throw SettingsFailed(kSettingsReadFailedMessage);
    }
    return true;
}

}  // namespace orvane
