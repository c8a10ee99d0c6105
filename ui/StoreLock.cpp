// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/StoreLock.h"

#include <QGuiApplication>
#include <QIcon>

#include "front/Charset.h"
#include "front/Wording.h"
#include "store/StoreSession.h"
#include "ui/ErrorReport.h"
#include "ui/ModalHost.h"

namespace orvane {

// Takes the store's lock for the run and turns a failure to get it into a box for the user. Lock's
// own result is passed straight back, and the question about going on without a lock is a callback
// that Lock runs when it needs the answer. A StoreBusy or Error thrown instead is shown and ends
// in false.
bool HoldStore(StoreSession& session, const QIcon& icon) {
    // Given to the application only when a box is shown: the main window takes it otherwise.
    const auto withIcon = [&icon] { QGuiApplication::setWindowIcon(icon); };
    try {
        return session.Lock([&withIcon] {
            withIcon();
            return CurrentModalHost().Confirm(nullptr, QString::fromLatin1(kApplicationTitle),
                                              QString::fromLatin1(kNoLockQuestion),
                                              ModalHost::Default::No);
        });
    } catch (const StoreBusy& busy) {
        withIcon();
        CurrentModalHost().ShowMessage(
            nullptr, QString::fromLatin1(busy.Holder() == LockHolder::Cli ? kBusyWithCliMessage
                                                                          : kStoreBusyMessage));
    } catch (const Error& failure) {
        withIcon();
        CurrentModalHost().ShowError(nullptr, FromWindows1252(ErrorReportText(failure.what())));
    }
    // Reached only after a handler has shown its box, so the caller sees false and not the
    // exception.
    return false;
}

}  // namespace orvane
