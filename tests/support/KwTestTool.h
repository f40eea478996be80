#pragma once
// Outside programs that tests check against. CI installs every one its tests need, so there a missing program
// fails the test; elsewhere it skips it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "KwTestChild.h"

inline bool KwTestHaveTool(const std::string& aName)
{
    return !KwTestFindProgram(aName).empty();
}

// For a check that is one part of a test: true when aName is on the PATH; when it is not, a failure under CI.
inline bool KwTestUseTool(const std::string& aName)
{
    if (KwTestHaveTool(aName))
        return true;
    if (std::getenv("CI") != nullptr)
        ADD_FAILURE() << aName << " is not installed";
    return false;
}

// In a test body: fails (under CI) or skips the test when the program aName is not on the PATH.
#define KW_TEST_REQUIRE_TOOL(aName)                             \
    do {                                                        \
        if (!KwTestUseTool(aName)) {                            \
            if (std::getenv("CI") == nullptr)                   \
                GTEST_SKIP() << (aName) << " is not installed"; \
            return;                                             \
        }                                                       \
    } while (0)
