/*
 * Builds one log line in a buffer the caller supplies, through chained << insertions that append
 * behind m_nLength and keep the text terminated. Text goes through KwRecorderAppend; integers and
 * pointers first try KwPlaceNumber, which writes the digits straight into the buffer, and fall
 * back on a local array and Advance when the whole number does not fit. Both ways stop at m_nSize
 * - 64, so a line that grows too long is cut. The hex flag carries over between insertions: HEX
 * sets it and the next integer uses it up.
 */
#include "KwLog.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "internal/KwLogText.h"
#include "KwUtilClasses.h"

// The recorder keeps the pointer and allocates nothing itself, so aBuf must outlive it. A NULL
// buffer is accepted: insertions then leave the length at 0.
CKwLog::CKwLogRecorder::CKwLogRecorder(char* aBuf, int aSize)
    : m_pBuf(aBuf), m_nSize(aSize), m_nLength(0), m_bHex(FALSE)
{
    reset();
}

void CKwLog::CKwLogRecorder::reset()
{
    // Every append terminates the text, so only its start needs clearing, not the whole (usually 2 KiB) buffer.
    if (m_pBuf && m_nSize > 0)
        m_pBuf[0] = '\0';
    m_nLength = 0;
    m_bHex = FALSE;
}

namespace {

// Advance's work, called directly by the text insertions.
inline void KwRecorderAppend(char* aBuf, int aSize, int& aLength, const char* aText)
{
    if (!aText || !aBuf)
        return;
    // The last 64 bytes stay out of reach of insertions: in a 2048 byte buffer the text ends at
    // 1984 at the latest, and a buffer of 64 bytes or less takes nothing.
    const int nMax = aSize - 64;
    if (nMax <= aLength)
        return;
    aLength += (int)KwCopyText(aBuf + aLength, aText, (size_t)(nMax - aLength));
}

} // namespace

void CKwLog::CKwLogRecorder::Advance(const char* aText)
{
    KwRecorderAppend(m_pBuf, m_nSize, m_nLength, aText);
}

