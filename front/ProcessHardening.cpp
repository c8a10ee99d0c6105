// SPDX-License-Identifier: GPL-3.0-or-later
#include "front/ProcessHardening.h"

#include <sys/prctl.h>
#include <sys/resource.h>

namespace orvane {

// Sets both core size limits, soft and hard, to zero, then clears the dumpable flag.
void KeepSecretsOutOfDumps() {
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

}  // namespace orvane
