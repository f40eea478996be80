#pragma once
// The iconv program as the reference of the code-page conversions: its bytes for a text, and whether it took the
// text as clean.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwTestChild.h"

struct KwTestIconvResult
{
    bool m_bClean; // the program ended with 0: no malformed or unmappable part
    std::string m_strOutput;
};

// aDropBad runs it with -c: what is left when the parts it cannot convert are dropped.
inline KwTestIconvResult KwTestIconv(const std::string& aFrom, const std::string& aTo, const std::string& aInput,
                                     bool aDropBad = false)
{
    CKwTestProcess iconv;
    std::vector<std::string> argv{"iconv", "-f", aFrom, "-t", aTo};
    if (aDropBad)
        argv.insert(argv.begin() + 1, "-c");
    EXPECT_TRUE(iconv.Start(argv, CKwTestProcess::PIPE_INPUT | CKwTestProcess::PIPE_OUTPUT));
    EXPECT_TRUE(iconv.Write(aInput));
    iconv.CloseInput();
    std::string output = iconv.ReadAll();
    EXPECT_TRUE(iconv.Wait(30000));
    return KwTestIconvResult{iconv.ExitCode() == 0, output};
}

// UTF-16 text as its little-endian bytes, and hex text of bytes for readable failures.
inline std::string KwTestUtf16leBytes(const std::u16string& aWide)
{
    std::string out;
    for (char16_t unit : aWide) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    return out;
}

inline std::string KwTestHexText(const std::string& aBytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : aBytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}
