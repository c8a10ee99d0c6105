// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "crypto/Kernels.h"

namespace orvane {

// Kernels for x86-64 processors; only builds for x86-64 have them, and only processors with the
// features that crypto/x86/CpuFeaturesX86.h names may run them.
extern const Sha1Kernel kSha1ShaInstructions;
extern const Sha256Kernel kSha256ShaInstructions;
extern const TwofishKernel kTwofishBitFieldExtract;

}  // namespace orvane
