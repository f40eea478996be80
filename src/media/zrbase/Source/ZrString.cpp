#include "ZrString.h"

#include <cstring>

#include "KwPlatformCodePages.h"
#include "KwPlatformWinsock.h"
#include "ZrCharset.h"
#include "ZrMempool.h"
#include "ZrSnprintf.h"

namespace {

constexpr uint32_t kZrNpos = 0xFFFFFFFFu;
// Texts stay below 2^30 characters, so that every block size fits 32 bits.
constexpr uint64_t kZrMaxLength = (1u << 30) - 1;

// The shared empty block: a count that never falls to 0, and a terminator for either width. Constant-initialised,
// so it is in place before any string of the process is built.
struct ZrEmptyBlock
{
    ZrInternalStringData m_header;
    unsigned char m_chars[4];
};
ZrEmptyBlock g_zrEmptyBlock = {{2, 0, 0}, {0, 0, 0, 0}};

ZrInternalStringData* ZrEmptyData()
{
    return &g_zrEmptyBlock.m_header;
}

template <typename T>
T* ZrChars(ZrInternalStringData* aData)
{
    return reinterpret_cast<T*>(aData + 1);
}

void ZrAddRef(ZrInternalStringData* aData)
{
    __atomic_add_fetch(&aData->nRefs, 1, __ATOMIC_RELAXED);
}

void ZrRelease(ZrInternalStringData* aData)
{
    if (__atomic_sub_fetch(&aData->nRefs, 1, __ATOMIC_ACQ_REL) == 0)
        Zr_MempoolFree(nullptr, aData);
}

[[noreturn]] void ZrThrowNoMemory()
{
    throw ZrException(static_cast<long>(E_OUTOFMEMORY));
}

uint32_t ZrCheckedLength(uint64_t aLength)
{
    if (aLength > kZrMaxLength)
        ZrThrowNoMemory();
    return static_cast<uint32_t>(aLength);
}

template <typename T>
uint32_t ZrBlockBytes(uint32_t aCapacity)
{
    return static_cast<uint32_t>(sizeof(ZrInternalStringData) + (aCapacity + 1u) * sizeof(T));
}

// A block with count 1 for n characters (capacity n | 7), length n, terminated at n.
template <typename T>
ZrInternalStringData* ZrNewBlock(uint64_t aLength)
{
    uint32_t length = ZrCheckedLength(aLength);
    uint32_t capacity = length | 7u;
    auto* data = static_cast<ZrInternalStringData*>(Zr_MempoolAlloc(nullptr, ZrBlockBytes<T>(capacity)));
    if (!data)
        ZrThrowNoMemory();
    data->nRefs = 1;
    data->nAllocLength = capacity;
    data->nDataLength = length;
    ZrChars<T>(data)[length] = 0;
    return data;
}

template <typename T>
uint32_t ZrMeasure(const T* aText)
{
    if (!aText)
        return 0;
    size_t length = 0;
    while (aText[length] != 0)
        ++length;
    return ZrCheckedLength(length);
}

template <typename T>
void ZrCopy(T* aTo, const T* aFrom, uint32_t aCount)
{
    if (aCount)
        std::memcpy(aTo, aFrom, aCount * sizeof(T));
}

template <typename T>
void ZrMove(T* aTo, const T* aFrom, uint32_t aCount)
{
    if (aCount)
        std::memmove(aTo, aFrom, aCount * sizeof(T));
}

// Character rules of each width: white space, case, and the width of a character in code units.
template <typename T>
struct ZrRules;

template <>
struct ZrRules<char>
{
    // The multibyte space test takes the byte as a signed value: bytes from 0x80 up are never white space.
    static bool IsSpace(char aChar)
    {
        signed char c = static_cast<signed char>(aChar);
        return (c >= 0x09 && c <= 0x0D) || c == 0x20;
    }
    static char Lower(char aChar) { return aChar >= 'A' && aChar <= 'Z' ? static_cast<char>(aChar + 32) : aChar; }
    static char Upper(char aChar) { return aChar >= 'a' && aChar <= 'z' ? static_cast<char>(aChar - 32) : aChar; }
    static const BYTE* LeadBytes() { return KwPlatformLeadBytes(CP_ACP); }
    // A lead byte and its trail byte are one character; a lead byte before the terminator stands alone.
    static uint32_t Width(const char* aAt, const BYTE* aLead)
    {
        return aLead && aLead[static_cast<unsigned char>(aAt[0])] == 1 && aAt[1] != 0 ? 2 : 1;
    }
    static int VFormat(char* aBuffer, int aSize, const char* aFormat, va_list aArgs)
    {
        return ZR_VSNPRINTF_A(aBuffer, aSize, aFormat, aArgs);
    }
    // Other-width text (UTF-16) into ANSI: the units it needs (aOut null) or wrote; 0 when it fails.
    static uint32_t Convert(const char16_t* aText, uint32_t aLength, char* aOut, uint32_t aRoom)
    {
        UINT source = aLength;
        UINT count = aOut ? aRoom : 0;
        if (FAILED(ZR_UTF16_TO_MBCHAR(aText, &source, aOut, &count)))
            return 0;
        return count;
    }
};

template <>
struct ZrRules<char16_t>
{
    static bool IsSpace(char16_t aUnit)
    {
        if (aUnit < 0x80)
            return (aUnit >= 0x09 && aUnit <= 0x0D) || aUnit == 0x20;
        return aUnit == 0x85 || aUnit == 0x1680 || (aUnit >= 0x2000 && aUnit <= 0x2006) ||
               (aUnit >= 0x2008 && aUnit <= 0x200A) || aUnit == 0x2028 || aUnit == 0x2029 || aUnit == 0x205F ||
               aUnit == 0x3000;
    }
    static char16_t Lower(char16_t aUnit)
    {
        return aUnit >= u'A' && aUnit <= u'Z' ? static_cast<char16_t>(aUnit + 32) : aUnit;
    }
    static char16_t Upper(char16_t aUnit)
    {
        return aUnit >= u'a' && aUnit <= u'z' ? static_cast<char16_t>(aUnit - 32) : aUnit;
    }
    static const BYTE* LeadBytes() { return nullptr; }
    static uint32_t Width(const char16_t*, const BYTE*) { return 1; }
    static int VFormat(char16_t* aBuffer, int aSize, const char16_t* aFormat, va_list aArgs)
    {
        return ZR_VSNPRINTF_W(aBuffer, aSize, aFormat, aArgs);
    }
    static uint32_t Convert(const char* aText, uint32_t aLength, char16_t* aOut, uint32_t aRoom)
    {
        UINT source = aLength;
        UINT count = aOut ? aRoom : 0;
        if (FAILED(ZR_MBCHAR_TO_UTF16(aText, &source, aOut, &count)))
            return 0;
        return count;
    }
};

// n characters compared (a double-byte character counts once), stopping at a zero character.
template <typename T>
int ZrCompare(const T* aLeft, const T* aRight, uint32_t aCount, bool aIgnoreCase, const BYTE* aLead)
{
    for (uint32_t k = 0; k < aCount; ++k) {
        uint32_t width = ZrRules<T>::Width(aLeft, aLead);
        for (uint32_t i = 0; i < width; ++i) {
            T left = aLeft[i];
            T right = aRight[i];
            if (aIgnoreCase) {
                left = ZrRules<T>::Lower(left);
                right = ZrRules<T>::Lower(right);
            }
            if (left != right)
                return static_cast<std::make_unsigned_t<T>>(left) < static_cast<std::make_unsigned_t<T>>(right) ? -1
                                                                                                                : 1;
            if (left == 0)
                return 0;
        }
        aLeft += width;
        aRight += width;
    }
    return 0;
}

template <typename T>
bool ZrInSet(T aChar, const T* aSet, uint32_t aSetSize)
{
    for (uint32_t i = 0; i < aSetSize; ++i)
        if (aSet[i] == aChar)
            return true;
    return false;
}

// One character equal to aChar: a single unit (never half of a double-byte character).
template <typename T>
bool ZrCharMatches(const T* aAt, uint32_t aWidth, T aChar, bool aIgnoreCase)
{
    if (aWidth != 1)
        return false;
    return aIgnoreCase ? ZrRules<T>::Lower(*aAt) == ZrRules<T>::Lower(aChar) : *aAt == aChar;
}

// A guard against building an exception's message while building one (an allocation failing inside it).
thread_local bool t_bZrBuildingException = false;

} // namespace

