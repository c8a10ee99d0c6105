#pragma once

#include <string>

#include "crypto/Error.h"
#include "store/AccountStore.h"
#include "store/SettingsStore.h"

namespace orvane {

inline constexpr const char* kPasswordChangedMessage = "Password changed and database updated.";

// The verifier could not be written. The store and the verifier are the old key text's again,
// unless putting the store back failed too: then RollbackFailure() holds that failure's message
// and the store's records are whole but sealed under the new key text.
class VerifierNotWritten : public Error {
public:
    explicit VerifierNotWritten(std::string rollbackFailure = {});
    const std::string& RollbackFailure() const { return rollbackFailure_; }

private:
    std::string rollbackFailure_;
};

// Moves the store and the verifier from oldKeyText to newKeyText, keeping them in agreement:
//  1. With a store and the settings key present, the old verifier is written back first, so an
//     unwritable settings store is found before any record is touched.
//  2. The store is re-sealed through "hey.sde", which then replaces it (ResealStore).
//  3. Only then is the new verifier written (when the key exists). Should that fail, the store
//     is re-sealed back under oldKeyText.
// Returns true when there was a store to re-seal. A settings failure throws VerifierNotWritten;
// any other failure (a file error, an undecodable slot) goes on to the caller. Either way,
// unless RollbackFailure() says otherwise, the store and the verifier are the old ones. The
// exception is StoreReplacedError: the store was replaced but its folder not synced; it is
// thrown once the verifier has moved as well, so then both are the new ones.
bool ChangeMasterKey(AccountStore& store, SettingsStore& settings, const std::string& oldKeyText,
                     const std::string& newKeyText);

}  // namespace orvane
