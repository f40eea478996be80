#include "KwTimeValue.h"

#include <sys/time.h>

#include "KwPlatformClock.h"

const CKwTimeValue CKwTimeValue::s_tvZero(0, 0);
const CKwTimeValue CKwTimeValue::s_tvMax(2147483647L, 999999L);

void CKwTimeValue::Set(const timeval& aTv)
{
    Set((long)aTv.tv_sec, (long)aTv.tv_usec);
}

void CKwTimeValue::Set(double aSec)
{
    long sec = (long)aSec; // truncates toward zero
    long usec = (long)((aSec - sec) * 1000000.0);
    Set(sec, usec);
}

CKwTimeValue CKwTimeValue::GetTimeOfDay()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    uint64_t t = ((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    const uint64_t kEpoch1970 = 116444736000000000ULL; // 1970-01-01 in 100-ns units since 1601-01-01
    t -= kEpoch1970;
    return CKwTimeValue((long)(t / 10000000ULL), (long)((t % 10000000ULL) / 10));
}

CKwTimeValue CKwTimeValue::GetMonotonicTime()
{
    ULONGLONG ms = GetTickCount64();
    return CKwTimeValue((long)(ms / 1000), (long)((ms % 1000) * 1000));
}