// --- data model and sharing ----------------------------------------------------------------------------------------

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT()
{
    ZrAddRef(ZrEmptyData());
    m_pchData = ZrChars<T>(ZrEmptyData());
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(uint32_t aCount, T aChar)
{
    if (aCount == 0 || (aCount & 0x80000000u) != 0) {
        ZrAddRef(ZrEmptyData());
        m_pchData = ZrChars<T>(ZrEmptyData());
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(aCount);
    T* chars = ZrChars<T>(data);
    for (uint32_t i = 0; i < aCount; ++i)
        chars[i] = aChar;
    m_pchData = chars;
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(const T* aText)
{
    uint32_t length = ZrMeasure(aText);
    if (length == 0) {
        ZrAddRef(ZrEmptyData());
        m_pchData = ZrChars<T>(ZrEmptyData());
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(length);
    ZrCopy(ZrChars<T>(data), aText, length);
    m_pchData = ZrChars<T>(data);
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(const T* aText, uint32_t aLength)
{
    if (!aText || aText[0] == 0 || aLength == 0) {
        ZrAddRef(ZrEmptyData());
        m_pchData = ZrChars<T>(ZrEmptyData());
        return;
    }
    if (aLength == kZrNpos)
        aLength = ZrMeasure(aText);
    ZrInternalStringData* data = ZrNewBlock<T>(aLength);
    ZrCopy(ZrChars<T>(data), aText, aLength);
    m_pchData = ZrChars<T>(data);
}

// Other-width text: measure, then convert into a block for exactly that; a failed conversion gives no text.
template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(const O* aText)
{
    ZrAddRef(ZrEmptyData());
    m_pchData = ZrChars<T>(ZrEmptyData());
    try {
        if (ZrMeasure(aText) != 0)
            SetInternal(aText, kZrNpos);
    } catch (...) {
        ZrRelease(Header()); // no destructor runs for a constructor that throws
        throw;
    }
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(const O* aText, uint32_t aLength)
{
    ZrAddRef(ZrEmptyData());
    m_pchData = ZrChars<T>(ZrEmptyData());
    try {
        if (aText && aText[0] != 0 && aLength != 0)
            SetInternal(aText, aLength);
    } catch (...) {
        ZrRelease(Header());
        throw;
    }
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(uint32_t aCount, O aChar)
{
    ZrAddRef(ZrEmptyData());
    m_pchData = ZrChars<T>(ZrEmptyData());
    if (aCount == 0 || (aCount & 0x80000000u) != 0 || aChar == 0)
        return;
    char16_t* run = nullptr;
    try {
        ZrCheckedLength(aCount);
        if constexpr (std::is_same_v<T, char>) {
            if (aChar <= 0xFF) {
                // Stored as that byte, without a code page.
                operator=(ZrStringBaseT(aCount, static_cast<char>(aChar)));
                return;
            }
            run = static_cast<char16_t*>(Zr_MempoolAlloc(nullptr, aCount * sizeof(char16_t)));
            if (!run)
                ZrThrowNoMemory();
            for (uint32_t i = 0; i < aCount; ++i)
                run[i] = aChar;
            SetInternal(run, aCount);
            Zr_MempoolFree(nullptr, run);
        } else {
            operator=(ZrStringBaseT(aCount, static_cast<char16_t>(static_cast<unsigned char>(aChar))));
        }
    } catch (...) {
        Zr_MempoolFree(nullptr, run);
        ZrRelease(Header()); // no destructor runs for a constructor that throws
        throw;
    }
}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(ZrInternalStringData* aData) : m_pchData(ZrChars<T>(aData))
{}

template <typename T>
ZrStringBaseT<T>::ZrStringBaseT(const ZrStringBaseT& aOther)
{
    ZrAddRef(aOther.Header());
    m_pchData = aOther.m_pchData;
}

template <typename T>
ZrStringBaseT<T>::~ZrStringBaseT()
{
    ZrRelease(Header());
}

template <typename T>
ZrStringBaseT<T>& ZrStringBaseT<T>::operator=(const ZrStringBaseT& aOther)
{
    if (aOther.m_pchData != m_pchData) {
        ZrAddRef(aOther.Header());
        Install(aOther.Header());
    }
    return *this;
}

template <typename T>
bool ZrStringBaseT<T>::IsUnique() const
{
    return __atomic_load_n(&Header()->nRefs, __ATOMIC_ACQUIRE) <= 1;
}

template <typename T>
void ZrStringBaseT<T>::Install(ZrInternalStringData* aData)
{
    T* old = __atomic_exchange_n(&m_pchData, ZrChars<T>(aData), __ATOMIC_ACQ_REL);
    ZrRelease(reinterpret_cast<ZrInternalStringData*>(reinterpret_cast<char*>(old) - sizeof(ZrInternalStringData)));
}

template <typename T>
void ZrStringBaseT<T>::SetEmpty()
{
    ZrAddRef(ZrEmptyData());
    Install(ZrEmptyData());
}

template <typename T>
void ZrStringBaseT<T>::MakeUnique()
{
    if (IsUnique())
        return;
    uint32_t length = this->length();
    ZrInternalStringData* data = ZrNewBlock<T>(length);
    ZrCopy(ZrChars<T>(data), m_pchData, length);
    Install(data);
}

template <typename T>
void ZrStringBaseT<T>::EnlargeUnique(uint32_t aCapacity)
{
    uint32_t capacity = ZrCheckedLength(aCapacity) | 7u;
    auto* data = static_cast<ZrInternalStringData*>(Zr_MempoolRealloc(nullptr, Header(), ZrBlockBytes<T>(capacity)));
    if (!data)
        ZrThrowNoMemory();
    data->nAllocLength = capacity;
    __atomic_store_n(&m_pchData, ZrChars<T>(data), __ATOMIC_RELEASE);
}

// --- search --------------------------------------------------------------------------------------------------------

template <typename T>
uint32_t ZrStringBaseT<T>::find_first_not_of(T aChar, uint32_t aStart) const
{
    uint32_t length = this->length();
    for (uint32_t i = aStart; i < length && m_pchData[i] != 0; ++i)
        if (m_pchData[i] != aChar)
            return i;
    return npos;
}

template <typename T>
uint32_t ZrStringBaseT<T>::find_first_not_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const
{
    uint32_t length = this->length();
    if (aStart >= length || aSetSize == 0 || !aSet || aSet[0] == 0)
        return npos;
    for (uint32_t i = aStart; i < length; ++i)
        if (!ZrInSet(m_pchData[i], aSet, aSetSize))
            return i;
    return npos;
}

template <typename T>
uint32_t ZrStringBaseT<T>::find_last_not_of(T aChar, uint32_t aStart) const
{
    uint32_t length = this->length();
    if (length == 0)
        return npos;
    for (uint32_t i = aStart < length - 1 ? aStart : length - 1;; --i) {
        if (m_pchData[i] != aChar)
            return i;
        if (i == 0)
            return npos;
    }
}

template <typename T>
uint32_t ZrStringBaseT<T>::find_last_not_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const
{
    uint32_t length = this->length();
    if (length == 0)
        return npos;
    for (uint32_t i = aStart < length - 1 ? aStart : length - 1;; --i) {
        if (!ZrInSet(m_pchData[i], aSet, aSetSize))
            return i;
        if (i == 0)
            return npos;
    }
}

// The backward scans from a start at or past the end begin at the terminator.
template <typename T>
uint32_t ZrStringBaseT<T>::find_last_of(const T* aSet, uint32_t aStart, uint32_t aSetSize) const
{
    uint32_t length = this->length();
    for (uint32_t i = aStart < length ? aStart : length;; --i) {
        if (ZrInSet(m_pchData[i], aSet, aSetSize))
            return i;
        if (i == 0)
            return npos;
    }
}

template <typename T>
uint32_t ZrStringBaseT<T>::reverseFind(T aChar, uint32_t aStart) const
{
    uint32_t length = this->length();
    for (uint32_t i = aStart < length ? aStart : length;; --i) {
        if (m_pchData[i] == aChar)
            return i;
        if (i == 0)
            return npos;
    }
}

namespace {

template <typename T>
uint32_t ZrReverseFind(const T* aChars, uint32_t aLength, const T* aText, uint32_t aEnd, uint32_t aTextLength,
                       bool aIgnoreCase)
{
    uint32_t end = aEnd < aLength ? aEnd : aLength;
    if (!aText || aTextLength == 0 || aTextLength > end)
        return kZrNpos;
    const BYTE* lead = ZrRules<T>::LeadBytes();
    for (uint32_t p = end - aTextLength;; --p) {
        if (ZrCompare(aChars + p, aText, aTextLength, aIgnoreCase, lead) == 0)
            return p;
        if (p == 0)
            return kZrNpos;
    }
}

} // namespace

template <typename T>
uint32_t ZrStringBaseT<T>::reverseFind(const T* aText, uint32_t aEnd, uint32_t aTextLength) const
{
    return ZrReverseFind(m_pchData, length(), aText, aEnd, aTextLength, false);
}

template <typename T>
uint32_t ZrStringBaseT<T>::reverseFindIgnoreCase(const T* aText, uint32_t aEnd, uint32_t aTextLength) const
{
    return ZrReverseFind(m_pchData, length(), aText, aEnd, aTextLength, true);
}

template <typename T>
uint32_t ZrStringBaseT<T>::findIgnoreCase(const T* aText, uint32_t aStart, uint32_t aTextLength) const
{
    uint32_t length = this->length();
    if (!aText || aTextLength == 0 || aTextLength > length || aStart > length - aTextLength)
        return npos;
    const BYTE* lead = ZrRules<T>::LeadBytes();
    for (uint32_t p = aStart; p <= length - aTextLength; ++p)
        if (ZrCompare(m_pchData + p, aText, aTextLength, true, lead) == 0)
            return p;
    return npos;
}

// --- trimming, case, sub-strings -----------------------------------------------------------------------------------

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trimWhiteSpace() const
{
    uint32_t length = this->length();
    uint32_t i = 0;
    while (i < length && ZrRules<T>::IsSpace(m_pchData[i]))
        ++i;
    if (i == length)
        return S();
    uint32_t j = length - 1;
    while (j > i && ZrRules<T>::IsSpace(m_pchData[j]))
        --j;
    if (i == 0 && j == length - 1)
        return static_cast<const S&>(*this);
    return S(m_pchData + i, j - i + 1);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trimWhiteSpaceLeft() const
{
    uint32_t length = this->length();
    uint32_t i = 0;
    while (i < length && ZrRules<T>::IsSpace(m_pchData[i]))
        ++i;
    if (i == length)
        return S();
    if (i == 0)
        return static_cast<const S&>(*this);
    return S(m_pchData + i, length - i);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trimWhiteSpaceRight() const
{
    uint32_t length = this->length();
    if (length == 0)
        return S();
    uint32_t j = length - 1;
    while (ZrRules<T>::IsSpace(m_pchData[j])) {
        if (j == 0)
            return S();
        --j;
    }
    if (j == length - 1)
        return static_cast<const S&>(*this);
    return S(m_pchData, j + 1);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trim(const T& aChar) const
{
    uint32_t length = this->length();
    uint32_t i = 0;
    while (i < length && m_pchData[i] != 0 && m_pchData[i] == aChar)
        ++i;
    if (i == length || m_pchData[i] == 0)
        return S();
    uint32_t j = length - 1;
    while (j > i && m_pchData[j] == aChar)
        --j;
    if (i == 0 && j == length - 1)
        return static_cast<const S&>(*this);
    return S(m_pchData + i, j - i + 1);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trimLeft(const T& aChar) const
{
    uint32_t length = this->length();
    uint32_t i = 0;
    while (i < length && m_pchData[i] != 0 && m_pchData[i] == aChar)
        ++i;
    if (i == length || m_pchData[i] == 0)
        return S();
    if (i == 0)
        return static_cast<const S&>(*this);
    return S(m_pchData + i, length - i);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::trimRight(const T& aChar) const
{
    uint32_t length = this->length();
    if (length == 0)
        return S();
    uint32_t j = length - 1;
    while (m_pchData[j] == aChar) {
        if (j == 0)
            return S();
        --j;
    }
    if (j == length - 1)
        return static_cast<const S&>(*this);
    return S(m_pchData, j + 1);
}

template <typename T>
ZrStringT<T>& ZrStringBaseT<T>::selfTrimWhiteSpaceLeft()
{
    uint32_t length = this->length();
    uint32_t i = 0;
    while (i < length && ZrRules<T>::IsSpace(m_pchData[i]))
        ++i;
    erase(0, i);
    return static_cast<S&>(*this);
}

template <typename T>
ZrStringT<T>& ZrStringBaseT<T>::selfTrimWhiteSpaceRight()
{
    uint32_t length = this->length();
    if (length == 0)
        return static_cast<S&>(*this);
    uint32_t k = length - 1;
    while (ZrRules<T>::IsSpace(m_pchData[k])) {
        if (k == 0) {
            erase(0, npos);
            return static_cast<S&>(*this);
        }
        --k;
    }
    if (k + 1 < length)
        erase(k + 1, npos);
    return static_cast<S&>(*this);
}

namespace {

// Maps up to the first zero character; the trail byte of a double-byte character is never mapped.
template <typename T>
void ZrMapCase(T* aChars, bool aUpper)
{
    const BYTE* lead = ZrRules<T>::LeadBytes();
    for (T* at = aChars; *at != 0;) {
        uint32_t width = ZrRules<T>::Width(at, lead);
        if (width == 1)
            *at = aUpper ? ZrRules<T>::Upper(*at) : ZrRules<T>::Lower(*at);
        at += width;
    }
}

} // namespace

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::getLowercase() const
{
    if (length() == 0)
        return S();
    S out(m_pchData, length());
    ZrMapCase(out.m_pchData, false);
    return out;
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::getUppercase() const
{
    if (length() == 0)
        return S();
    S out(m_pchData, length());
    ZrMapCase(out.m_pchData, true);
    return out;
}

template <typename T>
ZrStringT<T>& ZrStringBaseT<T>::toLowercase()
{
    MakeUnique();
    ZrMapCase(m_pchData, false);
    return static_cast<S&>(*this);
}

template <typename T>
ZrStringT<T>& ZrStringBaseT<T>::toUppercase()
{
    MakeUnique();
    ZrMapCase(m_pchData, true);
    return static_cast<S&>(*this);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::substr(uint32_t aPosition, uint32_t aCount) const
{
    uint32_t length = this->length();
    if (aPosition >= length)
        return S();
    uint32_t rest = length - aPosition;
    return S(m_pchData + aPosition, aCount > rest ? rest : aCount);
}

// --- editing -------------------------------------------------------------------------------------------------------

template <typename T>
void ZrStringBaseT<T>::SetInternal(const T* aText, uint32_t aLength)
{
    if (aLength == 0 || !aText || aText[0] == 0) {
        if (length() != 0)
            SetEmpty();
        return;
    }
    if (aLength == npos)
        aLength = ZrMeasure(aText);
    if (IsUnique() && aLength <= capacity()) {
        // The text may lie inside this string's own characters.
        ZrMove(m_pchData, aText, aLength);
        m_pchData[aLength] = 0;
        Header()->nDataLength = aLength;
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(aLength);
    ZrCopy(ZrChars<T>(data), aText, aLength);
    Install(data);
}

template <typename T>
void ZrStringBaseT<T>::SetInternal(const O* aText, uint32_t aLength)
{
    if (aLength == 0 || !aText || aText[0] == 0) {
        if (length() != 0)
            SetEmpty();
        return;
    }
    uint32_t need = ZrRules<T>::Convert(aText, aLength, nullptr, 0);
    if (need == 0) {
        // A text the converter cannot take gives no text.
        if (IsUnique()) {
            m_pchData[0] = 0;
            Header()->nDataLength = 0;
        } else if (length() != 0) {
            SetEmpty();
        }
        return;
    }
    if (IsUnique()) {
        if (capacity() < need)
            EnlargeUnique(need);
        uint32_t written = ZrRules<T>::Convert(aText, aLength, m_pchData, need);
        m_pchData[written] = 0;
        Header()->nDataLength = written;
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(need);
    uint32_t written = ZrRules<T>::Convert(aText, aLength, ZrChars<T>(data), need);
    ZrChars<T>(data)[written] = 0;
    data->nDataLength = written;
    Install(data);
}

template <typename T>
void ZrStringBaseT<T>::AppendInternal(const T* aText, uint32_t aLength)
{
    if (aLength == 0)
        return;
    if (aLength == npos)
        aLength = ZrMeasure(aText);
    if (aLength == 0)
        return;
    uint32_t old = length();
    uint32_t total = ZrCheckedLength(static_cast<uint64_t>(old) + aLength);
    if (IsUnique() && total <= capacity()) {
        // Own text is read from before the old end, which this does not overwrite.
        ZrMove(m_pchData + old, aText, aLength);
        m_pchData[total] = 0;
        Header()->nDataLength = total;
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(total);
    ZrCopy(ZrChars<T>(data), m_pchData, old);
    ZrCopy(ZrChars<T>(data) + old, aText, aLength);
    Install(data); // the old block, which own text may lie in, goes only now
}

template <typename T>
void ZrStringBaseT<T>::AppendInternal(const O* aText, uint32_t aLength)
{
    if (aLength == 0 || !aText)
        return;
    uint32_t need = ZrRules<T>::Convert(aText, aLength, nullptr, 0);
    if (need == 0)
        return;
    uint32_t old = length();
    uint32_t total = ZrCheckedLength(static_cast<uint64_t>(old) + need);
    if (IsUnique() && total <= capacity()) {
        uint32_t written = ZrRules<T>::Convert(aText, aLength, m_pchData + old, need);
        m_pchData[old + written] = 0;
        Header()->nDataLength = old + written;
        return;
    }
    ZrInternalStringData* data = ZrNewBlock<T>(total);
    ZrCopy(ZrChars<T>(data), m_pchData, old);
    uint32_t written = ZrRules<T>::Convert(aText, aLength, ZrChars<T>(data) + old, need);
    ZrChars<T>(data)[old + written] = 0;
    data->nDataLength = old + written;
    Install(data);
}

template <typename T>
void ZrStringBaseT<T>::Concatenate(ZrStringBaseT& aTarget, const T* aFirst, uint32_t aFirstLength, const T* aSecond,
                                   uint32_t aSecondLength)
{
    ZrInternalStringData* data = ZrNewBlock<T>(static_cast<uint64_t>(aFirstLength) + aSecondLength);
    ZrCopy(ZrChars<T>(data), aFirst, aFirstLength);
    ZrCopy(ZrChars<T>(data) + aFirstLength, aSecond, aSecondLength);
    aTarget.Install(data);
}

template <typename T>
void ZrStringBaseT<T>::Concatenate(ZrStringBaseT& aTarget, const T* aFirst, uint32_t aFirstLength, const O* aSecond,
                                   uint32_t aSecondLength)
{
    uint32_t need = aSecond && aSecondLength ? ZrRules<T>::Convert(aSecond, aSecondLength, nullptr, 0) : 0;
    ZrInternalStringData* data = ZrNewBlock<T>(static_cast<uint64_t>(aFirstLength) + need);
    ZrCopy(ZrChars<T>(data), aFirst, aFirstLength);
    uint32_t written = need ? ZrRules<T>::Convert(aSecond, aSecondLength, ZrChars<T>(data) + aFirstLength, need) : 0;
    ZrChars<T>(data)[aFirstLength + written] = 0;
    data->nDataLength = aFirstLength + written;
    aTarget.Install(data);
}

template <typename T>
void ZrStringBaseT<T>::Concatenate(ZrStringBaseT& aTarget, const O* aFirst, uint32_t aFirstLength, const T* aSecond,
                                   uint32_t aSecondLength)
{
    uint32_t need = aFirst && aFirstLength ? ZrRules<T>::Convert(aFirst, aFirstLength, nullptr, 0) : 0;
    ZrInternalStringData* data = ZrNewBlock<T>(static_cast<uint64_t>(need) + aSecondLength);
    uint32_t written = need ? ZrRules<T>::Convert(aFirst, aFirstLength, ZrChars<T>(data), need) : 0;
    ZrCopy(ZrChars<T>(data) + written, aSecond, aSecondLength);
    ZrChars<T>(data)[written + aSecondLength] = 0;
    data->nDataLength = written + aSecondLength;
    aTarget.Install(data);
}

namespace {

// Makes room for aCount units at aPosition (the tail moves right with its terminator); a new block when the string's
// block is shared or too small. Returns where the gap starts.
template <typename T>
T* ZrOpenGap(T*& aChars, ZrInternalStringData* aHeader, bool aUnique, uint32_t aPosition, uint32_t aCount,
             ZrInternalStringData*& aNewBlock)
{
    uint32_t old = aHeader->nDataLength;
    uint32_t total = ZrCheckedLength(static_cast<uint64_t>(old) + aCount);
    if (aUnique && total <= aHeader->nAllocLength) {
        ZrMove(aChars + aPosition + aCount, aChars + aPosition, old - aPosition + 1);
        aHeader->nDataLength = total;
        aNewBlock = nullptr;
        return aChars + aPosition;
    }
    aNewBlock = ZrNewBlock<T>(total);
    T* chars = ZrChars<T>(aNewBlock);
    ZrCopy(chars, aChars, aPosition);
    ZrCopy(chars + aPosition + aCount, aChars + aPosition, old - aPosition + 1);
    return chars + aPosition;
}

} // namespace

template <typename T>
uint32_t ZrStringBaseT<T>::insert(uint32_t aPosition, const T* aText, uint32_t aLength)
{
    if (aLength == 0)
        return length();
    if (aLength == npos)
        aLength = ZrMeasure(aText);
    if (aPosition >= length()) {
        AppendInternal(aText, aLength);
        return length();
    }
    ZrInternalStringData* block = nullptr;
    T* gap = ZrOpenGap(m_pchData, Header(), IsUnique(), aPosition, aLength, block);
    ZrCopy(gap, aText, aLength);
    if (block)
        Install(block);
    return length();
}

template <typename T>
uint32_t ZrStringBaseT<T>::insert(uint32_t aPosition, const O* aText, uint32_t aLength)
{
    if (aLength == 0)
        return length();
    uint32_t need = aText ? ZrRules<T>::Convert(aText, aLength, nullptr, 0) : 0;
    if (need == 0)
        return length();
    if (aPosition >= length()) {
        AppendInternal(aText, aLength);
        return length();
    }
    ZrInternalStringData* block = nullptr;
    T* gap = ZrOpenGap(m_pchData, Header(), IsUnique(), aPosition, need, block);
    uint32_t written = ZrRules<T>::Convert(aText, aLength, gap, need);
    ZrInternalStringData* header = block ? block : Header();
    if (written < need) {
        // Close what the converter did not fill.
        ZrMove(gap + written, gap + need, header->nDataLength - (aPosition + need) + 1);
        header->nDataLength -= need - written;
    }
    if (block)
        Install(block);
    return length();
}

template <typename T>
uint32_t ZrStringBaseT<T>::erase(uint32_t aPosition, uint32_t aCount)
{
    uint32_t length = this->length();
    if (aPosition >= length || aCount == 0)
        return length;
    if (aCount < length - aPosition) {
        uint32_t total = length - aCount;
        if (IsUnique()) {
            ZrMove(m_pchData + aPosition, m_pchData + aPosition + aCount, length - aPosition - aCount + 1);
            Header()->nDataLength = total;
        } else {
            ZrInternalStringData* data = ZrNewBlock<T>(total);
            ZrCopy(ZrChars<T>(data), m_pchData, aPosition);
            ZrCopy(ZrChars<T>(data) + aPosition, m_pchData + aPosition + aCount, total - aPosition);
            Install(data);
        }
        return total;
    }
    if (IsUnique()) {
        m_pchData[aPosition] = 0;
        Header()->nDataLength = aPosition;
    } else if (aPosition == 0) {
        SetEmpty();
    } else {
        ZrInternalStringData* data = ZrNewBlock<T>(aPosition);
        ZrCopy(ZrChars<T>(data), m_pchData, aPosition);
        Install(data);
    }
    return aPosition;
}

namespace {

// The first character equal to aChar from aFrom, or npos.
template <typename T>
uint32_t ZrFindChar(const T* aChars, uint32_t aLength, uint32_t aFrom, T aChar, bool aIgnoreCase, const BYTE* aLead)
{
    for (uint32_t i = aFrom; i < aLength;) {
        uint32_t width = ZrRules<T>::Width(aChars + i, aLead);
        if (ZrCharMatches(aChars + i, width, aChar, aIgnoreCase))
            return i;
        i += width;
    }
    return kZrNpos;
}

} // namespace

template <typename T>
uint32_t ZrStringBaseT<T>::remove(T aChar)
{
    return removeChar(aChar, false);
}

template <typename T>
uint32_t ZrStringBaseT<T>::removeIgnoreCase(T aChar)
{
    return removeChar(aChar, true);
}

template <typename T>
uint32_t ZrStringBaseT<T>::removeChar(T aChar, bool aIgnoreCase)
{
    const BYTE* lead = ZrRules<T>::LeadBytes();
    uint32_t length = this->length();
    uint32_t first = ZrFindChar(m_pchData, length, 0, aChar, aIgnoreCase, lead);
    if (first == npos)
        return 0;
    MakeUnique();
    uint32_t write = first;
    for (uint32_t read = first; read < length;) {
        uint32_t width = ZrRules<T>::Width(m_pchData + read, lead);
        if (!ZrCharMatches(m_pchData + read, width, aChar, aIgnoreCase)) {
            ZrMove(m_pchData + write, m_pchData + read, width);
            write += width;
        }
        read += width;
    }
    m_pchData[write] = 0;
    Header()->nDataLength = write;
    return length - write;
}

template <typename T>
uint32_t ZrStringBaseT<T>::replace(T aOld, T aNew)
{
    if (aOld == aNew)
        return 0;
    return replaceChar(aOld, aNew, false);
}

template <typename T>
uint32_t ZrStringBaseT<T>::replaceIgnoreCase(T aOld, T aNew)
{
    if (ZrRules<T>::Lower(aOld) == ZrRules<T>::Lower(aNew))
        return 0;
    return replaceChar(aOld, aNew, true);
}

// A shared block is copied only once a match is known.
template <typename T>
uint32_t ZrStringBaseT<T>::replaceChar(T aOld, T aNew, bool aIgnoreCase)
{
    const BYTE* lead = ZrRules<T>::LeadBytes();
    uint32_t length = this->length();
    uint32_t at = ZrFindChar(m_pchData, length, 0, aOld, aIgnoreCase, lead);
    if (at == npos)
        return 0;
    MakeUnique();
    uint32_t count = 0;
    for (; at != npos; at = ZrFindChar(m_pchData, length, at + 1, aOld, aIgnoreCase, lead)) {
        m_pchData[at] = aNew;
        ++count;
    }
    return count;
}

template <typename T>
uint32_t ZrStringBaseT<T>::replace(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength)
{
    return replaceText(aOld, aOldLength, aNew, aNewLength, false);
}

template <typename T>
uint32_t ZrStringBaseT<T>::replaceIgnoreCase(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength)
{
    return replaceText(aOld, aOldLength, aNew, aNewLength, true);
}

namespace {

// The next match of aOld at or after aFrom, walking a character at a time; npos when none.
template <typename T>
uint32_t ZrFindText(const T* aChars, uint32_t aLength, uint32_t aFrom, const T* aOld, uint32_t aOldLength,
                    bool aIgnoreCase, const BYTE* aLead)
{
    for (uint32_t p = aFrom; aLength >= aOldLength && p <= aLength - aOldLength;) {
        if (ZrCompare(aChars + p, aOld, aOldLength, aIgnoreCase, aLead) == 0)
            return p;
        p += ZrRules<T>::Width(aChars + p, aLead);
    }
    return kZrNpos;
}

} // namespace

template <typename T>
uint32_t ZrStringBaseT<T>::replaceText(const T* aOld, uint32_t aOldLength, const T* aNew, uint32_t aNewLength,
                                       bool aIgnoreCase)
{
    uint32_t length = this->length();
    if (aOldLength == 0 || length < aOldLength)
        return 0;
    const BYTE* lead = ZrRules<T>::LeadBytes();
    uint32_t first = ZrFindText(m_pchData, length, 0, aOld, aOldLength, aIgnoreCase, lead);
    if (first == npos)
        return 0;
    uint32_t count = 0;
    if (aOldLength == aNewLength) {
        MakeUnique();
        for (uint32_t at = first; at != npos;
             at = ZrFindText(m_pchData, length, at + aOldLength, aOld, aOldLength, aIgnoreCase, lead)) {
            ZrCopy(m_pchData + at, aNew, aNewLength);
            ++count;
        }
        return count;
    }
    for (uint32_t at = first; at != npos;
         at = ZrFindText(m_pchData, length, at + aOldLength, aOld, aOldLength, aIgnoreCase, lead))
        ++count;
    int64_t total = static_cast<int64_t>(length) + (static_cast<int64_t>(aNewLength) - aOldLength) * count;
    ZrInternalStringData* data = ZrNewBlock<T>(static_cast<uint64_t>(total));
    T* out = ZrChars<T>(data);
    uint32_t from = 0;
    for (uint32_t at = first; at != npos;
         at = ZrFindText(m_pchData, length, at + aOldLength, aOld, aOldLength, aIgnoreCase, lead)) {
        ZrCopy(out, m_pchData + from, at - from);
        out += at - from;
        ZrCopy(out, aNew, aNewLength);
        out += aNewLength;
        from = at + aOldLength;
    }
    ZrCopy(out, m_pchData + from, length - from);
    Install(data);
    return count;
}

// --- formatting and conversions ------------------------------------------------------------------------------------

namespace {

// The formatter's count for the whole result, on a copy of the list: each walk of the arguments gets its own.
template <typename T>
int ZrMeasureFormat(const T* aFormat, va_list aArgs)
{
    va_list measure;
    va_copy(measure, aArgs);
    int need = ZrRules<T>::VFormat(nullptr, 0, aFormat, measure);
    va_end(measure);
    return need;
}

} // namespace

template <typename T>
void ZrStringBaseT<T>::Format(const T* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    try {
        FormatV(aFormat, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

template <typename T>
void ZrStringBaseT<T>::FormatV(const T* aFormat, va_list aArgs)
{
    int need = ZrMeasureFormat(aFormat, aArgs);
    if (need < 1) {
        SetInternal(static_cast<const T*>(nullptr), 0);
        return;
    }
    uint32_t length = ZrCheckedLength(static_cast<uint32_t>(need));
    va_list write;
    va_copy(write, aArgs);
    if (!IsUnique()) {
        ZrInternalStringData* data;
        try {
            data = ZrNewBlock<T>(length);
        } catch (...) {
            va_end(write);
            throw;
        }
        ZrRules<T>::VFormat(ZrChars<T>(data), need + 1, aFormat, write);
        va_end(write);
        Install(data);
        return;
    }
    if (capacity() < length) {
        try {
            EnlargeUnique(length);
        } catch (...) {
            va_end(write);
            throw;
        }
    }
    Header()->nDataLength = length;
    ZrRules<T>::VFormat(m_pchData, need + 1, aFormat, write);
    va_end(write);
}

template <typename T>
void ZrStringBaseT<T>::AppendFormat(const T* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    try {
        AppendFormatV(aFormat, args);
    } catch (...) {
        va_end(args);
        throw;
    }
    va_end(args);
}

template <typename T>
void ZrStringBaseT<T>::AppendFormatV(const T* aFormat, va_list aArgs)
{
    int need = ZrMeasureFormat(aFormat, aArgs);
    if (need < 1 || static_cast<uint64_t>(need) > kZrMaxLength)
        return;
    // The one silent failure: no temporary buffer, no change.
    auto* buffer = static_cast<T*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(need + 1) * sizeof(T)));
    if (!buffer)
        return;
    va_list write;
    va_copy(write, aArgs);
    ZrRules<T>::VFormat(buffer, need + 1, aFormat, write);
    va_end(write);
    try {
        AppendInternal(buffer, static_cast<uint32_t>(need));
    } catch (...) {
        Zr_MempoolFree(nullptr, buffer);
        throw;
    }
    Zr_MempoolFree(nullptr, buffer);
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::CreateFormatted(const T* aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    try {
        S out = CreateFormattedV(aFormat, args);
        va_end(args);
        return out;
    } catch (...) {
        va_end(args);
        throw;
    }
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::CreateFormattedV(const T* aFormat, va_list aArgs)
{
    int need = ZrMeasureFormat(aFormat, aArgs);
    if (need < 1)
        return S();
    S out(ZrCheckedLength(static_cast<uint32_t>(need)), static_cast<T>(0));
    va_list write;
    va_copy(write, aArgs);
    ZrRules<T>::VFormat(out.m_pchData, need + 1, aFormat, write);
    va_end(write);
    return out;
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::ToHexString(const unsigned char* aData, uint32_t aSize, uint32_t aGroup, int aLowerCase)
{
    if (aSize == 0)
        return S();
    const char* digits = aLowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    uint64_t estimate = 2ull * aSize + 2 + (aGroup ? aSize / aGroup : 0);
    S out(ZrCheckedLength(estimate), static_cast<T>(0));
    T* at = out.m_pchData;
    for (uint32_t i = 0; i < aSize; ++i) {
        *at++ = static_cast<T>(digits[aData[i] >> 4]);
        *at++ = static_cast<T>(digits[aData[i] & 15]);
        if (aGroup && i % aGroup == aGroup - 1 && i != aSize - 1)
            *at++ = static_cast<T>(' ');
    }
    *at = 0;
    out.Header()->nDataLength = static_cast<uint32_t>(at - out.m_pchData);
    return out;
}

template <typename T>
ZrStringT<T> ZrStringBaseT<T>::GetWin32Error(long aCode)
{
    // The system text comes into a buffer of the caller's: the platform does not allocate one.
    T text[1024];
    DWORD length;
    if constexpr (std::is_same_v<T, char>)
        length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(aCode), 0x400, text, 1024, nullptr);
    else
        length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                static_cast<DWORD>(aCode), 0x400, text, 1024, nullptr);
    if (length == 0)
        return S();
    S out(text, static_cast<uint32_t>(length));
    out.selfTrimWhiteSpaceRight();
    return out;
}

template class ZrStringBaseT<char>;
template class ZrStringBaseT<char16_t>;

namespace {

// The library's own empty strings of both widths, each holding a reference for the life of the process.
const ZrStringA g_zrEmptyA;
const ZrStringW g_zrEmptyW;

} // namespace

// --- exception -----------------------------------------------------------------------------------------------------

ZrException::ZrException(long aCode)
{
    if (t_bZrBuildingException)
        return; // the message of an exception about the message itself: left empty
    t_bZrBuildingException = true;
    try {
        message = ZrStringT<char>::GetWin32Error(aCode);
    } catch (...) {
    }
    t_bZrBuildingException = false;
}

ZrException::ZrException(const char* aText)
{
    if (t_bZrBuildingException)
        return;
    t_bZrBuildingException = true;
    try {
        message = aText;
    } catch (...) {
    }
    t_bZrBuildingException = false;
}

ZrException::~ZrException() = default;

const char* ZrException::GetText() const
{
    return message.c_str();
}
