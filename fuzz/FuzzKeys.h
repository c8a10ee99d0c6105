// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The master password the file targets and their seeds are sealed under: the seeds in
// fuzz/corpus were made with it (fuzz_make_seeds), so that they open into real names.
namespace orvane::fuzz {

inline constexpr const char* kFuzzPassword = "fuzz password";

}  // namespace orvane::fuzz
