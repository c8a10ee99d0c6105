// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>

#include "transfer/KdbxCrypto.h"

// gzip over zlib for the clear text of a KeePass database: every buffer, zlib's own window
// included, is wiped when it goes.
namespace orvane::kdbx {

// The bytes data inflates to. Throws KdbxDamaged when data is not a whole gzip stream,
// KdbxUnsupported when it would inflate beyond maxBytes (nothing beyond is kept).
SecureBytes Gunzip(ByteView data, std::size_t maxBytes);
SecureBytes Gzip(ByteView data);

}  // namespace orvane::kdbx
