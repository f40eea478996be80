#pragma once
// A time or a span: seconds and microseconds. After normalisation the microseconds lie in (-1000000, 1000000)
// and carry the sign of the seconds (any sign when the seconds are 0). A plain value type, usable from any thread.
#include <cstdint>

#include "KwFrameworkExport.h"
#include "KwPlatformTypes.h"

struct timeval;

class KW_FRAMEWORK_EXPORT CKwTimeValue
{
public:
    CKwTimeValue() : m_lSec(0), m_lUsec(0) {}
    // Microseconds 0; not normalised.
    explicit CKwTimeValue(long aSec) : m_lSec(aSec), m_lUsec(0) {}
    // So that a plain integer literal means seconds, not an ambiguous choice between long and double.
    explicit CKwTimeValue(int aSec) : m_lSec(aSec), m_lUsec(0) {}
    CKwTimeValue(long aSec, long aUsec) { Set(aSec, aUsec); }
    explicit CKwTimeValue(const timeval& aTv) { Set(aTv); }
    explicit CKwTimeValue(double aSec) { Set(aSec); }

    void Set(long aSec, long aUsec)
    {
        m_lSec = aSec;
        m_lUsec = aUsec;
        Normalize();
    }
    void Set(const timeval& aTv);
    // Seconds truncated toward zero; microseconds the truncated fraction.
    void Set(double aSec);
    // Truncating division; not normalised further.
    void SetByTotalMsec(long aMilliseconds)
    {
        m_lSec = aMilliseconds / 1000;
        m_lUsec = (aMilliseconds % 1000) * 1000;
    }

    long GetSec() const { return m_lSec; }
    long GetUsec() const { return m_lUsec; }
    int64_t GetTotalInMsec() const { return (int64_t)m_lSec * 1000 + m_lUsec / 1000; }
    int64_t GetTotalInUsec() const { return (int64_t)m_lSec * 1000000 + m_lUsec; }

    CKwTimeValue& operator+=(const CKwTimeValue& aRight)
    {
        Set(m_lSec + aRight.m_lSec, m_lUsec + aRight.m_lUsec);
        return *this;
    }
    CKwTimeValue& operator-=(const CKwTimeValue& aRight)
    {
        Set(m_lSec - aRight.m_lSec, m_lUsec - aRight.m_lUsec);
        return *this;
    }

    // Wall-clock time since 1970-01-01 00:00 UTC: for stamps and log lines.
    static CKwTimeValue GetTimeOfDay();
    // Monotonic time (the platform's tick clock): what timers are judged by, unaffected by wall-clock changes.
    static CKwTimeValue GetMonotonicTime();

    static const CKwTimeValue s_tvZero;
    static const CKwTimeValue s_tvMax; // no time limit

private:
    // Inline: every sum and difference of the timer queues' hot path normalises.
    void Normalize()
    {
        // Division carries the whole excess at once; the result equals stepping a second at a time.
        if (m_lUsec >= 1000000 || m_lUsec <= -1000000) {
            m_lSec += m_lUsec / 1000000;
            m_lUsec %= 1000000;
        }
        if (m_lSec >= 1 && m_lUsec < 0) {
            --m_lSec;
            m_lUsec += 1000000;
        } else if (m_lSec < 0 && m_lUsec > 0) {
            ++m_lSec;
            m_lUsec -= 1000000;
        }
    }

    long m_lSec;
    long m_lUsec;
};

inline CKwTimeValue operator+(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    CKwTimeValue tv(aLeft);
    tv += aRight;
    return tv;
}
inline CKwTimeValue operator-(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    CKwTimeValue tv(aLeft);
    tv -= aRight;
    return tv;
}
inline bool operator==(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return aLeft.GetSec() == aRight.GetSec() && aLeft.GetUsec() == aRight.GetUsec();
}
inline bool operator!=(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return !(aLeft == aRight);
}
inline bool operator<(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return aLeft.GetSec() < aRight.GetSec() ||
           (aLeft.GetSec() == aRight.GetSec() && aLeft.GetUsec() < aRight.GetUsec());
}
inline bool operator>(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return aRight < aLeft;
}
inline bool operator<=(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return !(aRight < aLeft);
}
inline bool operator>=(const CKwTimeValue& aLeft, const CKwTimeValue& aRight)
{
    return !(aLeft < aRight);
}
