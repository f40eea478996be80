#pragma once
// Outside programs that tests check against. CI installs every one its tests need, so there a missing program
// fails the test; elsewhere it skips it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline bool KwTestHaveTool(const std::string& aName)
{
    const std::string command = "command -v '" + aName + "' > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// In a test body: fails (under CI) or skips the test when the program aName is not on the PATH.
#define KW_TEST_REQUIRE_TOOL(aName)                         \
    do {                                                    \
        if (!KwTestHaveTool(aName)) {                       \
            if (std::getenv("CI") != nullptr)               \
                FAIL() << (aName) << " is not installed";   \
            GTEST_SKIP() << (aName) << " is not installed"; \
        }                                                   \
    } while (0)
