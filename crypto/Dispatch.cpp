// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Dispatch.h"

#include <atomic>

#include "crypto/x86/CpuFeaturesX86.h"
#include "crypto/x86/KernelsX86.h"

namespace orvane {

namespace {

// The processor-specific kernels the processor runs; none in builds without them.
#if defined(ORVANE_CRYPTO_X86)
const Sha1Kernel* FindSha1Special() {
    return DetectCpuFeaturesX86().shaInstructions ? &kSha1ShaInstructions : nullptr;
}
const TwofishKernel* FindTwofishSpecial() {
    return DetectCpuFeaturesX86().bitFieldExtract ? &kTwofishBitFieldExtract : nullptr;
}
const Sha256Kernel* FindSha256Special() {
    return DetectCpuFeaturesX86().shaInstructions ? &kSha256ShaInstructions : nullptr;
}
#else
const Sha1Kernel* FindSha1Special() {
    return nullptr;
}
const TwofishKernel* FindTwofishSpecial() {
    return nullptr;
}
const Sha256Kernel* FindSha256Special() {
    return nullptr;
}
#endif

// The processor-specific kernel where it runs, else the portable one.
const Sha1Kernel& FastestSha1() {
    const Sha1Kernel* special = FindSha1Special();
    return special != nullptr ? *special : kSha1Portable;
}
const TwofishKernel& FastestTwofish() {
    const TwofishKernel* special = FindTwofishSpecial();
    return special != nullptr ? *special : kTwofishPortable;
}

// The kernel in use, null until the first call picks it. Constant-initialised, so a unit may
// run before any other static of the program is set up.
std::atomic<const Sha1Kernel*> g_sha1{nullptr};
std::atomic<const TwofishKernel*> g_twofish{nullptr};

template <typename Kernel>
const Kernel& InUse(std::atomic<const Kernel*>& slot, const Kernel& (*pick)()) {
    const Kernel* kernel = slot.load(std::memory_order_acquire);
    if (kernel == nullptr) [[unlikely]] {
        // Threads racing here all pick the same kernel; the first store stands.
        const Kernel* expected = nullptr;
        kernel = &pick();
        if (!slot.compare_exchange_strong(expected, kernel, std::memory_order_acq_rel)) {
            kernel = expected;
        }
    }
    return *kernel;
}

template <typename Kernel>
const Kernel& Swap(std::atomic<const Kernel*>& slot, const Kernel& (*pick)(),
                   const Kernel& kernel) {
    const Kernel& previous = InUse(slot, pick);
    slot.store(&kernel, std::memory_order_release);
    return previous;
}

}  // namespace

const Sha1Kernel* FindKernel(Sha1Path path) {
    return path == Sha1Path::Portable ? &kSha1Portable : FindSha1Special();
}

const TwofishKernel* FindKernel(TwofishPath path) {
    return path == TwofishPath::Portable ? &kTwofishPortable : FindTwofishSpecial();
}

const Sha256Kernel* FindSha256Kernel(const bool shaInstructions) {
    return shaInstructions ? FindSha256Special() : &kSha256Portable;
}

// Picked once; no test swaps it (each kernel is tested through FindSha256Kernel).
const Sha256Kernel& Sha256KernelInUse() {
    static const Sha256Kernel& kernel = []() -> const Sha256Kernel& {
        const Sha256Kernel* special = FindSha256Special();
        return special != nullptr ? *special : kSha256Portable;
    }();
    return kernel;
}

const Sha1Kernel& Sha1KernelInUse() {
    return InUse(g_sha1, FastestSha1);
}

const TwofishKernel& TwofishKernelInUse() {
    return InUse(g_twofish, FastestTwofish);
}

const Sha1Kernel& SwapKernel(const Sha1Kernel& kernel) {
    return Swap(g_sha1, FastestSha1, kernel);
}

const TwofishKernel& SwapKernel(const TwofishKernel& kernel) {
    return Swap(g_twofish, FastestTwofish, kernel);
}

}  // namespace orvane
