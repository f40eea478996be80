// The one main of every test program. A program that needs set-up for all its tests registers a
// testing::Environment from a file of its own (AddGlobalTestEnvironment at static initialisation).
#include <gtest/gtest.h>
#include <stdlib.h>

#include "KwTestTempDir.h"

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Names that the login's processes share (named mutexes) live in the runtime folder: each test process gets one
    // of its own, handed on to the children it starts, so parallel tests never see each other's names.
    std::string runtime;
    if (getenv("KW_TEST_RUNTIME_DIR") == nullptr) {
        runtime = KwTestMakeTempDir("kwtestrun");
        if (!runtime.empty()) {
            setenv("KW_TEST_RUNTIME_DIR", runtime.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    }
    int result = RUN_ALL_TESTS();
    if (!runtime.empty()) {
        KwTestRemoveTree(runtime);
    }
    return result;
}
