#include "store/SignIn.h"

#include "store/KeyDerivation.h"
#include "store/SecretText.h"

namespace orvane {

bool CheckSignIn(const std::string& keyText, SettingsStore& settings,
                 const std::function<bool()>& mayRegister) {
    const std::string verifier = MakeVerifier(keyText);
    SecretText stored;
    try {
        if (settings.KeyExists()) {
            settings.OpenKey(false);
            if (settings.ValueExists(kVerifierValueName)) {
                stored = SecretText(settings.ReadText(kVerifierValueName));
            }
        } else {
            // First use: what was typed becomes the master password, unless the caller says no.
            if (mayRegister && !mayRegister()) {
                return false;
            }
            settings.OpenKey(true);
            settings.WriteText(kVerifierValueName, verifier);
            stored.Assign(verifier);
        }
    } catch (const SettingsError&) {
        throw SignInRefused(kSettingsReadFailedMessage);
    }

    if (stored.str() == verifier) {
        return true;
    }
    if (stored.str() == keyText) {
        // A stored key text is accepted and replaced by its verifier, which alone is kept.
        try {
            settings.OpenKey(false);
            settings.WriteText(kVerifierValueName, verifier);
        } catch (const SettingsError&) {
            throw SignInRefused(kSettingsReadFailedMessage);
        }
        return true;
    }
    throw SignInRefused(kWrongPasswordMessage);
}

}  // namespace orvane
