#include <gtest/gtest.h>
#include <stdlib.h>

#include "StoreTestSupport.h"
#include "crypto/Twofish.h"

// Every test process gets a settings folder of its own, so nothing touches the real home. It
// must be set before the first QSettings is made: Qt reads the folder once per process.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    orvane::TwofishInitTables();
    const orvane::test::TempFolder configHome;
    setenv("XDG_CONFIG_HOME", configHome.path().c_str(), 1);
    return RUN_ALL_TESTS();
}
