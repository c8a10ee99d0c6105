#include "store/MasterKeyChange.h"

#include <exception>
#include <utility>

#include "store/KeyText.h"
#include "store/SignIn.h"

namespace orvane {

namespace {

// Writes the verifier of keyText under the settings key, which is known to exist.
void WriteVerifier(SettingsStore& settings, const std::string& keyText) {
    settings.OpenKey(true);
    settings.WriteText(kVerifierValueName, MakeVerifier(keyText));
}

}  // namespace

VerifierNotWritten::VerifierNotWritten(std::string rollbackFailure)
    : Error(kSettingsWriteFailedMessage), rollbackFailure_(std::move(rollbackFailure)) {}

bool ChangeMasterKey(AccountStore& store, SettingsStore& settings, const std::string& oldKeyText,
                     const std::string& newKeyText) {
    const bool storeExists = store.StoreExists();
    bool keyExists = false;
    try {
        keyExists = settings.KeyExists();
        if (keyExists && storeExists) {
            // The value the sign-in left there: rewriting it changes nothing but shows that
            // the new one can be written once the store has moved.
            WriteVerifier(settings, oldKeyText);
        }
    } catch (const SettingsError&) {
        throw VerifierNotWritten();
    }

    // Set when the re-sealed store is in place but its folder could not be synced: the change
    // goes on as if it had worked, and that failure is thrown once the verifier has moved too.
    std::exception_ptr unsynced;
    if (storeExists) {
        // A failure here leaves the store as it was ("hey.sde" holds what was re-sealed).
        try {
            store.ResealStore(oldKeyText, newKeyText);
        } catch (const StoreReplacedError&) {
            unsynced = std::current_exception();
        }
    }

    if (keyExists) {
        try {
            WriteVerifier(settings, newKeyText);
        } catch (const SettingsError&) {
            if (!storeExists) {
                throw VerifierNotWritten();
            }
            // The verifier still names the old key text: the store goes back under it.
            try {
                store.ResealStore(newKeyText, oldKeyText);
            } catch (const StoreReplacedError&) {
                // Back under the old key text; the program ends on the settings failure anyway.
            } catch (const Error& rollback) {
                throw VerifierNotWritten(rollback.what());
            }
            throw VerifierNotWritten();
        }
    }
    if (unsynced) {
        std::rethrow_exception(unsynced);
    }
    return storeExists;
}

}  // namespace orvane
