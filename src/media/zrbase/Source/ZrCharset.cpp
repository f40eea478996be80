/*
 * Converts text between UTF-8, UTF-16 and the ANSI code page, and looks up the code page of a
 * character set name. The six ZR_ functions go through ZrConvert, which turns UTF-16 sizes into
 * bytes, borrows the shared converter for the direction and lets its DoConversion do the work with
 * UTF-16 as the middle form. Converters and their factory are made on first use under one lock,
 * which is not held during a conversion. ZrCharset_Release drops them, and a later call makes them
 * anew. The name lookup uses only a constant table and needs no lock.
 */
#include "ZrCharset.h"

#include <strings.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "KwPlatformCodePages.h"

namespace {

// A reference-counted converter for one pair of code pages. Initialize sets the fields and
// DoConversion only reads them, so one object can serve several threads once it is initialized.
// The private destructor leaves Release as the way to end it.
class ZrConvertCharset final : public IMLangConvertCharset
{
public:
    ULONG AddRef() override { return m_nRefs.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override
    {
        // The release half of the ordering publishes this thread's use of the object, and the
        // acquire half lets the last holder see everyone else's before it deletes.
        ULONG left = m_nRefs.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT Initialize(UINT aSourceCodePage, UINT aDestinationCodePage, DWORD aProperty) override
    {
        // Both pages are checked before either is stored, so a refused call leaves the converter
        // as it was.
        if (!Convertible(aSourceCodePage) || !Convertible(aDestinationCodePage))
            return E_INVALIDARG;
        m_nSource = aSourceCodePage;
        m_nDestination = aDestinationCodePage;
        m_nProperty = aProperty;
        return S_OK;
    }
    HRESULT GetSourceCodePage(UINT* aCodePage) override { return Get(aCodePage, m_nSource); }
    HRESULT GetDestinationCodePage(UINT* aCodePage) override { return Get(aCodePage, m_nDestination); }
    HRESULT GetProperty(DWORD* aProperty) override
    {
        if (!aProperty)
            return E_POINTER;
        *aProperty = m_nProperty;
        return S_OK;
    }
    HRESULT DoConversion(const BYTE* aSource, UINT* aSourceSize, BYTE* aDestination, UINT* aDestinationSize) override;

private:
    ~ZrConvertCharset() override = default;

    // UTF-16 is tested apart because DoConversion handles it by itself and never passes it to the
    // code page functions.
    static bool Convertible(UINT aCodePage) { return aCodePage == ZR_CODEPAGE_UTF16 || IsValidCodePage(aCodePage); }
    static HRESULT Get(UINT* aOut, UINT aValue)
    {
        if (!aOut)
            return E_POINTER;
        *aOut = aValue;
        return S_OK;
    }

    // Starts at 1: the creator owns the first reference.
    std::atomic<ULONG> m_nRefs{1};
    UINT m_nSource = 0;
    UINT m_nDestination = 0;
    DWORD m_nProperty = 0;
};

// Bytes of the result, or -1; writes only when aOut is given and the result fits aRoom bytes. With a buffer the
// text is converted once, straight into it.
long ZrToNarrow(UINT aCodePage, const char16_t* aWide, size_t aUnits, BYTE* aOut, UINT aRoom)
{
    // The code page functions take int lengths, so a larger count would turn negative in the cast.
    if (aUnits > static_cast<size_t>(INT_MAX))
        return -1;
    // A buffer with no room must not reach the real call, because WideCharToMultiByte takes a size
    // of 0 as a request to measure and would return the needed size as if it had written. Here a
    // null aOut returns the measurement, and a buffer of size 0 returns -1.
    if (!aOut || aRoom == 0) {
        int need = WideCharToMultiByte(aCodePage, 0, aWide, static_cast<int>(aUnits), nullptr, 0, nullptr, nullptr);
        return need <= 0 || aOut ? -1 : need;
    }
    // Clamping a huge room to INT_MAX loses nothing, since the result is counted in an int anyway.
    int room = aRoom > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(aRoom);
    int written = WideCharToMultiByte(aCodePage, 0, aWide, static_cast<int>(aUnits), reinterpret_cast<char*>(aOut),
                                      room, nullptr, nullptr);
    return written <= 0 ? -1 : written;
}

// All sizes here are bytes, also for UTF-16. On entry they give the source length and the room; on
// success they give the bytes used and the bytes produced. With a null destination only the size
// is worked out. On failure both sizes are left untouched.
HRESULT ZrConvertCharset::DoConversion(const BYTE* aSource, UINT* aSourceSize, BYTE* aDestination,
                                       UINT* aDestinationSize)
{
    if (!aSourceSize || !aDestinationSize || (!aSource && *aSourceSize != 0))
        return E_POINTER;
    bool wideIn = m_nSource == ZR_CODEPAGE_UTF16;
    bool wideOut = m_nDestination == ZR_CODEPAGE_UTF16;
    size_t sourceBytes = *aSourceSize;
    // 0xFFFFFFFF asks for the length up to the terminator, which is not counted. The result is
    // therefore not terminated either. For UTF-16 the scan goes two bytes at a time, so a zero low
    // byte next to a non-zero high byte does not end the text.
    if (*aSourceSize == 0xFFFFFFFFu) {
        sourceBytes = 0;
        if (wideIn)
            while (aSource[sourceBytes] != 0 || aSource[sourceBytes + 1] != 0)
                sourceBytes += 2;
        else
            sourceBytes = std::strlen(reinterpret_cast<const char*>(aSource));
    }
    // An odd last byte is half a unit and is dropped: 5 bytes become 4, and 1 byte becomes an
    // empty text.
    if (wideIn)
        sourceBytes &= ~static_cast<size_t>(1);
    if (sourceBytes > static_cast<size_t>(INT_MAX))
        return E_INVALIDARG;
    UINT room = *aDestinationSize;
    // Empty text is answered here because the code page functions return 0 for it, which the code
    // below takes as failure.
    if (sourceBytes == 0) {
        *aSourceSize = 0;
        *aDestinationSize = 0;
        return S_OK;
    }
    // Through UTF-16, which each side either is or converts to.
    std::u16string wide;
    const char16_t* units = nullptr;
    size_t unitCount = 0;
    if (wideIn) {
        // A source at an odd address cannot be read as char16_t units in place, so it is copied
        // into aligned storage first.
        if (reinterpret_cast<uintptr_t>(aSource) % alignof(char16_t) != 0) {
            wide.resize(sourceBytes / 2);
            std::memcpy(wide.data(), aSource, sourceBytes);
            units = wide.data();
        } else {
            units = reinterpret_cast<const char16_t*>(aSource);
        }
        unitCount = sourceBytes / 2;
    } else {
        const char* text = reinterpret_cast<const char*>(aSource);
        // The one-pass route needs a real, aligned destination with room for at least one unit.
        // Any other case is measured first, further down.
        if (wideOut && aDestination && room >= 2 &&
            reinterpret_cast<uintptr_t>(aDestination) % alignof(char16_t) == 0) {
            // Straight into the caller's buffer, in one pass.
            int units = room / 2 > static_cast<UINT>(INT_MAX) ? INT_MAX : static_cast<int>(room / 2);
            int written = MultiByteToWideChar(m_nSource, 0, text, static_cast<int>(sourceBytes),
                                              reinterpret_cast<char16_t*>(aDestination), units);
            // Zero covers a text that does not fit as well as one that cannot be converted; both
            // end as E_FAIL.
            if (written <= 0)
                return E_FAIL;
            *aSourceSize = static_cast<UINT>(sourceBytes);
            *aDestinationSize = static_cast<UINT>(written) * 2;
            return S_OK;
        }
        // A measuring pass: a null output and a size of 0 return the number of UTF-16 units
        // needed.
        int need = MultiByteToWideChar(m_nSource, 0, text, static_cast<int>(sourceBytes), nullptr, 0);
        if (need <= 0)
            return E_FAIL;
        if (wideOut) {
            // need is at most INT_MAX, so doubling it still fits a 32-bit UINT. Two ASCII
            // characters need 2 units, 4 bytes.
            UINT bytes = static_cast<UINT>(need) * 2;
            // Without a destination the measured size is the whole answer, and the second pass is
            // skipped.
            if (aDestination) {
                if (bytes > room)
                    return E_FAIL;
                // A destination that cannot take UTF-16 units in place.
                wide.resize(static_cast<size_t>(need));
                MultiByteToWideChar(m_nSource, 0, text, static_cast<int>(sourceBytes), wide.data(), need);
                std::memcpy(aDestination, wide.data(), bytes);
            }
            *aSourceSize = static_cast<UINT>(sourceBytes);
            *aDestinationSize = bytes;
            return S_OK;
        }
        // Narrow to narrow: the text goes to a temporary UTF-16 string here and to the destination
        // page below.
        wide.resize(static_cast<size_t>(need));
        MultiByteToWideChar(m_nSource, 0, text, static_cast<int>(sourceBytes), wide.data(), need);
        units = wide.data();
        unitCount = wide.size();
    }
    UINT written;
    // UTF-16 output gets this far only from UTF-16 input, since narrow input has already returned.
    // What remains is a bounded copy without conversion.
    if (wideOut) {
        written = static_cast<UINT>(unitCount * 2);
        if (aDestination) {
            if (written > room)
                return E_FAIL;
            std::memcpy(aDestination, units, written);
        }
    } else {
        // A null destination passes through as a request to measure, so bytes is then the size the
        // caller needs.
        long bytes = ZrToNarrow(m_nDestination, units, unitCount, aDestination, room);
        if (bytes < 0)
            return E_FAIL;
        written = static_cast<UINT>(bytes);
    }
    *aSourceSize = static_cast<UINT>(sourceBytes);
    *aDestinationSize = written;
    return S_OK;
}

// Stands in for the class factory of the system's converters: what the library holds until it terminates.
class ZrConvertCharsetFactory
{
public:
    // The new converter carries one reference, which goes to the caller, and has no code pages
    // until Initialize is called.
    HRESULT CreateInstance(IMLangConvertCharset** aConverter)
    {
        *aConverter = new (std::nothrow) ZrConvertCharset;
        return *aConverter ? S_OK : E_OUTOFMEMORY;
    }
};

// These values index both kZrPairs and g_pZrConverters, so a new direction needs its row in the
// table at the same position. ZR_CONV_COUNT must stay last because it sizes both arrays.
enum
{
    ZR_CONV_UTF8_TO_UTF16,
    ZR_CONV_UTF16_TO_UTF8,
    ZR_CONV_UTF8_TO_ANSI,
    ZR_CONV_ANSI_TO_UTF8,
    ZR_CONV_UTF16_TO_ANSI,
    ZR_CONV_ANSI_TO_UTF16,
    ZR_CONV_COUNT
};

// 0 stands for the ANSI code page in force when the converter is made.
const UINT kZrPairs[ZR_CONV_COUNT][2] = {
    {ZR_CODEPAGE_UTF8, ZR_CODEPAGE_UTF16},
    {ZR_CODEPAGE_UTF16, ZR_CODEPAGE_UTF8},
    {ZR_CODEPAGE_UTF8, 0},
    {0, ZR_CODEPAGE_UTF8},
    {ZR_CODEPAGE_UTF16, 0},
    {0, ZR_CODEPAGE_UTF16},
};

std::mutex g_zrConvLock; // guards the first creation and the release
ZrConvertCharsetFactory* g_pZrFactory = nullptr;
// One cached converter per direction, null until it is first needed. The cache holds its own
// reference to each.
IMLangConvertCharset* g_pZrConverters[ZR_CONV_COUNT] = {};

// The caller must hold g_zrConvLock, as both routes into ZrCreate do. Locking again here would
// deadlock, because std::mutex is not recursive.
HRESULT ZrFactory(ZrConvertCharsetFactory** aFactory)
{
    if (!g_pZrFactory)
        g_pZrFactory = new (std::nothrow) ZrConvertCharsetFactory;
    *aFactory = g_pZrFactory;
    return g_pZrFactory ? S_OK : E_OUTOFMEMORY;
}

// *aConverter stays null until the converter is fully initialized, so a caller never sees a
// half-made one. Needs the lock held, for ZrFactory's sake.
HRESULT ZrCreate(IMLangConvertCharset** aConverter, UINT aSource, UINT aDestination, DWORD aProperty)
{
    *aConverter = nullptr;
    ZrConvertCharsetFactory* factory = nullptr;
    HRESULT hr = ZrFactory(&factory);
    if (FAILED(hr))
        return hr;
    IMLangConvertCharset* converter = nullptr;
    hr = factory->CreateInstance(&converter);
    if (FAILED(hr))
        return hr;
    hr = converter->Initialize(aSource, aDestination, aProperty);
    if (FAILED(hr)) {
        // Drops the only reference, which destroys the converter that refused its code pages.
        converter->Release();
        return hr;
    }
    *aConverter = converter;
    return S_OK;
}

// The converter of a direction with a reference for the caller, made at its first use.
HRESULT ZrConverter(int aWhich, IMLangConvertCharset** aConverter)
{
    // The lock covers the lookup and the AddRef together. Otherwise ZrCharset_Release could drop
    // the last reference between the two.
    std::lock_guard<std::mutex> guard(g_zrConvLock);
    if (!g_pZrConverters[aWhich]) {
        // The ANSI page is read once, when the converter is made, and stays with it until
        // ZrCharset_Release. With an ANSI page of 1252, the row {ZR_CODEPAGE_UTF8, 0} makes a
        // converter from UTF-8 to 1252.
        UINT ansi = GetACP();
        UINT source = kZrPairs[aWhich][0] ? kZrPairs[aWhich][0] : ansi;
        UINT destination = kZrPairs[aWhich][1] ? kZrPairs[aWhich][1] : ansi;
        // On failure the slot is null again, so the next call makes a fresh attempt.
        HRESULT hr = ZrCreate(&g_pZrConverters[aWhich], source, destination, 0);
        if (FAILED(hr))
            return hr;
    }
    *aConverter = g_pZrConverters[aWhich];
    (*aConverter)->AddRef();
    return S_OK;
}

// UTF-16 sizes go to the converter in bytes and come back in code units.
HRESULT ZrConvert(int aWhich, const void* aSource, UINT* aSourceSize, void* aDestination, UINT* aDestinationSize)
{
    if (!aSourceSize || !aDestinationSize)
        return E_POINTER;
    bool wideIn = kZrPairs[aWhich][0] == ZR_CODEPAGE_UTF16;
    bool wideOut = kZrPairs[aWhich][1] == ZR_CODEPAGE_UTF16;
    UINT sourceSize = *aSourceSize;
    UINT destinationSize = *aDestinationSize;
    // Keeps the doubling below within 32 bits: 0x80000000 units would wrap to 0 bytes. The largest
    // size let through, 0x7FFFFFFF, doubles to 0xFFFFFFFE and so cannot be mistaken for the
    // 0xFFFFFFFF marker.
    if ((wideIn && sourceSize != 0xFFFFFFFFu && sourceSize > 0x7FFFFFFFu) || (wideOut && destinationSize > 0x7FFFFFFFu))
        return E_INVALIDARG;
    // The marker for terminated text must pass through unchanged; doubled, it would become
    // 0xFFFFFFFE and count as a real length.
    if (wideIn && sourceSize != 0xFFFFFFFFu)
        sourceSize *= 2;
    if (wideOut)
        destinationSize *= 2;
    IMLangConvertCharset* converter = nullptr;
    HRESULT hr = ZrConverter(aWhich, &converter);
    if (FAILED(hr))
        return hr;
    hr = converter->DoConversion(static_cast<const BYTE*>(aSource), &sourceSize, static_cast<BYTE*>(aDestination),
                                 &destinationSize);
    // Gives back the reference ZrConverter added. It kept the converter alive through the
    // conversion, which runs without the lock, even if ZrCharset_Release was called meanwhile.
    converter->Release();
    // Sizes are handed back only on success. Three UTF-16 units go in as 6 bytes and come back as
    // 3; DoConversion reports even byte counts for UTF-16, so the halving is exact.
    if (SUCCEEDED(hr)) {
        *aSourceSize = wideIn ? sourceSize / 2 : sourceSize;
        *aDestinationSize = wideOut ? destinationSize / 2 : destinationSize;
    }
    return hr;
}

// Character set names and the code page each stands for, or the name it is an alias of.
struct ZrCharsetName
{
    const char* m_szName;
    // Decides how Zr_CharsetToCodepage goes on: a non-zero value ends the search, and 0 sends it
    // to m_szAliasFor, which must then name another entry.
    int32_t m_nCodePage; // 0 for an alias
    const char* m_szAliasFor;
};

// Searched from the top, and the first match wins. Upper and lower case do not matter.
const ZrCharsetName kZrCharsets[] = {
    {"us-ascii", 20127, nullptr},
    {"ascii", 0, "us-ascii"},
    {"ansi_x3.4-1968", 0, "us-ascii"},
    {"iso-8859-1", 28591, nullptr},
    {"latin1", 0, "iso-8859-1"},
    {"l1", 0, "iso-8859-1"},
    {"iso_8859-1", 0, "iso-8859-1"},
    {"windows-1250", 1250, nullptr},
    {"windows-1251", 1251, nullptr},
    {"windows-1252", 1252, nullptr},
    {"x-ansi", 0, "windows-1252"},
    {"windows-1253", 1253, nullptr},
    {"windows-1254", 1254, nullptr},
    {"windows-1255", 1255, nullptr},
    {"windows-1256", 1256, nullptr},
    {"windows-1257", 1257, nullptr},
    {"windows-1258", 1258, nullptr},
    {"windows-874", 874, nullptr},
    {"tis-620", 0, "windows-874"},
    {"iso-8859-2", 28592, nullptr},
    {"latin2", 0, "iso-8859-2"},
    {"iso-8859-5", 28595, nullptr},
    {"iso-8859-7", 28597, nullptr},
    {"iso-8859-9", 28599, nullptr},
    {"iso-8859-15", 28605, nullptr},
    {"latin-9", 0, "iso-8859-15"},
    {"koi8-r", 20866, nullptr},
    {"koi8-u", 21866, nullptr},
    {"ibm437", 437, nullptr},
    {"cp437", 0, "ibm437"},
    {"ibm850", 850, nullptr},
    {"cp866", 866, nullptr},
    {"utf-8", 65001, nullptr},
    {"unicode-1-1-utf-8", 0, "utf-8"},
    {"unicode-2-0-utf-8", 0, "utf-8"},
    {"utf-7", 65000, nullptr},
    {"unicode-1-1-utf-7", 0, "utf-7"},
    {"utf-16", 1200, nullptr},
    {"unicode", 0, "utf-16"},
    {"iso-10646-ucs-2", 0, "utf-16"},
    {"unicodefffe", 1201, nullptr},
    {"gb2312", 936, nullptr},
    {"gbk", 0, "gb2312"},
    {"cp936", 0, "gb2312"},
    {"csgb2312", 0, "gb2312"},
    {"chinese", 0, "gb2312"},
    {"gb18030", 54936, nullptr},
    {"big5", 950, nullptr},
    {"cn-big5", 0, "big5"},
    {"csbig5", 0, "big5"},
    {"shift_jis", 932, nullptr},
    {"x-sjis", 0, "shift_jis"},
    {"ms_kanji", 0, "shift_jis"},
    {"csshiftjis", 0, "shift_jis"},
    {"euc-jp", 51932, nullptr},
    {"x-euc-jp", 0, "euc-jp"},
    {"iso-2022-jp", 50220, nullptr},
    {"ks_c_5601-1987", 949, nullptr},
    {"korean", 0, "ks_c_5601-1987"},
    {"ks_c_5601", 0, "ks_c_5601-1987"},
    {"euc-kr", 51949, nullptr},
};

// The database has no cycles; a chain longer than this is taken for one.
constexpr int kZrMaxAliasHops = 8;

} // namespace

// Makes a new converter on each call, outside the cache. The caller owns its reference and must
// release it; ZrCharset_Release does not touch it. The lock is needed because ZrCreate may have to
// make the shared factory.
HRESULT Zr_CreateMLangConvertor(IMLangConvertCharset** aConverter, UINT aSourceCodePage, UINT aDestinationCodePage,
                                DWORD aProperty)
{
    if (!aConverter)
        return E_POINTER;
    std::lock_guard<std::mutex> guard(g_zrConvLock);
    return ZrCreate(aConverter, aSourceCodePage, aDestinationCodePage, aProperty);
}

// The source size is in bytes and the destination size in UTF-16 units, both on entry and on
// return. The same split by type holds for the other five functions.
HRESULT ZR_MBCHAR_TO_UTF16(const char* aSource, UINT* aSourceSize, WCHAR* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_ANSI_TO_UTF16, aSource, aSourceSize, aDestination, aDestinationSize);
}

// Neither side is UTF-16, so the text is converted twice, through a temporary UTF-16 string.
HRESULT ZR_MBCHAR_TO_UTF8(const char* aSource, UINT* aSourceSize, char* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_ANSI_TO_UTF8, aSource, aSourceSize, aDestination, aDestinationSize);
}

