// SPDX-License-Identifier: GPL-3.0-or-later
#include "crypto/Dispatch.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "crypto/Sha1.h"
#include "crypto/Twofish.h"

namespace orvane {
namespace {

// The feature flags the operating system reports for the first processor: an account of the
// processor's features independent of the program's own reading of cpuid.
std::set<std::string> ProcessorFlags() {
    // If the file cannot be opened, the first getline fails and the function returns the empty
    // set, which the caller treats as an error.
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    while (std::getline(cpuinfo, line)) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // The loop stops at the first such line, which belongs to the first processor listed.
        if (line.rfind("flags", 0) == 0) {
            std::istringstream words(line.substr(line.find(':') + 1));
            std::set<std::string> flags;
            for (std::string flag; words >> flag;) {
                flags.insert(flag);
            }
            return flags;
        }
    }
    return {};
}

// Compares in both directions: a kernel offered without its features would fail as surely as one
// withheld although the processor has them.
TEST(Dispatch, ProcessorSpecificKernelsExactlyWhereTheProcessorHasTheirFeatures) {
    // On other architectures both stay false, so there the test demands that no processor-specific
    // kernel is found.
    bool sha = false;
    bool bitFieldExtract = false;
#if defined(__x86_64__)
    const std::set<std::string> flags = ProcessorFlags();
    ASSERT_FALSE(flags.empty()) << "no flags in /proc/cpuinfo";
    // All three flags are required together; a processor reporting sha_ni without one of the
    // others must get no kernel for this path.
    sha = flags.contains("sha_ni") && flags.contains("ssse3") && flags.contains("sse4_1");
    bitFieldExtract = flags.contains("bmi1");
#endif
    EXPECT_EQ(FindKernel(Sha1Path::ShaInstructions) != nullptr, sha);
    EXPECT_EQ(FindKernel(TwofishPath::BitFieldExtract) != nullptr, bitFieldExtract);
}

TEST(Dispatch, EveryKernelFoundIsCompleteAndNamesItsPath) {
    // The portable kernels must exist everywhere, hence the assertions; in the loops below a null
    // result is allowed and just skipped.
    ASSERT_NE(FindKernel(Sha1Path::Portable), nullptr);
    ASSERT_NE(FindKernel(TwofishPath::Portable), nullptr);
    for (const Sha1Path path : kSha1Paths) {
        if (const Sha1Kernel* kernel = FindKernel(path)) {
            // The path stored in the kernel must match the one asked for, since other tests
            // identify the kernel in use by this field.
            EXPECT_EQ(kernel->path, path);
            EXPECT_NE(kernel->compress, nullptr);
        }
    }
    for (const TwofishPath path : kTwofishPaths) {
        if (const TwofishKernel* kernel = FindKernel(path)) {
            EXPECT_EQ(kernel->path, path);
            EXPECT_NE(kernel->encryptBlock, nullptr);
            EXPECT_NE(kernel->feedbackEncrypt, nullptr);
            EXPECT_NE(kernel->feedbackDecrypt, nullptr);
            EXPECT_NE(kernel->feedbackDecryptLanes, nullptr);
            EXPECT_NE(kernel->feedbackEncryptLanes, nullptr);
        }
    }
}

// Expects the default choice, so it relies on no ScopedKernel being alive when it runs.
TEST(Dispatch, UnitsRunTheProcessorSpecificKernelWhereItRuns) {
    const bool sha = FindKernel(Sha1Path::ShaInstructions) != nullptr;
    EXPECT_EQ(Sha1KernelInUse().path, sha ? Sha1Path::ShaInstructions : Sha1Path::Portable);
    const bool bitFieldExtract = FindKernel(TwofishPath::BitFieldExtract) != nullptr;
    EXPECT_EQ(TwofishKernelInUse().path,
              bitFieldExtract ? TwofishPath::BitFieldExtract : TwofishPath::Portable);
}

TEST(Dispatch, ScopedKernelsNestAndRestore) {
    // Kernels are compared by address throughout, so restoring an equal copy would not be enough.
    const Sha1Kernel& sha1Before = Sha1KernelInUse();
    const TwofishKernel& twofishBefore = TwofishKernelInUse();
    {
        const ScopedKernel<Sha1Kernel> outer(*FindKernel(Sha1Path::Portable));
        const ScopedKernel<TwofishKernel> twofish(*FindKernel(TwofishPath::Portable));
        EXPECT_EQ(&Sha1KernelInUse(), FindKernel(Sha1Path::Portable));
        EXPECT_EQ(&TwofishKernelInUse(), FindKernel(TwofishPath::Portable));
        {
            // The inner scope goes back to the kernel in use at the start. Leaving it must bring
            // back the outer scope's portable kernel, not the default, which is what the check
            // after the brace tells apart wherever the two differ.
            const ScopedKernel<Sha1Kernel> inner(sha1Before);
            EXPECT_EQ(&Sha1KernelInUse(), &sha1Before);
        }
        EXPECT_EQ(&Sha1KernelInUse(), FindKernel(Sha1Path::Portable));
    }
    EXPECT_EQ(&Sha1KernelInUse(), &sha1Before);
    EXPECT_EQ(&TwofishKernelInUse(), &twofishBefore);
}

// A kernel that only records what reaches it: the units' functions must go through the kernel
// in use, or the tests run on each path would all test one.
struct Calls {
    // Counts blocks, not calls: the recording kernel adds the block count it is handed. The other
    // counters go up by one per call.
    int compress = 0;
    int encryptBlock = 0;
    int feedbackEncrypt = 0;
    int feedbackDecrypt = 0;
    int feedbackDecryptLanes = 0;
    int feedbackEncryptLanes = 0;
};
// Lives at namespace scope because the recording lambdas have no captures and can reach it only
// this way.
Calls calls;

// Leaves the chaining value alone, so a digest made through this kernel means nothing; only the
// count is of use.
const Sha1Kernel kRecordingSha1 = {
    Sha1Path::Portable, [](std::uint32_t (&)[5], const std::uint8_t*, std::size_t count) {
        calls.compress += static_cast<int>(count);
    }};
// Neither reads the context nor writes output, which is why the test can pass a zeroed context
// without setting a key.
const TwofishKernel kRecordingTwofish = {
    TwofishPath::Portable,
    [](const TwofishContext&, const std::uint8_t*, std::uint8_t*) { ++calls.encryptBlock; },
    [](TwofishContext&, const std::uint8_t*, std::uint8_t*, int) { ++calls.feedbackEncrypt; },
    [](TwofishContext&, const std::uint8_t*, std::uint8_t*, int) { ++calls.feedbackDecrypt; },
    [](const TwofishContext&, std::span<TwofishLane>) { ++calls.feedbackDecryptLanes; },
    [](const TwofishContext&, std::span<TwofishLane>) { ++calls.feedbackEncryptLanes; }};

TEST(Dispatch, UnitFunctionsRunTheKernelInUse) {
    // The counters outlast a test run, so they are cleared first; otherwise a repeated run in the
    // same process would add to the old counts.
    calls = {};
    {
        const ScopedKernel<Sha1Kernel> sha1(kRecordingSha1);
        const ScopedKernel<TwofishKernel> twofish(kRecordingTwofish);
        // 130 bytes are two blocks of 64 and two bytes over. Those two, the 0x80 byte and the
        // eight length bytes fit in one block, so finishing adds one: three in total.
        const std::uint8_t message[130] = {};
        Sha1Context digest;
        Sha1Start(digest);
        Sha1Feed(digest, message, sizeof message);  // two whole blocks
        std::uint8_t out[kSha1DigestSize];
        Sha1Finish(digest, out);  // one more

        TwofishContext context{};
        std::uint8_t block[kTwofishBlockSize] = {};
        TwofishEncryptBlock(context, block, block);
        // Goes to the same kernel entry as the plain block encryption above, so encryptBlock is
        // expected to reach 2.
        TwofishChainEncryptBlock(context, block, block);
        TwofishFeedbackEncrypt(context, block, block, 3);
        TwofishFeedbackDecrypt(context, block, block, 3);
        // Both lanes are handed over in one span, so each lanes function still counts a single
        // call.
        TwofishLane lanes[2] = {};
        TwofishFeedbackDecryptLanes(context, lanes);
        TwofishFeedbackEncryptLanes(context, lanes);
    }
    EXPECT_EQ(calls.compress, 3);
    EXPECT_EQ(calls.encryptBlock, 2);
    EXPECT_EQ(calls.feedbackEncrypt, 1);
    EXPECT_EQ(calls.feedbackDecrypt, 1);
    EXPECT_EQ(calls.feedbackDecryptLanes, 1);
    EXPECT_EQ(calls.feedbackEncryptLanes, 1);
}

}  // namespace
}  // namespace orvane
