// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs a test suite once per path of a cipher unit (crypto/Kernels.h), with the unit switched to
// that path's kernel; a path this build or processor lacks is skipped with a message.
//   class Sha1 : public test::OnEveryPath<Sha1Path> {};
//   INSTANTIATE_TEST_SUITE_P(Paths, Sha1, testing::ValuesIn(kSha1Paths), test::PathNamer());

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <type_traits>

#include "crypto/Dispatch.h"

namespace orvane::test {

inline std::string PathName(Sha1Path path) {
    return path == Sha1Path::Portable ? "Portable" : "ShaInstructions";
}
inline std::string PathName(TwofishPath path) {
    return path == TwofishPath::Portable ? "Portable" : "BitFieldExtract";
}

struct PathNamer {
    template <typename Path>
    std::string operator()(const testing::TestParamInfo<Path>& info) const {
        return PathName(info.param);
    }
};

template <typename Path>
class OnEveryPath : public testing::TestWithParam<Path> {
protected:
    using Kernel = std::remove_cvref_t<decltype(*FindKernel(Path{}))>;

    void SetUp() override {
        const Path path = this->GetParam();
        const Kernel* kernel = FindKernel(path);
        if (kernel == nullptr) {
            GTEST_SKIP() << "no " << PathName(path) << " kernel in this build or processor";
        }
        forced_.emplace(*kernel);
    }
    void TearDown() override { forced_.reset(); }

private:
    std::optional<ScopedKernel<Kernel>> forced_;
};

}  // namespace orvane::test
