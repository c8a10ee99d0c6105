// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/FileSteps.h"

namespace orvane::test {

const char* StepName(const FileStep step) {
    // A switch rather than a table: a new step without a name is a compiler warning.
    switch (step) {
        case FileStep::Open:
            return "Open";
        case FileStep::Create:
            return "Create";
        case FileStep::Size:
            return "Size";
        case FileStep::Read:
            return "Read";
        case FileStep::Write:
            return "Write";
        case FileStep::Seek:
            return "Seek";
        case FileStep::Sync:
            return "Sync";
        case FileStep::Close:
            return "Close";
        case FileStep::Erase:
            return "Erase";
        case FileStep::Rename:
            return "Rename";
        case FileStep::SyncFolder:
            return "SyncFolder";
        case FileStep::Truncate:
            return "Truncate";
        case FileStep::Link:
            return "Link";
    }
    return "?";
}

}  // namespace orvane::test
