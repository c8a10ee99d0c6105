#pragma once

#include "store/SecretText.h"

namespace orvane {

// The program-wide sign-in texts: emptied (wiped) at the start of every sign-in and at the
// end of the program, set when a sign-in or a change of master password succeeds.
extern SecretText MasterPassword;
extern SecretText KeyText;

// Wipes both sign-in texts: at the start of every sign-in and when the program ends.
void EmptySignInTexts();

}  // namespace orvane
