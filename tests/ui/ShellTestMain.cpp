// Runs the shell tests inside the program's own application object, with a settings folder
// of their own (the verifier never reaches the real home).
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "crypto/Twofish.h"
#include "ui/Application.h"

int main(int argc, char** argv) {
    const QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    orvane::TwofishInitTables();
    orvane::Application application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
