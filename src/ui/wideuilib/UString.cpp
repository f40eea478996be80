#include "UString.h"

#include <algorithm>
#include <cstdarg>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "KwPlatformCodePages.h"
#include "KwPlatformMessageBox.h"
#include "KwUserResources.h"
#include "KwUserStrings.h"
#include "internal/UNModule.h"

namespace {

size_t Length(const WCHAR* aText)
{
    size_t n = 0;
    while (aText != nullptr && aText[n] != 0) {
        ++n;
    }
    return n;
}

// A new terminated buffer of aCount characters from aText, or null for none (or no memory).
WCHAR* NewBuffer(const WCHAR* aText, size_t aCount)
{
    if (aCount == 0) {
        return nullptr;
    }
    auto* buffer = new (std::nothrow) WCHAR[aCount + 1];
    if (buffer == nullptr) {
        return nullptr;
    }
    std::char_traits<WCHAR>::copy(buffer, aText, aCount);
    buffer[aCount] = 0;
    return buffer;
}

// The text converted from the system code page; the result never has more characters than the text has bytes.
std::u16string FromCodePage(const char* aText)
{
    if (aText == nullptr || *aText == '\0') {
        return std::u16string();
    }
    int bytes = static_cast<int>(std::char_traits<char>::length(aText));
    std::u16string out(static_cast<size_t>(bytes), u'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, aText, bytes, out.data(), bytes);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// Up to aCount characters of aText, stopping at its terminator.
size_t Prefix(const WCHAR* aText, int aCount)
{
    size_t n = 0;
    while (aText != nullptr && static_cast<int>(n) < aCount && aText[n] != 0) {
        ++n;
    }
    return n;
}

bool IsWideSpace(WCHAR aChar)
{
    return std::iswspace(static_cast<wint_t>(aChar)) != 0;
}

// The trimmed part of aText as [begin, end); the same rule for TrimSpace and UNStrTrim.
void TrimBounds(const WCHAR* aText, const WCHAR*& aBegin, const WCHAR*& aEnd)
{
    const WCHAR* p = aText;
    while (*p != 0 && IsWideSpace(*p)) {
        p = CharNextW(p);
    }
    aBegin = p;
    const WCHAR* runStart = nullptr;
    for (; *p != 0; p = CharNextW(p)) {
        if (IsWideSpace(*p)) {
            if (runStart == nullptr) {
                runStart = p;
            }
        } else {
            runStart = nullptr;
        }
    }
    aEnd = runStart != nullptr ? runStart : p;
}

} // namespace

CUString::CUString() = default;

CUString::CUString(const char* aText)
{
    std::u16string text = FromCodePage(aText);
    m_pBuf = NewBuffer(text.data(), text.size());
}

CUString::CUString(const WCHAR* aText, int aCount)
{
    m_pBuf = NewBuffer(aText, Prefix(aText, aCount));
}

CUString::CUString(const char* aPrefix, const WCHAR* aText, int aCount)
{
    std::u16string text = FromCodePage(aPrefix);
    text.append(aText != nullptr ? aText : u"", Prefix(aText, aCount));
    m_pBuf = NewBuffer(text.data(), text.size());
}

CUString::CUString(const CUString& aOther) : m_pBuf(NewBuffer(aOther.m_pBuf, Length(aOther.m_pBuf))) {}

CUString::~CUString()
{
    delete[] m_pBuf;
}

void CUString::Take(WCHAR* aBuffer)
{
    if (aBuffer != m_pBuf) {
        delete[] m_pBuf;
        m_pBuf = aBuffer;
    }
}

void CUString::clear()
{
    Take(nullptr);
}

CUString& CUString::operator=(CUString& aOther)
{
    if (&aOther != this) {
        Take(aOther.m_pBuf);
        aOther.m_pBuf = nullptr;
    }
    return *this;
}

CUString& CUString::operator=(const char* aText)
{
    std::u16string text = FromCodePage(aText);
    Take(NewBuffer(text.data(), text.size()));
    return *this;
}

CUString& CUString::operator=(const WCHAR* aText)
{
    auto value = reinterpret_cast<uintptr_t>(aText);
    if (aText != nullptr && value < 0x10000) {
        const WCHAR* resource = nullptr;
        int n = LoadStringW(UNGetResourceInstance(), static_cast<UINT>(value), reinterpret_cast<LPWSTR>(&resource), 0);
        Take(n > 0 ? NewBuffer(resource, static_cast<size_t>(n)) : nullptr);
        return *this;
    }
    // A copy first: aText may be this string's own buffer.
    Take(NewBuffer(aText, Length(aText)));
    return *this;
}

void CUString::MakeLower()
{
    if (m_pBuf == nullptr) {
        return;
    }
    std::u16string work(m_pBuf);
    CharLowerBuffW(work.data(), static_cast<DWORD>(work.size()));
    if (work != m_pBuf) {
        std::char_traits<WCHAR>::copy(m_pBuf, work.data(), work.size());
    }
}

void CUString::TrimSpace()
{
    if (m_pBuf == nullptr) {
        return;
    }
    const WCHAR* begin = nullptr;
    const WCHAR* end = nullptr;
    TrimBounds(m_pBuf, begin, end);
    if (begin == m_pBuf && *end == 0) {
        return; // nothing removed: the buffer stays
    }
    Take(NewBuffer(begin, static_cast<size_t>(end - begin)));
}

int CUString::Find(const WCHAR* aNeedle, int aStart) const
{
    std::u16string_view text(m_pBuf != nullptr ? m_pBuf : u"");
    if (aStart < 0 || static_cast<size_t>(aStart) > text.size()) {
        return -1;
    }
    size_t at = text.find(std::u16string_view(aNeedle != nullptr ? aNeedle : u""), static_cast<size_t>(aStart));
    return at == std::u16string_view::npos ? -1 : static_cast<int>(at);
}

int CUString::Find(CUString& aNeedle, int aStart) const
{
    return Find(aNeedle.cw_str(), aStart);
}

int CUString::CompareNoCase(const WCHAR* aOther) const
{
    return lstrcmpiW(m_pBuf != nullptr ? m_pBuf : u"", aOther != nullptr ? aOther : u"");
}

int CUString::cw_len() const
{
    return static_cast<int>(Length(m_pBuf));
}

int UNStrTrim(WCHAR* aText)
{
    if (aText == nullptr) {
        return 0;
    }
    const WCHAR* begin = nullptr;
    const WCHAR* end = nullptr;
    TrimBounds(aText, begin, end);
    size_t length = static_cast<size_t>(end - begin);
    std::char_traits<WCHAR>::move(aText, begin, length);
    aText[length] = 0;
    return 0;
}

namespace {

int FormatInto(WCHAR* aOut, int aOutSize, const char* aFormat, ...)
{
    if (aOut == nullptr || aOutSize <= 0) {
        return 0;
    }
    std::u16string format = FromCodePage(aFormat);
    WCHAR formatted[1025]; // the formatter writes at most 1024 characters and the NUL
    va_list args;
    va_start(args, aFormat);
    int n = wvsprintfW(formatted, format.c_str(), args);
    va_end(args);
    size_t keep = std::min(static_cast<size_t>(n > 0 ? n : 0), static_cast<size_t>(aOutSize - 1));
    std::char_traits<WCHAR>::copy(aOut, formatted, keep);
    aOut[keep] = 0;
    return 0;
}

} // namespace

int UNStrFormat(const char* aFormat, const WCHAR* aValue, WCHAR* aOut, int aOutSize)
{
    return FormatInto(aOut, aOutSize, aFormat, aValue);
}

int UNStrFormat(const char* aFormat, const WCHAR* aValue1, const WCHAR* aValue2, WCHAR* aOut, int aOutSize)
{
    return FormatInto(aOut, aOutSize, aFormat, aValue1, aValue2);
}

int UNMsgBox(HWND aOwner, const WCHAR* aText, const char* aCaption, unsigned int aType)
{
    std::u16string caption = FromCodePage(aCaption);
    return MessageBoxW(aOwner, aText, caption.c_str(), aType);
}
