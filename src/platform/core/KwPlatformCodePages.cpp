#include "KwPlatformCodePages.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

enum EKwPageKind
{
    KW_PAGE_UTF8,
    KW_PAGE_SINGLE, // one byte, one unit: tables
    KW_PAGE_MULTI, // lead bytes without shift state: iconv
    KW_PAGE_STATEFUL, // shift sequences: iconv, never an ANSI page
};

struct CKwPageInfo
{
    UINT m_nNumber;
    const char* m_szIconvName;
    EKwPageKind m_eKind;
};

// The pages used most come first: the search is linear.
const CKwPageInfo kPages[] = {
    {65001, "UTF-8", KW_PAGE_UTF8},
    {936, "CP936", KW_PAGE_MULTI},
    {1252, "CP1252", KW_PAGE_SINGLE},
    {437, "CP437", KW_PAGE_SINGLE},
    {737, "CP737", KW_PAGE_SINGLE},
    {775, "CP775", KW_PAGE_SINGLE},
    {850, "CP850", KW_PAGE_SINGLE},
    {852, "CP852", KW_PAGE_SINGLE},
    {855, "CP855", KW_PAGE_SINGLE},
    {857, "CP857", KW_PAGE_SINGLE},
    {860, "CP860", KW_PAGE_SINGLE},
    {861, "CP861", KW_PAGE_SINGLE},
    {862, "CP862", KW_PAGE_SINGLE},
    {863, "CP863", KW_PAGE_SINGLE},
    {865, "CP865", KW_PAGE_SINGLE},
    {866, "CP866", KW_PAGE_SINGLE},
    {869, "CP869", KW_PAGE_SINGLE},
    {874, "CP874", KW_PAGE_SINGLE},
    {932, "CP932", KW_PAGE_MULTI},
    {949, "CP949", KW_PAGE_MULTI},
    {950, "CP950", KW_PAGE_MULTI},
    {1250, "CP1250", KW_PAGE_SINGLE},
    {1251, "CP1251", KW_PAGE_SINGLE},
    {1253, "CP1253", KW_PAGE_SINGLE},
    {1254, "CP1254", KW_PAGE_SINGLE},
    {1255, "CP1255", KW_PAGE_SINGLE},
    {1256, "CP1256", KW_PAGE_SINGLE},
    {1257, "CP1257", KW_PAGE_SINGLE},
    {1258, "CP1258", KW_PAGE_SINGLE},
    {10000, "MACINTOSH", KW_PAGE_SINGLE},
    {20127, "ASCII", KW_PAGE_SINGLE},
    {20866, "KOI8-R", KW_PAGE_SINGLE},
    {21866, "KOI8-U", KW_PAGE_SINGLE},
    {28591, "ISO-8859-1", KW_PAGE_SINGLE},
    {28592, "ISO-8859-2", KW_PAGE_SINGLE},
    {28593, "ISO-8859-3", KW_PAGE_SINGLE},
    {28594, "ISO-8859-4", KW_PAGE_SINGLE},
    {28595, "ISO-8859-5", KW_PAGE_SINGLE},
    {28596, "ISO-8859-6", KW_PAGE_SINGLE},
    {28597, "ISO-8859-7", KW_PAGE_SINGLE},
    {28598, "ISO-8859-8", KW_PAGE_SINGLE},
    {28599, "ISO-8859-9", KW_PAGE_SINGLE},
    {28603, "ISO-8859-13", KW_PAGE_SINGLE},
    {28605, "ISO-8859-15", KW_PAGE_SINGLE},
    {20932, "EUC-JP", KW_PAGE_MULTI},
    {51932, "EUC-JP", KW_PAGE_MULTI},
    {51949, "EUC-KR", KW_PAGE_MULTI},
    {54936, "GB18030", KW_PAGE_MULTI},
    {50220, "ISO-2022-JP", KW_PAGE_STATEFUL},
    {65000, "UTF-7", KW_PAGE_STATEFUL},
};
constexpr size_t kPageCount = sizeof(kPages) / sizeof(kPages[0]);

