// SPDX-License-Identifier: GPL-3.0-or-later
// Any bytes as the clear text inside a KeePass database: gzip or not (the first byte's low bit),
// then the document, its protected values revealed with a ChaCha20 inner stream. The reader
// ends normally or with KdbxDamaged or KdbxUnsupported. The MACs keep a fuzzer from reaching
// this through whole files, so the inflation and the document are fuzzed directly.
#include <cstddef>
#include <cstdint>

#include "transfer/Gzip.h"
#include "transfer/KdbxErrors.h"
#include "transfer/KdbxXml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const bool gzip = (data[0] & 1) != 0;
    const orvane::kdbx::ByteView rest(data + 1, size - 1);
    const std::uint8_t key[64] = {};
    orvane::kdbx::InnerStream stream(orvane::kdbx::InnerStream::kChaCha20, key);
    try {
        if (gzip) {
            const orvane::kdbx::SecureBytes inflated = orvane::kdbx::Gunzip(rest, 1024 * 1024);
            orvane::kdbx::ReadDocument(inflated, stream);
        } else {
            orvane::kdbx::ReadDocument(rest, stream);
        }
    } catch (const orvane::KdbxDamaged&) {
    } catch (const orvane::KdbxUnsupported&) {
    }
    return 0;
}
