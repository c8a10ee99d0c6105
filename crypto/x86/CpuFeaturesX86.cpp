// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/x86/CpuFeaturesX86.h"

#include <cpuid.h>

namespace orvane {

namespace {

// Queries cpuid leaf 1, then leaf 7; if either is unavailable, both flags stay false.
CpuFeaturesX86 ReadCpuid() {
    CpuFeaturesX86 features{false, false};
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d) == 0) {
        return features;
    }
    // Taken before the leaf 7 query below overwrites c.
    const bool vectorShuffles = (c & bit_SSSE3) != 0 && (c & bit_SSE4_1) != 0;
    if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) {
        return features;
    }
    features.shaInstructions = vectorShuffles && (b & bit_SHA) != 0;
    features.bitFieldExtract = (b & bit_BMI) != 0;
    return features;
}

}  // namespace

const CpuFeaturesX86& DetectCpuFeaturesX86() {
    // A function-local static is initialised once, even when threads race here; later calls skip
    // cpuid.
    static const CpuFeaturesX86 features = ReadCpuid();
    return features;
}

}  // namespace orvane
