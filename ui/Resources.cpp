#include "ui/Resources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function in the global namespace.
static void InitShellResource() {
    Q_INIT_RESOURCE(shell);
}

namespace orvane {

void LoadShellResources() {
    static const bool loaded = [] {
        InitShellResource();
        return true;
    }();
    (void)loaded;
}

}  // namespace orvane
