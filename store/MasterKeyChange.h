// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "store/AccountStore.h"
#include "store/SettingsStore.h"
#include "store/StoreErrors.h"

namespace orvane {

// Moves the store and the verifier from oldKeyText to newKeyText, keeping them in agreement:
//  1. With a store and the settings key present, the old verifier is written back first, so an
//     unwritable settings store is found before any record is touched.
//  2. The store is re-sealed into "hey.sde" (ResealInto).
//  3. The mark "hey.key" records the old and the new verifier and the SHA-256 of "hey.sde"
//     (when the key exists), then "hey.sde" replaces the store.
//  4. Only then is the new verifier written, and the mark erased. Should the write fail, the
//     mark is erased and the store re-sealed back under oldKeyText.
// Should the program die between 3 and 4, FinishKeyChange at the next sign-in moves the verifier
// to the mark's new one: the store and the verifier never stay apart.
// Returns true when there was a store to re-seal. A settings failure throws VerifierNotWritten;
// any other failure (a file error, an undecodable slot) goes on to the caller. Either way,
// unless RollbackFailure() says otherwise, the store and the verifier are the old ones. The
// exception is StoreReplacedError: the store was replaced but a later file step failed; it is
// thrown once the verifier has moved as well, so then both are the new ones.
bool ChangeMasterKey(AccountStore& store, SettingsStore& settings, const std::string& oldKeyText,
                     const std::string& newKeyText);

// Completes a change of master password that the program did not live to finish, once the
// sign-in's password is typed (keyText) and before it is checked. The mark is honoured only
// when the settings hold its old verifier and keyText is its new one: then the verifier becomes
// the new one. Whether the store was replaced is told by its SHA-256 against the mark's; a mark
// of the older form, without it, is honoured only when the store reads as text under keyText.
// A mark whose change is done (the settings hold its new verifier) or never happened (the
// store's digest is not the mark's, or "hey.sde" is still there beside a mark of the older
// form) is erased, with the "hey.sde" the change left; anything else is left alone, and never
// stops a sign-in. Typing the old password while the store has moved to the new one throws
// SignInRefused with the wrong-password message. Throws SettingsError, or the file error of
// reading the store or erasing the mark.
void FinishKeyChange(AccountStore& store, SettingsStore& settings, const std::string& keyText);
// True while the mark of a change of master password is there (one look at the folder).
bool KeyChangeMarked(const AccountStore& store);

}  // namespace orvane