constexpr UINT kDefaultAnsiCodePage = 1252;
constexpr char16_t kReplacement = 0xFFFD;

// What a byte is in a page, from iconv's answer for the byte alone.
enum : uint8_t
{
    KW_BYTE_CHAR,
    KW_BYTE_LEAD,
    KW_BYTE_UNDEFINED,
};

// Built once at first use. Not std::call_once: its every call sets thread-local state, which costs more than a
// short conversion.
class CKwOnce
{
public:
    template <typename F>
    void Run(F aBuild)
    {
        if (m_bDone.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bDone.load(std::memory_order_relaxed)) {
            aBuild();
            m_bDone.store(true, std::memory_order_release);
        }
    }

private:
    std::atomic<bool> m_bDone{false};
    std::mutex m_mutex;
};

// Tables of a page, built once at its first use.
struct CKwPageTables
{
    CKwOnce m_once;
    bool m_bUsable = false; // iconv knows the page
    char16_t m_toWide[256] = {};
    uint8_t m_byteKind[256] = {};
    std::vector<uint16_t> m_fromWide; // single-byte pages: unit -> 0x100 | byte, 0 where the page lacks the unit
    // Lead-byte pages whose every BMP character is one byte or two: unit -> 0x100 | byte, or lead << 8 | trail
    // (a lead byte is never below 2), 0 where the page lacks the unit. Empty where the page needs iconv.
    CKwOnce m_multiOnce;
    std::vector<uint16_t> m_fromWideMulti;
};

CKwPageTables g_tables[kPageCount];

const CKwPageInfo* KwFindPage(UINT aCodePage)
{
    for (const CKwPageInfo& page : kPages)
        if (page.m_nNumber == aCodePage)
            return &page;
    return nullptr;
}

void KwBuildTables(const CKwPageInfo& aPage, CKwPageTables& aTables)
{
    iconv_t cd = iconv_open("UTF-16LE", aPage.m_szIconvName);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    aTables.m_bUsable = true;
    for (int b = 0; b < 256; ++b) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in = static_cast<char>(b);
        char16_t out[4] = {};
        char* pin = &in;
        size_t inLeft = 1;
        char* pout = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
        if (r != static_cast<size_t>(-1) && outLeft == sizeof(out) - 2) {
            aTables.m_toWide[b] = out[0];
            aTables.m_byteKind[b] = KW_BYTE_CHAR;
        } else if (r == static_cast<size_t>(-1) && errno == EINVAL) {
            aTables.m_byteKind[b] = KW_BYTE_LEAD;
        } else {
            aTables.m_byteKind[b] = KW_BYTE_UNDEFINED;
        }
    }
    iconv_close(cd);
    if (aPage.m_eKind != KW_PAGE_SINGLE)
        return;
    aTables.m_fromWide.assign(0x10000, 0);
    for (int b = 0; b < 256; ++b)
        if (aTables.m_byteKind[b] == KW_BYTE_CHAR && aTables.m_fromWide[aTables.m_toWide[b]] == 0)
            aTables.m_fromWide[aTables.m_toWide[b]] = static_cast<uint16_t>(0x100 | b);
    // Undefined bytes keep their value as a unit, unless a defined byte already stands for that unit.
    for (int b = 0; b < 256; ++b) {
        if (aTables.m_byteKind[b] != KW_BYTE_CHAR) {
            aTables.m_byteKind[b] = KW_BYTE_CHAR;
            aTables.m_toWide[b] = static_cast<char16_t>(b);
            if (aTables.m_fromWide[b] == 0)
                aTables.m_fromWide[b] = static_cast<uint16_t>(0x100 | b);
        }
    }
}

CKwPageTables* KwTables(const CKwPageInfo& aPage)
{
    CKwPageTables& tables = g_tables[&aPage - kPages];
    tables.m_once.Run([&] { KwBuildTables(aPage, tables); });
    return tables.m_bUsable ? &tables : nullptr;
}

