/*
 * Walks a format string once and turns conversions into text for an output cursor, which either
 * stores or only counts. The four entry points share ZrBoundedPrint, which sets up the cursor,
 * runs ZrFormat and, when storing, writes the final NUL. Numbers are built as 8-bit characters in
 * a local array, integers from its right end and doubles from its left, then padded by
 * ZrEmitPadded. Text of the other character width goes through the code page in chunks, once to
 * measure and once to write. A false from the cursor travels up and makes ZrFormat return -1.
 */
#include "ZrSnprintf.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "ZrAnsiText.h"

namespace {

constexpr int kZrNumberRoom = 512; // converted text of one number (integers use at most 511)
constexpr int kZrDigitCap = 80; // digit generator work buffer
constexpr int kZrDigitMaxCount = 78; // digits asked of the generator at most
constexpr int kZrBigDigits = 320; // integer digits of the largest double
constexpr int kZrDigitRoom = kZrDigitCap + kZrBigDigits + 2;
constexpr int kZrPrecisionCap = 511;

// Output cursor: the next position, the position kept for the NUL, and the count produced. A null next position
// counts without storing. The first character that does not fit stops the engine.
template <typename C>
struct ZrOutCursor
{
    // Null for the whole run or not at all. When storing, it never passes m_pEnd, so the NUL has a
    // place wherever the engine stops.
    C* m_pNext = nullptr;
    C* m_pEnd = nullptr;
    int64_t m_nCount = 0;
    bool m_bFull = false;

    bool Counting() const { return m_pNext == nullptr; }
    // While counting, room is unlimited, so ZrEmitWideAsAnsi uses its whole chunk buffer and does
    // not take its cut-off path.
    int64_t Room() const { return Counting() ? INT64_MAX : m_pEnd - m_pNext; }

    bool Put(C aChar)
    {
        if (Counting()) {
            ++m_nCount;
            return true;
        }
        if (m_pNext >= m_pEnd) {
            m_bFull = true;
            return false;
        }
        *m_pNext++ = aChar;
        ++m_nCount;
        return true;
    }

    // A run costs one addition while counting, so a width of INT_MAX is cheap there. When storing,
    // the loop ends at the first character that does not fit.
    bool Repeat(C aChar, int64_t aTimes)
    {
        if (aTimes <= 0)
            return true;
        if (Counting()) {
            m_nCount += aTimes;
            return true;
        }
        for (int64_t i = 0; i < aTimes; ++i)
            if (!Put(aChar))
                return false;
        return true;
    }

