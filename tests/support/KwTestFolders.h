#pragma once
// The folders a test program reads from and writes to, as the test runner hands them over (kw_test): no compiled
// file names a checkout's or a build's folder, so a second checkout hits the compiler cache.
#include <stdio.h>
#include <stdlib.h>

#include <string>

// The tests/ folder beside the program's library (golden pictures, resources, scripts): KW_TEST_SOURCE_DIR.
inline std::string KwTestSourceDir()
{
    if (const char* pDir = getenv("KW_TEST_SOURCE_DIR"))
        return pDir;
    fprintf(stderr, "KW_TEST_SOURCE_DIR is not set (ctest sets it)\n");
    return "tests";
}

// The build's scratch folder for files a test leaves for its own checks: KW_TEST_SCRATCH.
inline std::string KwTestScratchDir()
{
    if (const char* pDir = getenv("KW_TEST_SCRATCH"))
        return pDir;
    fprintf(stderr, "KW_TEST_SCRATCH is not set (ctest sets it)\n");
    return "test-scratch";
}