HRESULT ZR_UTF16_TO_MBCHAR(const WCHAR* aSource, UINT* aSourceSize, char* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_UTF16_TO_ANSI, aSource, aSourceSize, aDestination, aDestinationSize);
}

HRESULT ZR_UTF16_TO_UTF8(const WCHAR* aSource, UINT* aSourceSize, char* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_UTF16_TO_UTF8, aSource, aSourceSize, aDestination, aDestinationSize);
}

HRESULT ZR_UTF8_TO_MBCHAR(const char* aSource, UINT* aSourceSize, char* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_UTF8_TO_ANSI, aSource, aSourceSize, aDestination, aDestinationSize);
}

HRESULT ZR_UTF8_TO_UTF16(const char* aSource, UINT* aSourceSize, WCHAR* aDestination, UINT* aDestinationSize)
{
    return ZrConvert(ZR_CONV_UTF8_TO_UTF16, aSource, aSourceSize, aDestination, aDestinationSize);
}

// Follows aliases until an entry has a code page: "X-SJIS" leads to "shift_jis" and so to 932. A
// null name gives the current ANSI code page, an unknown one gives -1.
int32_t Zr_CharsetToCodepage(const char* aName)
{
    if (!aName)
        return static_cast<int32_t>(GetACP());
    const char* name = aName;
    // The first lookup plus at most kZrMaxAliasHops alias steps, nine lookups in all. The bound
    // ends the loop even if a table edit makes two aliases point at each other.
    for (int hop = 0; hop <= kZrMaxAliasHops; ++hop) {
        const ZrCharsetName* found = nullptr;
        for (const ZrCharsetName& entry : kZrCharsets) {
            if (strcasecmp(entry.m_szName, name) == 0) {
                found = &entry;
                break;
            }
        }
        if (!found)
            return -1;
        if (found->m_nCodePage != 0)
            return found->m_nCodePage;
        name = found->m_szAliasFor;
    }
    return -1;
}

// Drops the cache's references. A conversion still running holds its own and finishes normally,
// and the converter is destroyed when that one is released.
void ZrCharset_Release()
{
    std::lock_guard<std::mutex> guard(g_zrConvLock);
    for (IMLangConvertCharset*& converter : g_pZrConverters) {
        if (converter) {
            converter->Release();
            // Cleared so that the next conversion in this direction makes a new converter and
            // reads the ANSI code page again.
            converter = nullptr;
        }
    }
    // Converters keep no pointer to the factory, so it can go while some of them are still in use.
    delete g_pZrFactory;
    g_pZrFactory = nullptr;
}