    template <typename S>
    bool Write(const S* aText, int64_t aLength)
    {
        if (Counting()) {
            m_nCount += aLength;
            return true;
        }
        for (int64_t i = 0; i < aLength; ++i)
            if (!Put(static_cast<C>(aText[i])))
                return false;
        return true;
    }
};

// One parsed conversion, made fresh for each % so that no flag carries over to the next. Width and
// precision use -1 for absent, because 0 is a real precision: %.0f drops the decimals while %f
// prints six.
struct ZrSpec
{
    bool m_bLeft = false;
    bool m_bPlus = false;
    bool m_bBlank = false;
    bool m_bAlt = false;
    bool m_bZero = false;
    int m_nWidth = -1;
    int m_nPrecision = -1;
    enum Size
    {
        kNone,
        kLong,
        kShort,
        kInt64
    } m_eSize = kNone;
};

bool ZrIsSign(int aChar)
{
    return aChar == '-' || aChar == '+' || aChar == ' ';
}

// Writes aText (aLength characters, counted aPositions wide) padded to the width.
template <typename C, typename S>
bool ZrEmitPadded(ZrOutCursor<C>& aOut, const ZrSpec& aSpec, C aPad, const S* aText, int64_t aLength,
                  int64_t aPositions)
{
    // The width is a minimum: longer text is written whole. aPositions can differ from aLength: a
    // %3C whose character becomes two bytes still gets two blanks, four bytes in all.
    int64_t pad = aSpec.m_nWidth > aPositions ? aSpec.m_nWidth - aPositions : 0;
    if (aSpec.m_bLeft)
        return aOut.Write(aText, aLength) && aOut.Repeat(C(' '), pad);
    // Zeros go between the sign and the digits: -42 in width 6 becomes -00042.
    if (aPad == C('0') && aLength > 0 && ZrIsSign(aText[0]))
        return aOut.Put(static_cast<C>(aText[0])) && aOut.Repeat(aPad, pad) && aOut.Write(aText + 1, aLength - 1);
    return aOut.Repeat(aPad, pad) && aOut.Write(aText, aLength);
}

template <typename C>
C ZrNumberPad(const ZrSpec& aSpec)
{
    return aSpec.m_bZero ? C('0') : C(' ');
}

// Integer text, built from the right of aRoom; returns its first character.
char* ZrIntegerText(char* aEnd, uint64_t aMagnitude, bool aNegative, unsigned aBase, bool aUpper, const ZrSpec& aSpec,
                    char aConversion)
{
    const char* digits = aUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    // Digits come out lowest first, so the text grows leftwards from one past the end of the
    // caller's array. The loop runs at least once, so zero gives one digit, also with precision 0.
    char* p = aEnd;
    do {
        *--p = digits[aMagnitude % aBase];
        aMagnitude /= aBase;
    } while (aMagnitude != 0);
    // Noted before the precision adds zeros: a zero value gets no 0x, and once padded to 000 it
    // could no longer be told by its length.
    bool zero = (p[0] == '0' && aEnd - p == 1);
    int precision = aSpec.m_nPrecision > kZrPrecisionCap ? kZrPrecisionCap : aSpec.m_nPrecision;
    while (aEnd - p < precision)
        *--p = '0';
    // The # flag only makes sure that octal text starts with 0: 8 gives 010, and with precision 3
    // the padding has already made it 010, so nothing is added.
    if (aConversion == 'o' && aSpec.m_bAlt && *p != '0')
        *--p = '0';
    if ((aConversion == 'x' || aConversion == 'X') && aSpec.m_bAlt && !zero) {
        *--p = aConversion;
        *--p = '0';
    }
    // The sign goes in last so that it stands before any precision zeros. A minus wins over plus,
    // and plus over blank.
    if (aConversion == 'd' || aConversion == 'i') {
        if (aNegative)
            *--p = '-';
        else if (aSpec.m_bPlus)
            *--p = '+';
        else if (aSpec.m_bBlank)
            *--p = ' ';
    }
    return p;
}

// Exact decimal digits of an integral double of 2^31 or more, most significant first. Returns the count.
int ZrBigIntegerDigits(double aValue, char* aOut)
{
    int exponent = 0;
    // frexp gives a mantissa in [0.5, 1), and scaling it by 2^53 makes the whole significand an
    // integer without loss.
    double mantissa = std::frexp(aValue, &exponent);
    uint64_t bits = static_cast<uint64_t>(std::ldexp(mantissa, 53));
    exponent -= 53;
    // Values below 2^53 need a right shift instead. For 2^31 the exponent is 32 - 53 = -21 and
    // bits is 2^52, so the shift gives 2^31; the bits lost are zeros because the value is
    // integral.
    if (exponent < 0) {
        bits >>= -exponent;
        exponent = 0;
    }
    // Lowest limb first. The largest double is below 2^1024, which takes 32 limbs.
    uint32_t limbs[36] = {};
    int count = 0;
    limbs[count++] = static_cast<uint32_t>(bits);
    limbs[count++] = static_cast<uint32_t>(bits >> 32);
    // Each pass doubles the whole number: the top bit of a limb moves into the next one, and a
    // carry out of the last adds a limb.
    for (int shift = 0; shift < exponent; ++shift) {
        uint32_t carry = 0;
        for (int i = 0; i < count; ++i) {
            uint32_t next = limbs[i] >> 31;
            limbs[i] = (limbs[i] << 1) | carry;
            carry = next;
        }
        if (carry)
            limbs[count++] = carry;
    }
    char reversed[kZrBigDigits + 16];
    int produced = 0;
    // Each round divides the number by 10^9 and keeps the remainder, its lowest nine digits. The
    // remainder stays below 10^9, so each partial quotient fits in 32 bits.
    while (count > 0) {
        uint64_t remainder = 0;
        for (int i = count - 1; i >= 0; --i) {
            uint64_t cur = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(cur / 1000000000u);
            remainder = cur % 1000000000u;
        }
        while (count > 0 && limbs[count - 1] == 0)
            --count;
        for (int i = 0; i < 9; ++i) {
            reversed[produced++] = static_cast<char>('0' + remainder % 10);
            remainder /= 10;
        }
    }
    // The last round writes nine digits too, so its leading zeros come off here: 2147483648 takes
    // two rounds, 18 digits, eight of them leading zeros.
    while (produced > 1 && reversed[produced - 1] == '0')
        --produced;
    for (int i = 0; i < produced; ++i)
        aOut[i] = reversed[produced - 1 - i];
    return produced;
}

// The digit generator: digits of aValue >= 0 and the decimal exponent (the point's place after the first digit).
int ZrGenerateDigits(double aValue, int aCount, bool aFixed, char* aDigits, int* aExponent)
{
    // The digits read as 0.d1d2d3 times 10 to *aExponent: those of 42 start with 42 and have
    // exponent 2, those of 0.005 start with 5 and have exponent -2. aCount means decimals when
    // aFixed is set, and significant digits otherwise.
    if (aCount > kZrDigitMaxCount)
        aCount = kZrDigitMaxCount;
    int cap = kZrDigitCap;
    double integral = 0;
    double fraction = std::modf(aValue, &integral);
    int length = 0;
    int exponent = 0;
    if (integral != 0) {
        if (integral < 2147483648.0) {
            char reversed[16];
            int produced = 0;
            double rest = integral;
            while (rest != 0) {
                // Peels off the last digit: 42 * 0.1 is 4.2, the whole part is 4, and (0.2 + 0.03)
                // * 10 truncates to 2. The 0.03 keeps a product slightly below its true value from
                // losing one.
                double t = rest * 0.1;
                double whole = 0;
                std::modf(t, &whole);
                reversed[produced++] = static_cast<char>('0' + static_cast<int>((t - whole + 0.03) * 10));
                rest = whole;
            }
            for (int i = 0; i < produced; ++i)
                aDigits[i] = reversed[produced - 1 - i];
            length = produced;
        } else {
            // Beyond a 32-bit integer part the digits are exact, and the work buffer grows by them.
            length = ZrBigIntegerDigits(integral, aDigits);
            cap = kZrDigitCap + length;
        }
        exponent = length;
    } else if (fraction > 0) {
        // Leading zeros after the point move into the exponent, so the first digit produced is not
        // zero.
        while (fraction * 10 < 1) {
            fraction *= 10;
            --exponent;
        }
    }
    // The number of digits to keep. For 12.345 with two decimals it is 2 + 2 = 4; for 0.005 it is
    // 2 - 2 = 0, so a digit appears only if rounding carries.
    int limit = aFixed ? aCount + exponent : aCount;
    // Too small to round up at the last place: 0.0005 with two decimals has exponent -3 and limit
    // -1. With no digits and exponent -2, the f branch prints 0.00.
    if (limit < 0) {
        *aExponent = -aCount;
        return 0;
    }
    // Runs one place past limit, since the digit at limit decides the rounding. When the integer
    // part already has more digits than that, as 12345 for three significant digits, one of its
    // own digits decides.
    while (length <= limit && length < cap) {
        fraction *= 10;
        int digit = static_cast<int>(fraction);
        fraction -= digit;
        aDigits[length++] = static_cast<char>('0' + digit);
    }
    if (limit < cap) {
        // Adding 5 pushes a deciding digit of 5 or more past '9', and the loop carries to the
        // left. 9.96 with one decimal: 996 with limit 2 becomes 100 with exponent 2 and limit 3,
        // printed as 10.0.
        aDigits[limit] = static_cast<char>(aDigits[limit] + 5);
        int i = limit;
        while (i > 0 && aDigits[i] > '9') {
            aDigits[i] = '0';
            ++aDigits[--i];
        }
        if (aDigits[0] > '9') {
            aDigits[0] = '1';
            ++exponent;
            if (aFixed)
                ++limit; // the carry left zeros behind, up to the old limit
        }
        length = limit;
    } else {
        // Reached when 12.5 is asked for 78 decimals: limit is 80, the digit at that place was not
        // made, and the text stops at 79 digits without rounding.
        length = cap - 1;
    }
    *aExponent = exponent;
    return length;
}

// Returns the position after the last digit. An exponent of -5 gives -05 with a minimum of 2
// digits and -5 with a minimum of 1.
char* ZrPutExponent(char* aOut, int aExponent, int aMinDigits)
{
    *aOut++ = aExponent < 0 ? '-' : '+';
    int magnitude = aExponent < 0 ? -aExponent : aExponent;
    char reversed[8];
    int produced = 0;
    do {
        reversed[produced++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (produced < aMinDigits)
        reversed[produced++] = '0';
    while (produced > 0)
        *aOut++ = reversed[--produced];
    return aOut;
}

// Floating text for e E f g G into aOut (room kZrNumberRoom); returns the length.
int ZrDoubleText(char* aOut, double aValue, char aConversion, const ZrSpec& aSpec)
{
    // Neither value can be split into digits, so both leave before the generator is called. The
    // text carries no sign.
    if (std::isnan(aValue) || std::isinf(aValue)) {
        const char* text = std::isnan(aValue) ? "nan" : "inf";
        aOut[0] = text[0];
        aOut[1] = text[1];
        aOut[2] = text[2];
        return 3;
    }
    char* p = aOut;
    if (aValue < 0) {
        *p++ = '-';
        aValue = -aValue;
    } else if (aSpec.m_bPlus) {
        *p++ = '+';
    } else if (aSpec.m_bBlank) {
        *p++ = ' ';
    }
    char digits[kZrDigitRoom];
    int exponent = 0;
    int precision = aSpec.m_nPrecision < 0 ? 6 : aSpec.m_nPrecision;
    if (precision > kZrPrecisionCap)
        precision = kZrPrecisionCap; // the generator gives at most 78 digits anyway
    if (aConversion == 'f') {
        int count = ZrGenerateDigits(aValue, precision, true, digits, &exponent);
        // The first exponent digits are the integer part and the rest are decimals: 12345 with
        // exponent 3 prints as 123.45.
        if (exponent > 0) {
            for (int i = 0; i < exponent; ++i)
                *p++ = i < count ? digits[i] : '0';
            if (precision > 0 || aSpec.m_bAlt)
                *p++ = '.';
            for (int i = exponent; i < count; ++i)
                *p++ = digits[i];
        } else {
            *p++ = '0';
            // With nothing before the point, a negative exponent gives the zeros after it: digit 5
            // with exponent -2 prints as 0.005.
            if (precision > 0) {
                *p++ = '.';
                for (int i = 0; i < -exponent; ++i)
                    *p++ = '0';
                for (int i = 0; i < count; ++i)
                    *p++ = digits[i];
            } else if (aSpec.m_bAlt) {
                *p++ = '.';
            }
        }
        return static_cast<int>(p - aOut);
    }
    if (aConversion == 'e' || aConversion == 'E') {
        // One digit stands before the point, hence precision + 1 digits here and exponent - 1
        // below: 12345.678 with precision 2 keeps 123 and exponent 5, and prints as 1.23e+04.
        int count = ZrGenerateDigits(aValue, precision + 1, false, digits, &exponent);
        *p++ = count > 0 ? digits[0] : '0';
        if (precision > 0 || aSpec.m_bAlt)
            *p++ = '.';
        for (int i = 1; i < count; ++i)
            *p++ = digits[i];
        *p++ = aConversion;
        // Zero has no exponent of its own: print +00 rather than -01.
        p = ZrPutExponent(p, aValue == 0 ? 0 : exponent - 1, 2);
        return static_cast<int>(p - aOut);
    }
    // g, G
    if (precision == 0)
        precision = 1;
    int count = ZrGenerateDigits(aValue, precision, false, digits, &exponent);
    if (count == 0)
        digits[count++] = '0';
    // Trailing zeros are dropped even with #, which here only keeps or adds the point.
    while (count > 1 && digits[count - 1] == '0')
        --count;
    char* start = p;
    // Power form is used for an exponent under -3, or when the digits left end more than four
    // places before the point: 100000 keeps 1 with exponent 6 and gives 1.e+5, while 10000 has 5 -
    // 1 = 4 and stays 10000.
    if (exponent < -3 || (exponent >= 0 && exponent - count > 4)) {
        *p++ = digits[0];
        *p++ = '.';
        for (int i = 1; i < count; ++i)
            *p++ = digits[i];
        *p++ = aConversion == 'G' ? 'E' : 'e';
        p = ZrPutExponent(p, exponent - 1, 1);
    } else if (exponent <= 0) {
        // No 0 is written before the point, so 0.5 prints as .5. A first digit of 0 means that the
        // value itself is zero, which prints as a plain 0.
        if (digits[0] != '0')
            *p++ = '.';
        for (int i = 0; i < -exponent; ++i)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = digits[i];
    } else {
        // Zeros fill the places between the last kept digit and the point: 1234567 in six digits
        // is 123457 with exponent 7 and prints as 1234570.
        for (int i = 0; i < count || i < exponent; ++i) {
            if (i == exponent)
                *p++ = '.';
            *p++ = i < count ? digits[i] : '0';
        }
        if (count <= exponent)
            *p++ = '.';
    }
    bool hasPoint = false;
    for (char* q = start; q < p; ++q)
        hasPoint = hasPoint || *q == '.';
    if (p > start && p[-1] == '.' && !aSpec.m_bAlt)
        --p;
    else if (aSpec.m_bAlt && !hasPoint)
        *p++ = '.';
    return static_cast<int>(p - aOut);
}

template <typename S>
int64_t ZrBoundedLength(const S* aText, int aPrecision)
{
    int64_t length = 0;
    // The precision is tested before the character is read, so text given with a precision needs
    // no NUL within that many characters.
    while ((aPrecision < 0 || length < aPrecision) && aText[length] != 0)
        ++length;
    return length;
}

// The next chunk of at most 128 code units that does not end inside a surrogate pair.
int ZrWideChunk(const WCHAR* aText, int64_t aLeft)
{
    int chunk = aLeft > 128 ? 128 : static_cast<int>(aLeft);
    // A high surrogate in last place is left for the next chunk, so that the pair is converted
    // together. The test for more than one unit keeps the chunk from shrinking to nothing.
    if (chunk > 1 && chunk < aLeft && aText[chunk - 1] >= 0xD800 && aText[chunk - 1] < 0xDC00)
        --chunk;
    return chunk;
}

// UTF-16 text into the 8-bit output through the ANSI code page, chunk by chunk (no heap).
bool ZrEmitWideAsAnsi(ZrOutCursor<char>& aOut, const ZrSpec& aSpec, const WCHAR* aText)
{
    // Precision counts UTF-16 units of the source but width counts bytes of the result, so the
    // text is converted once just to learn the padding that goes before it.
    int64_t units = ZrBoundedLength(aText, aSpec.m_nPrecision);
    char chunkText[256];
    int64_t bytes = 0;
    for (int64_t done = 0; done < units;) {
        int used = 0;
        int chunk = ZrWideChunk(aText + done, units - done);
        bytes += Zr_WideToAnsi(aText + done, chunk, chunkText, sizeof(chunkText), &used);
        // Without progress the same chunk would repeat for ever, so the loop gives up; the second
        // pass ends in the same way.
        if (used == 0)
            break;
        done += used;
    }
    int64_t pad = aSpec.m_nWidth > bytes ? aSpec.m_nWidth - bytes : 0;
    if (!aSpec.m_bLeft && !aOut.Repeat(' ', pad))
        return false;
    for (int64_t done = 0; done < units;) {
        int used = 0;
        int chunk = ZrWideChunk(aText + done, units - done);
        int64_t room = aOut.Room();
        int stored = Zr_WideToAnsi(aText + done, chunk, chunkText, room < 256 ? static_cast<int>(room) : 256, &used);
        if (!aOut.Write(chunkText, stored))
            return false;
        // Units left over from a full-size buffer go into the next chunk; left over with less
        // room, they mean that the output is full.
        if (used < chunk && room < 256) {
            aOut.m_bFull = true; // cut to the room left
            return false;
        }
        if (used == 0)
            break;
        done += used;
    }
    return !aSpec.m_bLeft || aOut.Repeat(' ', pad);
}

// 8-bit text into the UTF-16 output through the ANSI code page.
bool ZrEmitAnsiAsWide(ZrOutCursor<WCHAR>& aOut, const ZrSpec& aSpec, const char* aText)
{
    int64_t bytes = ZrBoundedLength(aText, aSpec.m_nPrecision);
    WCHAR chunkText[128];
    int64_t units = 0;
    for (int64_t done = 0; done < bytes;) {
        int used = 0;
        // done moves by the bytes reported as used, not by the chunk size, so bytes left over at
        // the end of a chunk open the next one.
        int chunk = bytes - done > 128 ? 128 : static_cast<int>(bytes - done);
        units += Zr_AnsiToWide(aText + done, chunk, chunkText, 128, &used);
        if (used == 0)
            break;
        done += used;
    }
    int64_t pad = aSpec.m_nWidth > units ? aSpec.m_nWidth - units : 0;
    if (!aSpec.m_bLeft && !aOut.Repeat(u' ', pad))
        return false;
    for (int64_t done = 0; done < bytes;) {
        int used = 0;
        int chunk = bytes - done > 128 ? 128 : static_cast<int>(bytes - done);
        int stored = Zr_AnsiToWide(aText + done, chunk, chunkText, 128, &used);
        if (!aOut.Write(chunkText, stored))
            return false;
        if (used == 0)
            break;
        done += used;
    }
    return !aSpec.m_bLeft || aOut.Repeat(u' ', pad);
}

template <typename C>
bool ZrEmitString(ZrOutCursor<C>& aOut, const ZrSpec& aSpec, const C* aText)
{
    static const char kNull[] = "(null)";
    // A null string prints as (null), cut and padded like other text: %.3s gives (nu.
    if (!aText) {
        int64_t length = ZrBoundedLength(kNull, aSpec.m_nPrecision);
        return ZrEmitPadded(aOut, aSpec, C(' '), kNull, length, length);
    }
    int64_t length = ZrBoundedLength(aText, aSpec.m_nPrecision);
    return ZrEmitPadded(aOut, aSpec, C(' '), aText, length, length);
}

// Reads decimal digits, saturating so that no width or precision can overflow.
template <typename C>
int ZrReadNumber(const C*& aAt)
{
    // With no digit at the position the result is 0, so %.f means precision 0. Clamping after each
    // digit keeps value within INT_MAX * 10 + 9.
    int64_t value = 0;
    while (*aAt >= C('0') && *aAt <= C('9')) {
        value = value * 10 + (*aAt - C('0'));
        if (value > INT_MAX)
            value = INT_MAX;
        ++aAt;
    }
    return static_cast<int>(value);
}

// The engine; returns the count produced, or -1 when the buffer filled.
template <typename C>
int64_t ZrFormat(ZrOutCursor<C>& aOut, const C* aFormat, va_list aArgs)
{
    constexpr bool kWide = sizeof(C) == 2;
    const C* at = aFormat;
    while (*at) {
        if (*at != C('%')) {
            if (!aOut.Put(*at++))
                return -1;
            continue;
        }
        ++at;
        ZrSpec spec;
        for (;; ++at) {
            if (*at == C('-'))
                spec.m_bLeft = true;
            else if (*at == C('+'))
                spec.m_bPlus = true;
            else if (*at == C(' '))
                spec.m_bBlank = true;
            else if (*at == C('#'))
                spec.m_bAlt = true;
            else if (*at == C('0'))
                spec.m_bZero = true;
            else
                break;
        }
        if (*at == C('*')) {
            ++at;
            int width = va_arg(aArgs, int);
            // A negative width argument means left alignment in its absolute value. INT_MIN has no
            // positive counterpart in int, so it becomes INT_MAX.
            if (width < 0) {
                spec.m_bLeft = true;
                width = width == INT_MIN ? INT_MAX : -width;
            }
            spec.m_nWidth = width;
        } else if (*at >= C('0') && *at <= C('9')) {
            spec.m_nWidth = ZrReadNumber(at);
        }
        if (*at == C('.')) {
            ++at;
            if (*at == C('*')) {
                ++at;
                int precision = va_arg(aArgs, int);
                spec.m_nPrecision = precision < 0 ? 0 : precision;
            } else {
                spec.m_nPrecision = ZrReadNumber(at);
            }
        }
        if (at[0] == C('I') && at[1] == C('6') && at[2] == C('4')) {
            spec.m_eSize = ZrSpec::kInt64;
            at += 3;
        } else if (*at == C('q')) {
            spec.m_eSize = ZrSpec::kInt64;
            ++at;
        } else if (*at == C('l')) {
            spec.m_eSize = ZrSpec::kLong;
            ++at;
        } else if (*at == C('h')) {
            spec.m_eSize = ZrSpec::kShort;
            ++at;
        }
        // A format that ends inside a conversion prints nothing for it, and the count so far is
        // returned.
        if (*at == 0)
            break;
        C conversion = *at++;
        char text[kZrNumberRoom];
        char* end = text + kZrNumberRoom;
        bool ok = true;
        switch (conversion) {
        case C('d'):
        case C('i'): {
            int64_t value;
            // Without I64 or q an int is read, also for l. With h the promoted int is narrowed, so
            // 65537 prints as 1.
            if (spec.m_eSize == ZrSpec::kInt64)
                value = va_arg(aArgs, long long);
            else if (spec.m_eSize == ZrSpec::kShort)
                value = static_cast<short>(va_arg(aArgs, int));
            else
                value = va_arg(aArgs, int);
            // Negating after the cast to unsigned works for the lowest value too: INT64_MIN gives
            // 2^63, which int64_t cannot hold.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            char* p = ZrIntegerText(end, magnitude, value < 0, 10, false, spec, 'd');
            ok = ZrEmitPadded(aOut, spec, ZrNumberPad<C>(spec), p, end - p, end - p);
            break;
        }
        case C('u'):
        case C('o'):
        case C('x'):
        case C('X'): {
            uint64_t value;
            if (spec.m_eSize == ZrSpec::kInt64)
                value = va_arg(aArgs, unsigned long long);
            else if (spec.m_eSize == ZrSpec::kShort)
                value = static_cast<unsigned short>(va_arg(aArgs, unsigned));
            else
                value = va_arg(aArgs, unsigned);
            unsigned base = conversion == C('u') ? 10 : conversion == C('o') ? 8 : 16;
            char letter = static_cast<char>(conversion);
            char* p = ZrIntegerText(end, value, false, base, conversion == C('X'), spec, letter);
            ok = ZrEmitPadded(aOut, spec, ZrNumberPad<C>(spec), p, end - p, end - p);
            break;
        }
        case C('p'): {
            uintptr_t value = reinterpret_cast<uintptr_t>(va_arg(aArgs, void*));
            // The copy drops precision and #, so a pointer prints as bare lowercase hex digits;
            // the width still comes from spec.
            ZrSpec plain = spec;
            plain.m_nPrecision = -1;
            plain.m_bAlt = false;
            char* p = ZrIntegerText(end, value, false, 16, false, plain, 'p');
            ok = ZrEmitPadded(aOut, spec, C(' '), p, end - p, end - p);
            break;
        }
        case C('c'):
        case C('C'): {
            int value = va_arg(aArgs, int);
            if (kWide) {
                C unit = static_cast<C>(value & 0xFFFF);
                ok = ZrEmitPadded(aOut, spec, C(' '), &unit, 1, 1);
            } else if (conversion == C('C') || spec.m_eSize == ZrSpec::kLong) {
                char16_t unit = static_cast<char16_t>(value & 0xFFFF);
                char bytes[4] = {static_cast<char>(unit & 0xFF)};
                int count = 1;
                // Units below 256 go out as the byte itself, without the code page. Others can
                // take several bytes, and one that converts to none becomes a question mark.
                if (unit >= 256) {
                    count = Zr_WideToAnsi(&unit, 1, bytes, sizeof(bytes), nullptr);
                    if (count == 0)
                        bytes[count++] = '?';
                }
                ok = ZrEmitPadded(aOut, spec, C(' '), bytes, count, 1);
            } else {
                char byte = static_cast<char>(value & 0xFF);
                ok = ZrEmitPadded(aOut, spec, C(' '), &byte, 1, 1);
            }
            break;
        }
        case C('s'):
        case C('S'): {
            bool other = kWide ? (conversion == C('S') || spec.m_eSize == ZrSpec::kShort)
                               : (conversion == C('S') || spec.m_eSize == ZrSpec::kLong);
            // The constexpr test below discards the branch for the other character type, whose
            // converter takes a different cursor and would not compile.
            if (!other) {
                ok = ZrEmitString(aOut, spec, va_arg(aArgs, const C*));
            } else if constexpr (kWide) {
                const char* value = va_arg(aArgs, const char*);
                ok = value ? ZrEmitAnsiAsWide(aOut, spec, value) : ZrEmitString<C>(aOut, spec, nullptr);
            } else {
                const WCHAR* value = va_arg(aArgs, const WCHAR*);
                ok = value ? ZrEmitWideAsAnsi(aOut, spec, value) : ZrEmitString<C>(aOut, spec, nullptr);
            }
            break;
        }
        case C('e'):
        case C('E'):
        case C('f'):
        case C('g'):
        case C('G'): {
            double value = va_arg(aArgs, double);
            int length = ZrDoubleText(text, value, static_cast<char>(conversion), spec);
            ok = ZrEmitPadded(aOut, spec, ZrNumberPad<C>(spec), text, length, length);
            break;
        }
        case C('n'):
            // The target is consumed and left untouched (see the header).
            (void)va_arg(aArgs, void*);
            break;
        case C('%'): {
            char percent = '%';
            ok = ZrEmitPadded(aOut, spec, C(' '), &percent, 1, 1);
            break;
        }
        default: {
            // An unknown conversion shows as % and its letter, padded to the width. It consumes no
            // argument, so the next conversion reads the one still waiting.
            C unknown[2] = {C('%'), conversion};
            ok = ZrEmitPadded(aOut, spec, C(' '), unknown, 2, 2);
            break;
        }
        }
        if (!ok)
            return -1;
    }
    return aOut.m_nCount;
}

template <typename C>
int ZrBoundedPrint(C* aBuffer, int aSize, const C* aFormat, va_list aArgs)
{
    if (!aFormat) {
        if (aBuffer && aSize > 0)
            aBuffer[0] = 0;
        return 0;
    }
    ZrOutCursor<C> out;
    if (aBuffer && aSize > 0) {
        out.m_pNext = aBuffer;
        // With size 1 the cursor starts out full, so any output stops the engine at once and the
        // result is 0.
        out.m_pEnd = aBuffer + (aSize - 1);
    }
    int64_t count = ZrFormat(out, aFormat, aArgs);
    if (out.Counting())
        return count > INT_MAX ? INT_MAX : static_cast<int>(count);
    *out.m_pNext = 0;
    // With a buffer of 4, abc returns 3 as its full count, while abcd stores abc and returns 3
    // through this line.
    if (count < 0)
        return aSize - 1;
    return static_cast<int>(count);
}

} // namespace

// The list is used up by the call: C leaves its value indeterminate afterwards, so a caller that
// counts first and then prints needs va_copy.
int ZR_VSNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, va_list aArgs)
{
    return ZrBoundedPrint(aBuffer, aSize, aFormat, aArgs);
}

int ZR_VSNPRINTF_W(WCHAR* aBuffer, int aSize, const WCHAR* aFormat, va_list aArgs)
{
    return ZrBoundedPrint(aBuffer, aSize, aFormat, aArgs);
}

int ZR_SNPRINTF_A(char* aBuffer, int aSize, const char* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    int result = ZrBoundedPrint(aBuffer, aSize, aFormat, args);
    va_end(args);
    return result;
}

int ZR_SNPRINTF_W(WCHAR* aBuffer, int aSize, const WCHAR* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    int result = ZrBoundedPrint(aBuffer, aSize, aFormat, args);
    va_end(args);
    return result;
}
