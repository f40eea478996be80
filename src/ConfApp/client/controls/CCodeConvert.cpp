/*
 * Converts one borrowed text between three encodings, with UTF-16 as the middle step between the
 * two byte forms. The constructor puts the input in the slot of its own kind, and a getter returns
 * a filled slot or fills it through ToWide or ToBytes. Results go into a buffer inside the object
 * if it is free and large enough, otherwise on the heap, so the returned pointers end with the
 * object. GetLength tells of the last conversion only: a getter that finds its slot filled does
 * not change it.
 */
#include "CCodeConvert.h"

#include <climits>
#include <cstring>
#include <new>
#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformErrors.h"

CCodeConvert::CCodeConvert(const char* aText, int aLength, int aKind)
    : m_pInput(aText), m_nInputLength(aLength), m_nKind(aKind == KIND_UTF8 ? KIND_UTF8 : KIND_ANSI)
{
    if (m_nKind == KIND_ANSI) {
        m_pAnsi = const_cast<char*>(aText);
    } else {
        m_pUtf8 = const_cast<char*>(aText);
    }
}

CCodeConvert::CCodeConvert(const WCHAR* aText, int aLength)
    : m_pInput(aText), m_nInputLength(aLength), m_nKind(KIND_UTF16), m_pWide(const_cast<WCHAR*>(aText)),
      m_nWideCount(aLength)
{}

// The slot of the input's own kind points at the caller's text, so it is the one that must not be
// freed.
CCodeConvert::~CCodeConvert()
{
    if (m_nKind != KIND_UTF16) {
        Free(m_pWide);
    }
    if (m_nKind != KIND_ANSI) {
        Free(m_pAnsi);
    }
    if (m_nKind != KIND_UTF8) {
        Free(m_pUtf8);
    }
}

WCHAR* CCodeConvert::WideRoom(size_t aUnits)
{
    // The size asked for decides, not the final length. ToWide asks for one unit more than the
    // bytes, so up to 39 bytes fit in the 40 units; ToBytes asks for 4 * 40 + 1 = 161 bytes for 40
    // units, which just fits.
    if (!m_bWideStoreUsed && aUnits <= kWideStore) {
        m_bWideStoreUsed = true;
        return m_wideStore;
    }
    return new (std::nothrow) WCHAR[aUnits];
}

char* CCodeConvert::ByteRoom(size_t aBytes)
{
    if (!m_bByteStoreUsed && aBytes <= kByteStore) {
        m_bByteStoreUsed = true;
        return m_byteStore;
    }
    return new (std::nothrow) char[aBytes];
}

void CCodeConvert::Free(WCHAR* aText)
{
    // The address tells the two origins apart; the built-in buffer is only marked free for the
    // next conversion.
    if (aText == m_wideStore) {
        m_bWideStoreUsed = false;
    } else {
        delete[] aText;
    }
}

void CCodeConvert::Free(char* aText)
{
    if (aText == m_byteStore) {
        m_bByteStoreUsed = false;
    } else {
        delete[] aText;
    }
}

bool CCodeConvert::IsEmptyInput() const
{
    // Testing for null first keeps the reads below from dereferencing it. Lengths below -1 count
    // as empty.
    if (m_pInput == nullptr || m_nInputLength == 0 || m_nInputLength < -1) {
        return true;
    }
    if (m_nInputLength != -1) {
        return false;
    }
    return m_nKind == KIND_UTF16 ? *static_cast<const WCHAR*>(m_pInput) == 0 : *static_cast<const char*>(m_pInput) == 0;
}

WCHAR* CCodeConvert::ToWide(UINT aCodePage, const char* aText, int aLength)
{
    // One pass into a buffer that always suffices: a byte gives at most one UTF-16 unit.
    m_nLength = 0;
    // With length -1 the terminator is converted and counted too: "abc" gives 4, but 3 when passed
    // with length 3. Either way the extra unit in the buffer takes the zero written below.
    const size_t bytes = aLength == -1 ? std::strlen(aText) + 1 : static_cast<size_t>(aLength);
    if (bytes == 0 || bytes > static_cast<size_t>(INT_MAX) - 1) {
        return nullptr;
    }
    WCHAR* out = WideRoom(bytes + 1);
    if (out == nullptr) {
        return nullptr;
    }
    const int done = MultiByteToWideChar(aCodePage, 0, aText, aLength, out, static_cast<int>(bytes));
    if (done <= 0) {
        Free(out);
        return nullptr;
    }
    out[done] = 0;
    m_nLength = done;
    return out;
}

