/*
 * Keeps two program-wide secrets that one call wipes together; StoreSession wipes its own
 * separately.
 */
#include "store/SignInTexts.h"

namespace orvane {

SecretText MasterPassword;
SecretText KeyText;

void EmptySignInTexts() {
    MasterPassword.Wipe();
    KeyText.Wipe();
}

}  // namespace orvane
