#include "store/SignIn.h"

#include "store/KeyText.h"
#include "store/SecretText.h"

namespace orvane {

void CheckSignIn(const std::string& keyText, SettingsStore& settings) {
    const std::string verifier = MakeVerifier(keyText);
    SecretText stored;
    try {
        if (settings.KeyExists()) {
            settings.OpenKey(false);
            if (settings.ValueExists(kVerifierValueName)) {
                stored = SecretText(settings.ReadText(kVerifierValueName));
            }
        } else {
            // First use: whatever was typed becomes the master password.
            settings.OpenKey(true);
            settings.WriteText(kVerifierValueName, verifier);
            stored.Assign(verifier);
        }
    } catch (const SettingsError&) {
        throw SignInRefused(kSettingsReadFailedMessage);
    }

    if (stored.str() == verifier) {
        return;
    }
    if (stored.str() == keyText) {
        // A stored key text is accepted and replaced by its verifier, which alone is kept.
        try {
            settings.OpenKey(false);
            settings.WriteText(kVerifierValueName, verifier);
        } catch (const SettingsError&) {
            throw SignInRefused(kSettingsReadFailedMessage);
        }
        return;
    }
    throw SignInRefused(kWrongPasswordMessage);
}

}  // namespace orvane
