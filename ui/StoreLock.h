// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QIcon;

namespace orvane {

class StoreSession;

// The windows' start: makes session the one writer of its store for the run (StoreSession::Lock).
// Another run holding it is named when it is orvane-cli; where no lock can be had, the user is
// asked (No by default) before the windows go on without one; a leftover that cannot be removed
// is reported. False when the program must end, having touched neither the store nor the
// settings. Boxes shown here have no window to take their icon from: they get icon.
bool HoldStore(StoreSession& session, const QIcon& icon);

}  // namespace orvane
