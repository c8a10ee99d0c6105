// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one place that decides which kernel each cipher unit runs (crypto/Kernels.h): the fastest
// one that this build has and this processor runs, found by cpuid on first use and kept.

#include "crypto/Kernels.h"

namespace orvane {

// The kernel of a path, or null when this build lacks it or this processor cannot run it.
const Sha1Kernel* FindKernel(Sha1Path path);
const TwofishKernel* FindKernel(TwofishPath path);

// SHA-256's kernel with the processor's SHA instructions (shaInstructions) or the portable one;
// null when this build lacks it or this processor cannot run it.
const Sha256Kernel* FindSha256Kernel(bool shaInstructions);

// The kernel each unit runs.
const Sha256Kernel& Sha256KernelInUse();
const Sha1Kernel& Sha1KernelInUse();
const TwofishKernel& TwofishKernelInUse();

// Test and benchmark seam: the unit runs kernel from now on; returns the kernel it replaces.
// The program never calls it; not to be used while another thread runs the unit.
const Sha1Kernel& SwapKernel(const Sha1Kernel& kernel);
const TwofishKernel& SwapKernel(const TwofishKernel& kernel);

// Runs a unit on one kernel for the length of a scope.
template <typename Kernel>
class ScopedKernel {
public:
    explicit ScopedKernel(const Kernel& kernel) : previous_(SwapKernel(kernel)) {}
    ~ScopedKernel() { SwapKernel(previous_); }
    ScopedKernel(const ScopedKernel&) = delete;
    ScopedKernel& operator=(const ScopedKernel&) = delete;

private:
    const Kernel& previous_;
};

}  // namespace orvane
