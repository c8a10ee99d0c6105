// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

// A store that ends in a partial record (a write cut short) is read as the windows read it: the
// whole records before the tail, with one warning for the run.
namespace orvane::cli {

// Runs read, which visits the store's records in file order; a partial record at the end ends
// it after the whole ones, and is said once for the run on standard error.
void ReadWholeRecords(const std::function<void()>& read);

}  // namespace orvane::cli