char* CCodeConvert::ToBytes(UINT aCodePage, const WCHAR* aText, int aLength)
{
    // One pass into a buffer of four bytes a unit (UTF-8 needs at most three, the ANSI pages fewer); a page that
    // needs more is measured first.
    m_nLength = 0;
    const size_t units = aLength == -1 ? std::char_traits<WCHAR>::length(aText) + 1 : static_cast<size_t>(aLength);
    // Keeps four bytes a unit, plus the terminator, within an int.
    if (units == 0 || units > static_cast<size_t>(INT_MAX) / 4 - 1) {
        return nullptr;
    }
    int room = static_cast<int>(units * 4);
    char* out = ByteRoom(static_cast<size_t>(room) + 1);
    if (out == nullptr) {
        return nullptr;
    }
    int done = WideCharToMultiByte(aCodePage, 0, aText, aLength, out, room, nullptr, nullptr);
    if (done <= 0 && GetLastError() == ERROR_INSUFFICIENT_BUFFER) {
        // Freed before the second try, so that the built-in buffer can serve again if the measured
        // size fits.
        Free(out);
        room = WideCharToMultiByte(aCodePage, 0, aText, aLength, nullptr, 0, nullptr, nullptr);
        out = room > 0 ? ByteRoom(static_cast<size_t>(room) + 1) : nullptr;
        done = out != nullptr ? WideCharToMultiByte(aCodePage, 0, aText, aLength, out, room, nullptr, nullptr) : 0;
    }
    if (done <= 0) {
        // The pointer may be null here, which Free accepts.
        Free(out);
        return nullptr;
    }
    out[done] = 0;
    m_nLength = done;
    return out;
}

const WCHAR* CCodeConvert::GetWide()
{
    if (IsEmptyInput()) {
        return nullptr;
    }
    // A failed conversion leaves the slot null, so the next request tries again.
    if (m_pWide == nullptr) {
        const UINT codePage = m_nKind == KIND_UTF8 ? CP_UTF8 : CP_ACP;
        m_pWide = ToWide(codePage, static_cast<const char*>(m_pInput), m_nInputLength);
        // Saved separately because ToBytes overwrites m_nLength.
        m_nWideCount = m_nLength;
    }
    return m_pWide;
}

const char* CCodeConvert::GetAnsi()
{
    if (IsEmptyInput()) {
        return "";
    }
    // UTF-8 goes through the UTF-16 form, which stays cached.
    if (m_pAnsi == nullptr && GetWide() != nullptr) {
        m_pAnsi = ToBytes(CP_ACP, m_pWide, m_nWideCount);
    }
    return m_pAnsi != nullptr ? m_pAnsi : "";
}

const char* CCodeConvert::GetUtf8()
{
    if (IsEmptyInput()) {
        return "";
    }
    if (m_pUtf8 == nullptr) {
        // Any UTF-16 form at hand is reused, be it the input itself or one left by GetWide or
        // GetAnsi.
        if (m_pWide != nullptr) {
            m_pUtf8 = ToBytes(CP_UTF8, m_pWide, m_nWideCount);
        } else {
            // ANSI goes through a UTF-16 copy that is not kept.
            WCHAR* wide = ToWide(CP_ACP, static_cast<const char*>(m_pInput), m_nInputLength);
            if (wide != nullptr) {
                // The length is passed by value, so ToBytes still has it after resetting m_nLength
                // to 0.
                m_pUtf8 = ToBytes(CP_UTF8, wide, m_nLength);
                Free(wide);
            }
        }
    }
    return m_pUtf8 != nullptr ? m_pUtf8 : "";
}
