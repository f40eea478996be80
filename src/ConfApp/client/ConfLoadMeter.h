#pragma once
// The processor load of the status bar: the native system query of "ntdll", bound by name, sampled every timer
// tick into a percentage and a 46-sample history; at 80 percent or more the busiest process is found, and two
// high samples in a row write it to the log. Texts of the bar's time and rate labels and the graph's rows.
// UI thread only.
#include <map>
#include <string>

#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class KW_MEETCORE_EXPORT CConfLoadMeter
{
public:
    static constexpr int kHistory = 46;
    static constexpr int kHighLoad = 80;
    static constexpr DWORD kHighLoadWindow = 1900;

    CConfLoadMeter();
    CConfLoadMeter(const CConfLoadMeter&) = delete;
    CConfLoadMeter& operator=(const CConfLoadMeter&) = delete;

    // One sample: the load in percent (0 for the first, which has nothing to compare with), or -1 while not
    // measuring (no query, or one failed: then never again).
    int Sample();
    BOOL IsMeasuring() const { return m_bMeasuring; }
    int GetProcessorCount() const { return m_nProcessors; }
    const int* GetHistory() const { return m_History; }
    // This process's load; aMax and aName get the busiest process's load and name.
    int ProcessLoad(DWORD aOwnId, int& aMax, std::string& aName);

    // The graph's row for history value aValue in a graph aHeight high.
    static int GraphY(int aValue, int aHeight);
    // "%dbps" below 1024, else "%dkbps".
    static std::string FormatRate(DWORD aBitsPerSecond);
    // Hours and minutes since joining, "00:00" before.
    static std::string FormatElapsed(ULONGLONG aSeconds);
    // Forgets the previous process sample every bar shares (tests).
    static void ResetSharedSample();

private:
    typedef LONG (*Query)(ULONG, void*, ULONG, ULONG*);

    Query m_pQuery = nullptr;
    BOOL m_bMeasuring = TRUE;
    int m_nProcessors = 0;
    ULONGLONG m_qwPrevIdle = 0;
    ULONGLONG m_qwPrevTime = 0;
    int m_History[kHistory] = {};
    DWORD m_dwLastHigh = 0;
    BOOL m_bHadHigh = FALSE;
};