// iconv's answer for each BMP unit alone, once: a call through gconv costs more than most names it converts.
void KwBuildMultiTable(const CKwPageInfo& aPage, CKwPageTables& aTables)
{
    iconv_t cd = iconv_open(aPage.m_szIconvName, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return;
    std::vector<uint16_t> table(0x10000, 0);
    bool usable = true;
    for (uint32_t unit = 0; unit < 0x10000 && usable; ++unit) {
        if (unit >= 0xD800 && unit < 0xE000)
            continue;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char16_t in = static_cast<char16_t>(unit);
        unsigned char out[8] = {};
        char* pin = reinterpret_cast<char*>(&in);
        size_t inLeft = sizeof(in);
        char* pout = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof(out);
        size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
        if (r != static_cast<size_t>(-1))
            r = iconv(cd, nullptr, nullptr, &pout, &outLeft);
        size_t produced = sizeof(out) - outLeft;
        if (r == static_cast<size_t>(-1))
            usable = errno == EILSEQ;
        else if (produced == 1)
            table[unit] = static_cast<uint16_t>(0x100 | out[0]);
        else if (produced == 2 && out[0] >= 2)
            table[unit] = static_cast<uint16_t>(out[0] << 8 | out[1]);
        else
            usable = false;
    }
    iconv_close(cd);
    if (usable)
        aTables.m_fromWideMulti = std::move(table);
}

const uint16_t* KwMultiTable(const CKwPageInfo& aPage, CKwPageTables& aTables)
{
    aTables.m_multiOnce.Run([&] { KwBuildMultiTable(aPage, aTables); });
    return aTables.m_fromWideMulti.empty() ? nullptr : aTables.m_fromWideMulti.data();
}

std::atomic<UINT> g_nAnsiCodePage{0};

bool KwIsAnsiCandidate(UINT aCodePage)
{
    const CKwPageInfo* page = KwFindPage(aCodePage);
    return page && (page->m_eKind == KW_PAGE_SINGLE || page->m_eKind == KW_PAGE_MULTI) && KwTables(*page);
}

UINT KwAnsiCodePage()
{
    UINT current = g_nAnsiCodePage.load(std::memory_order_acquire);
    if (current != 0)
        return current;
    UINT wanted = kDefaultAnsiCodePage;
    if (const char* text = std::getenv("KW_ANSI_CODEPAGE")) {
        char* end = nullptr;
        unsigned long value = std::strtoul(text, &end, 10);
        if (end != text && *end == 0 && value <= UINT_MAX && KwIsAnsiCandidate(static_cast<UINT>(value)))
            wanted = static_cast<UINT>(value);
    }
    UINT expected = 0;
    g_nAnsiCodePage.compare_exchange_strong(expected, wanted, std::memory_order_acq_rel);
    return g_nAnsiCodePage.load(std::memory_order_acquire);
}

UINT KwResolve(UINT aCodePage)
{
    switch (aCodePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
        return KwAnsiCodePage();
    case CP_OEMCP:
        return GetOEMCP();
    case CP_MACCP:
        return 10000;
    default:
        return aCodePage;
    }
}

// One iconv descriptor per page and direction for each thread: opening one costs more than most conversions.
class CKwIconvCache
{
public:
    ~CKwIconvCache()
    {
        for (Entry& entry : m_entries)
            iconv_close(entry.m_cd);
    }

    iconv_t Get(const CKwPageInfo& aPage, bool aToWide)
    {
        for (Entry& entry : m_entries) {
            if (entry.m_pPage == &aPage && entry.m_bToWide == aToWide) {
                iconv(entry.m_cd, nullptr, nullptr, nullptr, nullptr);
                return entry.m_cd;
            }
        }
        iconv_t cd =
            aToWide ? iconv_open("UTF-16LE", aPage.m_szIconvName) : iconv_open(aPage.m_szIconvName, "UTF-16LE");
        if (cd != reinterpret_cast<iconv_t>(-1))
            m_entries.push_back(Entry{&aPage, aToWide, cd});
        return cd;
    }

private:
    struct Entry
    {
        const CKwPageInfo* m_pPage;
        bool m_bToWide;
        iconv_t m_cd;
    };
    std::vector<Entry> m_entries;
};

thread_local CKwIconvCache t_iconv;

// Output that counts everything and stores what fits.
template <typename T>
struct CKwSink
{
    T* m_pOut;
    size_t m_nRoom;
    size_t m_nCount = 0;

    void Put(T aValue)
    {
        if (m_pOut && m_nCount < m_nRoom)
            m_pOut[m_nCount] = aValue;
        ++m_nCount;
    }
    void Put(const T* aValues, size_t aCount)
    {
        if (m_pOut && m_nCount < m_nRoom) {
            size_t fit = m_nRoom - m_nCount < aCount ? m_nRoom - m_nCount : aCount;
            std::memcpy(m_pOut + m_nCount, aValues, fit * sizeof(T));
        }
        m_nCount += aCount;
    }
    // Where iconv may write straight into the caller's buffer, and how many units fit there.
    T* Free(size_t& aRoom)
    {
        aRoom = (m_pOut && m_nCount < m_nRoom) ? m_nRoom - m_nCount : 0;
        return aRoom ? m_pOut + m_nCount : nullptr;
    }
};

// Output into a buffer known to be large enough.
template <typename T>
struct CKwDirectSink
{
    T* m_pOut;
    size_t m_nCount = 0;

    void Put(T aValue) { m_pOut[m_nCount++] = aValue; }
};

// Runs iconv over the whole input; a malformed part becomes aOnBad's output. aStep tells how many input bytes a
// malformed part at the given place covers.
template <typename Out, typename OnBad, typename Step>
bool KwIconvRun(iconv_t aCd, const char* aIn, size_t aInBytes, CKwSink<Out>& aSink, OnBad aOnBad, Step aStep)
{
    bool clean = true;
    char* in = const_cast<char*>(aIn);
    size_t inLeft = aInBytes;
    Out chunk[2048]; // iconv costs much per call: few calls even when only measuring
    bool cramped = false; // the caller's buffer ran out: the rest is only counted
    for (bool flushing = false;;) {
        size_t room = 0;
        Out* direct = cramped ? nullptr : aSink.Free(room);
        Out* target = direct ? direct : chunk;
        size_t targetRoom = direct ? room : sizeof(chunk) / sizeof(Out);
        char* out = reinterpret_cast<char*>(target);
        size_t outLeft = targetRoom * sizeof(Out);
        size_t r = flushing ? iconv(aCd, nullptr, nullptr, &out, &outLeft) : iconv(aCd, &in, &inLeft, &out, &outLeft);
        int error = errno;
        size_t produced = targetRoom - outLeft / sizeof(Out);
        if (direct)
            aSink.m_nCount += produced;
        else
            aSink.Put(chunk, produced);
        if (r != static_cast<size_t>(-1)) {
            if (flushing)
                return clean;
            if (inLeft == 0)
                flushing = true; // a stateful page may still owe its return to the initial shift state
            continue;
        }
        if (error == E2BIG) {
            cramped = cramped || direct != nullptr;
            continue;
        }
        if (flushing)
            return clean;
        clean = false;
        aOnBad();
        size_t skip = error == EINVAL ? inLeft : aStep(in, inLeft);
        in += skip;
        inLeft -= skip;
        iconv(aCd, nullptr, nullptr, nullptr, nullptr);
    }
}

bool KwUtf8Encode(const char16_t* aWide, size_t aCount, CKwSink<char>& aSink, int aOptions = KW_UTF8_STRICT)
{
    bool clean = true;
    for (size_t i = 0; i < aCount; ++i) {
        char32_t code = aWide[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < aCount && aWide[i + 1] >= 0xDC00 && aWide[i + 1] < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (aWide[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code < 0xE000) {
            if ((aOptions & KW_UTF8_SURROGATE_FORMS) == 0)
                code = kReplacement;
            clean = false;
        }
        if (code < 0x80) {
            aSink.Put(static_cast<char>(code));
        } else if (code < 0x800) {
            aSink.Put(static_cast<char>(0xC0 | (code >> 6)));
            aSink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            aSink.Put(static_cast<char>(0xE0 | (code >> 12)));
            aSink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            aSink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            aSink.Put(static_cast<char>(0xF0 | (code >> 18)));
            aSink.Put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            aSink.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            aSink.Put(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return clean;
}

// Puts units through a lead-byte page's table up to the first one it lacks; returns how many it took.
template <typename Sink>
size_t KwEncodeMapped(const uint16_t* aTable, const char16_t* aWide, size_t aCount, Sink& aSink)
{
    for (size_t i = 0; i < aCount; ++i) {
        uint16_t mapped = aTable[aWide[i]];
        if (mapped == 0)
            return i;
        if (mapped < 0x200) {
            aSink.Put(static_cast<char>(mapped & 0xFF));
        } else {
            aSink.Put(static_cast<char>(mapped >> 8));
            aSink.Put(static_cast<char>(mapped & 0xFF));
        }
    }
    return aCount;
}

int KwFail(long aError)
{
    SetLastError(static_cast<DWORD>(aError));
    return 0;
}

// The count as an int result, or the buffer error when it did not fit.
int KwFinish(size_t aCount, int aRoom)
{
    if (aCount > static_cast<size_t>(INT_MAX))
        return KwFail(ERROR_INVALID_PARAMETER);
    if (aRoom != 0 && aCount > static_cast<size_t>(aRoom))
        return KwFail(ERROR_INSUFFICIENT_BUFFER);
    return static_cast<int>(aCount);
}

} // namespace

namespace {

template <typename Sink>
bool KwUtf8DecodeInto(const char* aText, size_t aLength, Sink& aSink, int aOptions)
{
    bool bad = false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(aText);
    const unsigned char* end = p ? p + aLength : p;
    while (p < end) {
        unsigned lead = *p;
        if (lead < 0x80) {
            aSink.Put(static_cast<char16_t>(lead));
            ++p;
            continue;
        }
        // Most of the BMP in three bytes, the common case of CJK text: nothing to exclude.
        if (lead >= 0xE1 && lead <= 0xEF && lead != 0xED && end - p >= 3 && (p[1] & 0xC0) == 0x80 &&
            (p[2] & 0xC0) == 0x80) {
            aSink.Put(static_cast<char16_t>((lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F)));
            p += 3;
            continue;
        }
        // The range of the first continuation byte excludes overlong forms, surrogates and values past U+10FFFF.
        unsigned need;
        unsigned low = 0x80;
        unsigned high = 0xBF;
        char32_t code;
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED && (aOptions & KW_UTF8_SURROGATE_FORMS) == 0)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            bad = true;
            aSink.Put(kReplacement);
            ++p;
            continue;
        }
        const unsigned char* q = p + 1;
        unsigned got = 0;
        while (got < need && q < end && *q >= low && *q <= high) {
            code = (code << 6) | (*q & 0x3F);
            low = 0x80;
            high = 0xBF;
            ++q;
            ++got;
        }
        p = q;
        if (got < need) {
            // The bytes read so far are one ill-formed part; the byte that broke it starts the next.
            bad = true;
            aSink.Put(kReplacement);
        } else if (code >= 0x10000) {
            code -= 0x10000;
            aSink.Put(static_cast<char16_t>(0xD800 + (code >> 10)));
            aSink.Put(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            aSink.Put(static_cast<char16_t>(code));
        }
    }
    return !bad;
}

} // namespace

size_t KwUtf8Decode(const char* aText, size_t aLength, char16_t* aOut, size_t aRoom, bool* aMalformed, int aOptions)
{
    bool clean;
    size_t count;
    // Never more units than bytes: with that much room, no unit needs a check.
    if (aOut && aRoom >= aLength) {
        CKwDirectSink<char16_t> sink{aOut};
        clean = KwUtf8DecodeInto(aText, aLength, sink, aOptions);
        count = sink.m_nCount;
    } else {
        CKwSink<char16_t> sink{aOut, aRoom};
        clean = KwUtf8DecodeInto(aText, aLength, sink, aOptions);
        count = sink.m_nCount;
    }
    if (aMalformed)
        *aMalformed = !clean;
    return count;
}

std::u16string KwUtf8ToUtf16(const char* aText, size_t aLength, int aOptions)
{
    // Never more units than bytes.
    std::u16string out(aLength, u'\0');
    out.resize(KwUtf8Decode(aText, aLength, out.data(), out.size(), nullptr, aOptions));
    return out;
}

void KwUtf16ToUtf8Append(std::string& aOut, const char16_t* aText, size_t aLength, int aOptions)
{
    if (!aText || aLength == 0)
        return;
    CKwSink<char> measure{nullptr, 0};
    KwUtf8Encode(aText, aLength, measure, aOptions);
    size_t at = aOut.size();
    aOut.resize(at + measure.m_nCount);
    CKwSink<char> sink{aOut.data() + at, measure.m_nCount};
    KwUtf8Encode(aText, aLength, sink, aOptions);
}

UINT GetACP()
{
    return KwAnsiCodePage();
}

UINT GetOEMCP()
{
    UINT ansi = KwAnsiCodePage();
    return ansi == 1252 ? 437 : ansi;
}

BOOL KwPlatformSetAnsiCodePage(UINT aCodePage)
{
    if (!KwIsAnsiCandidate(aCodePage))
        return FALSE;
    g_nAnsiCodePage.store(aCodePage, std::memory_order_release);
    return TRUE;
}

BOOL IsValidCodePage(UINT aCodePage)
{
    const CKwPageInfo* page = KwFindPage(aCodePage);
    return page && (page->m_eKind == KW_PAGE_UTF8 || KwTables(*page)) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByteEx(UINT aCodePage, BYTE aByte)
{
    const CKwPageInfo* page = KwFindPage(KwResolve(aCodePage));
    if (!page || page->m_eKind != KW_PAGE_MULTI) {
        if (!page)
            SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    CKwPageTables* tables = KwTables(*page);
    return tables && tables->m_byteKind[aByte] == KW_BYTE_LEAD ? TRUE : FALSE;
}

const BYTE* KwPlatformLeadBytes(UINT aCodePage)
{
    const CKwPageInfo* page = KwFindPage(KwResolve(aCodePage));
    if (!page || page->m_eKind != KW_PAGE_MULTI)
        return nullptr;
    static_assert(KW_BYTE_LEAD == 1, "the lead-byte mark callers test");
    CKwPageTables* tables = KwTables(*page);
    return tables ? tables->m_byteKind : nullptr;
}

BOOL IsDBCSLeadByte(BYTE aByte)
{
    return IsDBCSLeadByteEx(CP_ACP, aByte);
}

int MultiByteToWideChar(UINT aCodePage, DWORD aFlags, LPCSTR aMultiByte, int aMultiByteCount, LPWSTR aWide,
                        int aWideCount)
{
    if (!aMultiByte || aMultiByteCount == 0 || aMultiByteCount < -1 || aWideCount < 0 || (!aWide && aWideCount > 0))
        return KwFail(ERROR_INVALID_PARAMETER);
    const CKwPageInfo* page = KwFindPage(KwResolve(aCodePage));
    if (!page)
        return KwFail(ERROR_INVALID_PARAMETER);
    DWORD allowed = page->m_eKind == KW_PAGE_UTF8       ? MB_ERR_INVALID_CHARS
                    : page->m_eKind == KW_PAGE_STATEFUL ? 0u
                                                        : (MB_PRECOMPOSED | 0x2u | 0x4u | MB_ERR_INVALID_CHARS);
    if ((aFlags & ~allowed) != 0)
        return KwFail(ERROR_INVALID_FLAGS);
    size_t length = aMultiByteCount == -1 ? std::strlen(aMultiByte) + 1 : static_cast<size_t>(aMultiByteCount);
    CKwSink<char16_t> sink{aWideCount ? aWide : nullptr, static_cast<size_t>(aWideCount)};
    bool clean = true;
    if (page->m_eKind == KW_PAGE_UTF8) {
        bool bad = false;
        sink.m_nCount = KwUtf8Decode(aMultiByte, length, sink.m_pOut, sink.m_nRoom, &bad);
        clean = !bad;
    } else {
        CKwPageTables* tables = KwTables(*page);
        if (!tables)
            return KwFail(ERROR_INVALID_PARAMETER);
        if (page->m_eKind == KW_PAGE_SINGLE) {
            const unsigned char* in = reinterpret_cast<const unsigned char*>(aMultiByte);
            if (sink.m_pOut && length <= sink.m_nRoom) {
                for (size_t i = 0; i < length; ++i)
                    sink.m_pOut[i] = tables->m_toWide[in[i]];
                sink.m_nCount = length;
            } else {
                for (size_t i = 0; i < length; ++i)
                    sink.Put(tables->m_toWide[in[i]]);
            }
        } else {
            iconv_t cd = t_iconv.Get(*page, true);
            if (cd == reinterpret_cast<iconv_t>(-1))
                return KwFail(ERROR_INVALID_PARAMETER);
            // One U+FFFD for a byte that starts nothing, or for a lead byte and the byte after it when that one
            // is past the ASCII controls and signs (a character the page leaves unmapped); else the next byte is
            // read again.
            clean = KwIconvRun(
                cd, aMultiByte, length, sink, [&sink] { sink.Put(kReplacement); },
                [tables](const char* aAt, size_t aLeft) {
                    const unsigned char* at = reinterpret_cast<const unsigned char*>(aAt);
                    bool pair = aLeft >= 2 && tables->m_byteKind[at[0]] == KW_BYTE_LEAD && at[1] >= 0x40;
                    return static_cast<size_t>(pair ? 2 : 1);
                });
        }
    }
    if (!clean && (aFlags & MB_ERR_INVALID_CHARS) != 0)
        return KwFail(ERROR_NO_UNICODE_TRANSLATION);
    return KwFinish(sink.m_nCount, aWideCount);
}

int WideCharToMultiByte(UINT aCodePage, DWORD aFlags, LPCWSTR aWide, int aWideCount, LPSTR aMultiByte,
                        int aMultiByteCount, LPCSTR aDefaultChar, BOOL* aUsedDefault)
{
    if (!aWide || aWideCount == 0 || aWideCount < -1 || aMultiByteCount < 0 || (!aMultiByte && aMultiByteCount > 0))
        return KwFail(ERROR_INVALID_PARAMETER);
    const CKwPageInfo* page = KwFindPage(KwResolve(aCodePage));
    if (!page)
        return KwFail(ERROR_INVALID_PARAMETER);
    bool unicode = page->m_eKind == KW_PAGE_UTF8 || page->m_eKind == KW_PAGE_STATEFUL;
    if (unicode && (aDefaultChar || aUsedDefault))
        return KwFail(ERROR_INVALID_PARAMETER);
    DWORD allowed = page->m_eKind == KW_PAGE_UTF8       ? WC_ERR_INVALID_CHARS
                    : page->m_eKind == KW_PAGE_STATEFUL ? 0u
                                                        : (WC_NO_BEST_FIT_CHARS | 0x10u | 0x20u | 0x40u | 0x200u);
    if ((aFlags & ~allowed) != 0)
        return KwFail(ERROR_INVALID_FLAGS);
    size_t length = 0;
    if (aWideCount == -1) {
        while (aWide[length] != 0)
            ++length;
        ++length;
    } else {
        length = static_cast<size_t>(aWideCount);
    }
    CKwSink<char> sink{aMultiByteCount ? aMultiByte : nullptr, static_cast<size_t>(aMultiByteCount)};
    const char* fallback = aDefaultChar && *aDefaultChar ? aDefaultChar : "?";
    size_t fallbackLength = std::strlen(fallback) > 1 ? 2 : 1;
    bool usedDefault = false;
    if (page->m_eKind == KW_PAGE_UTF8) {
        if (!KwUtf8Encode(aWide, length, sink) && (aFlags & WC_ERR_INVALID_CHARS) != 0)
            return KwFail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        CKwPageTables* tables = KwTables(*page);
        if (!tables)
            return KwFail(ERROR_INVALID_PARAMETER);
        if (page->m_eKind == KW_PAGE_SINGLE) {
            for (size_t i = 0; i < length; ++i) {
                char16_t unit = aWide[i];
                if (uint16_t mapped = tables->m_fromWide[unit]) {
                    sink.Put(static_cast<char>(mapped & 0xFF));
                    continue;
                }
                // A surrogate pair is one character the page lacks.
                if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && aWide[i + 1] >= 0xDC00 &&
                    aWide[i + 1] < 0xE000)
                    ++i;
                sink.Put(fallback, fallbackLength);
                usedDefault = true;
            }
        } else if (const uint16_t* multi = KwMultiTable(*page, *tables)) {
            // Two bytes a unit at most: with that much room, no byte needs a check.
            size_t i = 0;
            if (sink.m_pOut && sink.m_nRoom / 2 >= length) {
                CKwDirectSink<char> direct{sink.m_pOut};
                i = KwEncodeMapped(multi, aWide, length, direct);
                sink.m_nCount = direct.m_nCount;
            }
            while (i < length) {
                i = KwEncodeMapped(multi, aWide + i, length - i, sink) + i;
                if (i == length)
                    break;
                char16_t unit = aWide[i];
                if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < length && aWide[i + 1] >= 0xDC00 &&
                    aWide[i + 1] < 0xE000) {
                    // A character past the BMP: the table does not know it, iconv does.
                    iconv_t cd = t_iconv.Get(*page, false);
                    if (cd == reinterpret_cast<iconv_t>(-1))
                        return KwFail(ERROR_INVALID_PARAMETER);
                    bool clean = KwIconvRun(
                        cd, reinterpret_cast<const char*>(aWide + i), 2 * sizeof(char16_t), sink,
                        [&] { sink.Put(fallback, fallbackLength); }, [](const char*, size_t aLeft) { return aLeft; });
                    usedDefault = usedDefault || !clean;
                    i += 2;
                    continue;
                }
                sink.Put(fallback, fallbackLength);
                usedDefault = true;
                ++i;
            }
        } else {
            iconv_t cd = t_iconv.Get(*page, false);
            if (cd == reinterpret_cast<iconv_t>(-1))
                return KwFail(ERROR_INVALID_PARAMETER);
            bool clean = KwIconvRun(
                cd, reinterpret_cast<const char*>(aWide), length * sizeof(char16_t), sink,
                [&] { sink.Put(fallback, fallbackLength); },
                [](const char* aAt, size_t aLeft) {
                    char16_t unit;
                    std::memcpy(&unit, aAt, sizeof(unit));
                    if (unit >= 0xD800 && unit < 0xDC00 && aLeft >= 4) {
                        char16_t next;
                        std::memcpy(&next, aAt + 2, sizeof(next));
                        if (next >= 0xDC00 && next < 0xE000)
                            return static_cast<size_t>(4);
                    }
                    return static_cast<size_t>(2);
                });
            usedDefault = !clean;
        }
    }
    if (aUsedDefault)
        *aUsedDefault = usedDefault ? TRUE : FALSE;
    return KwFinish(sink.m_nCount, aMultiByteCount);
}
