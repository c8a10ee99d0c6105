// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace orvane {

// What an x86-64 processor offers the kernels in this folder, read by cpuid once per run.
struct CpuFeaturesX86 {
    bool shaInstructions;  // SHA extensions with SSSE3 and SSE4.1, which their kernel also uses
    bool bitFieldExtract;  // BMI1
};

const CpuFeaturesX86& DetectCpuFeaturesX86();

}  // namespace orvane
