// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "StoreTestSupport.h"
#include "crypto/Twofish.h"

// Every test process gets a settings folder of its own, so nothing touches the real home.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    orvane::TwofishInitTables();
    const orvane::test::ConfigHome configHome;
    return RUN_ALL_TESTS();
}
