#pragma once
// Test helpers of the application units: identifiers with their wire bytes, and encoding a unit into a
// block of exactly its GetLength bytes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "KwMessageBlock.h"
#include "KwTestAllocFail.h"
#include "QscTestHex.h"
#include "QscTestLog.h"
#include "QuenSID.h"
#include "ServerPduTestUtil.h"

// Valid identifiers; the second carries a virtual address.
inline const CQuenSID kAppSidS(0x00000011);
inline const CQuenSID kAppSidD = [] {
    CQuenSID sid(0x00200022);
    sid.SetVirtualIP(0x0102030405060708LL);
    return sid;
}();
inline const CQuenSID kAppSidC(0x00000033);
inline const std::string kAppHexS = "11 00 00 00 00 00 00 00 00 00 00 00";
inline const std::string kAppHexD = "22 00 20 00 08 07 06 05 04 03 02 01";
inline const std::string kAppHexC = "33 00 00 00 00 00 00 00 00 00 00 00";
// Type 1 without a virtual address: neither valid nor null.
inline const CQuenSID kAppSidInvalid(0x00100044);
inline const std::string kAppHexInvalid = "44 00 10 00 00 00 00 00 00 00 00 00";

// Encodes with aEncode into a block of aLength bytes, checks that the result is 0 and that the block is full,
// and returns every byte of the chain (linked payloads included).
template <class Encode>
std::string AppEncodeInto(DWORD aLength, Encode aEncode)
{
    CKwMessageBlock mb(aLength);
    EXPECT_EQ(0, aEncode(mb));
    EXPECT_EQ(0u, mb.GetTopLevelSpace()) << "Encode wrote fewer bytes than GetLength";
    return mb.FlattenChained();
}

// Log lines that a case expects, each with how often.
typedef std::vector<std::pair<std::string, size_t>> AppLogLines;

// Runs aRun with the allocation after aFailAlloc successful ones failing (-1: none) and checks that the
// failure happened when armed; then that the log lines it wrote are aLines, each as often as given, and no
// others.
template <class Run>
void AppCheckRun(long aFailAlloc, const AppLogLines& aLines, Run aRun)
{
    CQscLogProbe log;
    {
        CKwTestAllocFail fail(aFailAlloc);
        aRun();
        EXPECT_EQ(aFailAlloc >= 0, fail.Fired());
    }
    size_t total = 0;
    for (const auto& [line, count] : aLines) {
        EXPECT_EQ(count, log.CountContaining(line)) << line;
        total += count;
    }
    EXPECT_EQ(total, log.Lines().size());
}
