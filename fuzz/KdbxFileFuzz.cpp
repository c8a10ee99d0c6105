// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as a KeePass database opened with the fuzz password: the reader ends normally or
// with one of its own failures (KdbxFailure), within the small bounds given here, so that a
// hostile header can neither allocate nor compute beyond them. Any other exception, a crash, a
// hang or a sanitizer report is a finding. The seeds (fuzz/corpus/fuzz_kdbx_file) are whole
// databases under the fuzz password with a cheap key derivation, so mutations reach the blocks,
// the inflation and the document whenever the MACs still hold.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzKeys.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orvane::kdbx::KdbxReadLimits limits;
    limits.maxFileBytes = 1024 * 1024;
    limits.maxClearBytes = 4 * 1024 * 1024;
    limits.maxArgon2MemoryBytes = 256 * 1024;
    limits.maxArgon2Iterations = 2;
    limits.maxArgon2Parallelism = 2;
    limits.maxAesKdfRounds = 1000;
    const std::string password = orvane::fuzz::kFuzzPassword;
    try {
        orvane::kdbx::ReadKdbx(
            {data, size}, {reinterpret_cast<const std::uint8_t*>(password.data()), password.size()},
            limits);
    } catch (const orvane::KdbxFailure&) {
    }
    return 0;
}
