// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the shell tests inside the program's own application object, with a settings folder
// of their own (the verifier never reaches the real home).
#include <gtest/gtest.h>

#include "crypto/Twofish.h"
#include "tests/support/Settings.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    const orvane::test::ConfigHome config;
    orvane::TwofishInitTables();
    orvane::Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