// A char is logged as its number, not as a character: 'A' gives 65. Going through int, it also
// uses up a pending HEX.
CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(char aValue)
{
    return *this << (int)aValue;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(unsigned char aValue)
{
    return *this << (int)aValue;
}

// Widened to int before hex is applied, so -1 after HEX shows as ffffffff, not ffff.
CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(short aValue)
{
    return *this << (int)aValue;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(unsigned short aValue)
{
    return *this << (int)aValue;
}

namespace {

// "00" to "99" and "00" to "ff": numbers are written two digits a step.
struct CKwDigitPairs
{
    char m_Decimal[200];
    char m_Hex[512];
    constexpr CKwDigitPairs() : m_Decimal(), m_Hex()
    {
        // Pair i starts at 2 * i: 42 puts '4' at index 84 and '2' at 85.
        for (int i = 0; i < 100; ++i) {
            m_Decimal[2 * i] = (char)('0' + i / 10);
            m_Decimal[2 * i + 1] = (char)('0' + i % 10);
        }
        for (int i = 0; i < 256; ++i) {
            m_Hex[2 * i] = "0123456789abcdef"[i >> 4];
            m_Hex[2 * i + 1] = "0123456789abcdef"[i & 15];
        }
    }
};
constexpr CKwDigitPairs kDigitPairs;

// How many digits aMagnitude has (at least 1): from its bit length, without a division.
inline int KwDigitCount(unsigned long long aMagnitude, bool aHex)
{
    // Setting the lowest bit changes neither count: no power of the base above 1 is odd.
    const int nBits = 64 - __builtin_clzll(aMagnitude | 1);
    // A hex digit covers four bits, rounded up: 0x100 has 9 bits, and (9 + 3) / 4 gives 3 digits.
    if (aHex)
        return (nBits + 3) / 4;
    // Entry i is the smallest number with i + 1 digits. The guess for 64 bits is 19, the last
    // index, so no value reads past the table.
    static const unsigned long long kPowers[20] = {1ULL,
                                                   10ULL,
                                                   100ULL,
                                                   1000ULL,
                                                   10000ULL,
                                                   100000ULL,
                                                   1000000ULL,
                                                   10000000ULL,
                                                   100000000ULL,
                                                   1000000000ULL,
                                                   10000000000ULL,
                                                   100000000000ULL,
                                                   1000000000000ULL,
                                                   10000000000000ULL,
                                                   100000000000000ULL,
                                                   1000000000000000ULL,
                                                   10000000000000000ULL,
                                                   100000000000000000ULL,
                                                   1000000000000000000ULL,
                                                   10000000000000000000ULL};
    // nBits * log10(2), rounded down, is the count or one less.
    const int nGuess = (nBits * 1233) >> 12;
    // 999 and 1000 both have 10 bits and the guess 3 (12330 >> 12), but only 1000 reaches
    // kPowers[3], so they get 3 and 4 digits. Zero counts as 1 here, with the guess 0, and gets
    // one digit.
    return nGuess + ((aMagnitude | 1) >= kPowers[nGuess] ? 1 : 0);
}

// The digits of aMagnitude (and a minus first when aNegative), written backwards so that they end at aEnd; returns
// where they start.
char* KwDigitsBefore(char* aEnd, unsigned long long aMagnitude, bool aNegative, bool aHex)
{
    char* p = aEnd;
    if (aHex) {
        for (; aMagnitude >= 0x100; aMagnitude >>= 8) {
            p -= 2;
            ::memcpy(p, kDigitPairs.m_Hex + 2 * (aMagnitude & 0xFF), 2);
        }
        if (aMagnitude >= 0x10) {
            p -= 2;
            ::memcpy(p, kDigitPairs.m_Hex + 2 * aMagnitude, 2);
        } else {
            *--p = kDigitPairs.m_Hex[2 * aMagnitude + 1];
        }
    } else {
        // 12345 is written as 45, then 23, and the 1 left over goes in by itself, so there is no
        // leading zero.
        for (; aMagnitude >= 100; aMagnitude /= 100) {
            p -= 2;
            ::memcpy(p, kDigitPairs.m_Decimal + 2 * (aMagnitude % 100), 2);
        }
        if (aMagnitude >= 10) {
            p -= 2;
            ::memcpy(p, kDigitPairs.m_Decimal + 2 * aMagnitude, 2);
        } else {
            *--p = (char)('0' + aMagnitude);
        }
    }
    if (aNegative)
        *--p = '-';
    return p;
}

// An integer as "%d"/"%u" (or "%x" in hex) into aOut, terminated; returns the text.
const char* KwRecorderNumber(char (&aOut)[32], unsigned long long aMagnitude, bool aNegative, bool aHex)
{
    // 32 bytes hold even a minus, 20 digits and the terminator, and leave room in front of 16 hex
    // digits for a pointer's 0x.
    char* p = aOut + sizeof(aOut) - 1;
    *p = '\0';
    return KwDigitsBefore(p, aMagnitude, aNegative, aHex);
}

// Hex shows the value's own width in two's complement, as printf's "%x" does.
template <typename T>
const char* KwRecorderSigned(char (&aOut)[32], T aValue, bool aHex)
{
    // Goes through the unsigned type of the same width first: widening a negative int directly
    // would show 16 hex digits instead of 8.
    typedef typename std::make_unsigned<T>::type U;
    if (aHex)
        return KwRecorderNumber(aOut, (U)aValue, false, true);
    // Negating in unsigned arithmetic gives the right magnitude even for the lowest long long,
    // 9223372036854775808, which the signed type cannot hold.
    unsigned long long mag = aValue < 0 ? 0ULL - (unsigned long long)(long long)aValue : (unsigned long long)aValue;
    return KwRecorderNumber(aOut, mag, aValue < 0, false);
}

// Writes a number's text ("0x" first for a pointer) behind the recorder's text when all of it fits, so that it need
// not be formatted aside and copied; false when it does not fit (or there is no buffer), and nothing is written.
bool KwPlaceNumber(char* aBuf, int aSize, int& aLength, unsigned long long aMagnitude, bool aNegative, bool aHex,
                   bool aPointer)
{
    if (!aBuf || aSize - 64 <= aLength)
        return false;
    // The length must match exactly what KwDigitsBefore writes, because the digits are laid down
    // backwards from the end: too large a count would leave a gap, too small a one would overwrite
    // earlier text.
    const int nLen = KwDigitCount(aMagnitude, aHex) + (aNegative ? 1 : 0) + (aPointer ? 2 : 0);
    // With 4 characters of room 1234 goes in and 12345 is refused; the caller then formats it
    // aside and hands it to Advance.
    if (nLen > aSize - 64 - aLength)
        return false;
    char* pStart = aBuf + aLength;
    char* p = pStart + nLen;
    *p = '\0';
    KwDigitsBefore(p, aMagnitude, aNegative, aHex);
    if (aPointer) {
        pStart[0] = '0';
        pStart[1] = 'x';
    }
    aLength += nLen;
    return true;
}

template <typename T>
bool KwPlaceSigned(char* aBuf, int aSize, int& aLength, T aValue, bool aHex)
{
    typedef typename std::make_unsigned<T>::type U;
    if (aHex)
        return KwPlaceNumber(aBuf, aSize, aLength, (U)aValue, false, true, false);
    unsigned long long mag = aValue < 0 ? 0ULL - (unsigned long long)(long long)aValue : (unsigned long long)aValue;
    return KwPlaceNumber(aBuf, aSize, aLength, mag, aValue < 0, false, false);
}
} // namespace

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(int aValue)
{
    // The flag is read and cleared before anything is written, so HEX holds for one integer only,
    // even when that one does not fit.
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceSigned(m_pBuf, m_nSize, m_nLength, aValue, bHex)) {
        char sz[32];
        Advance(KwRecorderSigned(sz, aValue, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(unsigned int aValue)
{
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceNumber(m_pBuf, m_nSize, m_nLength, aValue, false, bHex, false)) {
        char sz[32];
        Advance(KwRecorderNumber(sz, aValue, false, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(long aValue)
{
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceSigned(m_pBuf, m_nSize, m_nLength, aValue, bHex)) {
        char sz[32];
        Advance(KwRecorderSigned(sz, aValue, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(unsigned long aValue)
{
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceNumber(m_pBuf, m_nSize, m_nLength, aValue, false, bHex, false)) {
        char sz[32];
        Advance(KwRecorderNumber(sz, aValue, false, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(long long aValue)
{
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceSigned(m_pBuf, m_nSize, m_nLength, aValue, bHex)) {
        char sz[32];
        Advance(KwRecorderSigned(sz, aValue, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(unsigned long long aValue)
{
    const bool bHex = GetHexFlag();
    SetHexFlag(FALSE);
    if (!KwPlaceNumber(m_pBuf, m_nSize, m_nLength, aValue, false, bHex, false)) {
        char sz[32];
        Advance(KwRecorderNumber(sz, aValue, false, bHex));
    }
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(float aValue)
{
    return *this << (double)aValue;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(double aValue)
{
    // For the largest double %f writes 309 digits before the point; with sign, point and six
    // decimals that is 317 characters, so 512 are enough.
    char sz[512];
    ::snprintf(sz, sizeof(sz), "%f", aValue);
    Advance(sz);
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(const char* aText)
{
    KwRecorderAppend(m_pBuf, m_nSize, m_nLength, aText);
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(const CKwString& aText)
{
    // Only the character pointer is passed on, so the text ends at the first NUL within the
    // string.
    if (!aText.empty())
        KwRecorderAppend(m_pBuf, m_nSize, m_nLength, aText.c_str());
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(const void* aPtr)
{
    // Pointers are in hex whatever the flag says, and leave the flag as it is; NULL shows as 0x0.
    if (KwPlaceNumber(m_pBuf, m_nSize, m_nLength, (unsigned long long)(uintptr_t)aPtr, false, true, true))
        return *this;
    char sz[32];
    char* p = const_cast<char*>(KwRecorderNumber(sz, (unsigned long long)(uintptr_t)aPtr, false, true));
    *--p = 'x';
    *--p = '0';
    Advance(p);
    return *this;
}

CKwLog::CKwLogRecorder& CKwLog::CKwLogRecorder::operator<<(Ordix aOrdix)
{
    // DEC is needed only to take back a HEX that no integer has used yet.
    if (aOrdix == HEX)
        SetHexFlag(TRUE);
    else if (aOrdix == DEC)
        SetHexFlag(FALSE);
    return *this;
}
