#pragma once
// The hex helpers of the test support, under the names these tests use.
#include "KwTestHex.h"

inline std::string QscHex(const std::string& aBytes)
{
    return KwTestHex(aBytes);
}
inline std::string QscBytes(const std::string& aHex)
{
    return KwTestBytes(aHex);
}
typedef CKwTestReadBlock CQscReadBlock;
