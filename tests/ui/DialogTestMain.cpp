// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the dialog tests inside one QApplication, with a settings folder of their own.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/Settings.h"

int main(int argc, char** argv) {
    const orvane::test::ConfigHome config;
    const QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
