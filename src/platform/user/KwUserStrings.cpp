#include "KwUserStrings.h"

#include <string>

#include "internal/KwUserInternal.h"

namespace {

constexpr size_t kFormatLimit = 1024; // characters the system's formatter writes at most, before its NUL

char16_t Lower(char16_t aChar)
{
    char16_t c = aChar;
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F) || (c >= 0xFF21 && c <= 0xFF3A)) {
        return static_cast<char16_t>(c + 0x20);
    }
    if (c >= 0x400 && c <= 0x40F) {
        return static_cast<char16_t>(c + 0x50);
    }
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs capital and small letters side by side; the pairs shift by one at U+0139..U+0148
        // and U+0179..U+017E, and U+0130, U+0131, U+0138, U+0149 and U+017F stand alone.
        bool oddCapitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        if (c == 0x130) {
            return u'i';
        }
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;
        }
        if (c == 0x178) {
            return 0xFF;
        }
        bool capital = oddCapitals ? (c % 2) == 1 : (c % 2) == 0;
        return capital ? static_cast<char16_t>(c + 1) : c;
    }
    return c;
}

struct CKwSpec
{
    bool m_left = false;
    bool m_alternate = false;
    bool m_zero = false;
    size_t m_width = 0;
    bool m_hasPrecision = false;
    size_t m_precision = 0;
    int m_size = 0; // -1 h, 1 l, 2 I64
};

void Pad(std::u16string& aOut, size_t aCount, char16_t aChar)
{
    aOut.append(aCount, aChar);
}

void Field(std::u16string& aOut, const CKwSpec& aSpec, const std::u16string& aPrefix, const std::u16string& aBody,
           bool aNumber)
{
    size_t length = aPrefix.size() + aBody.size();
    size_t fill = aSpec.m_width > length ? aSpec.m_width - length : 0;
    if (aSpec.m_left) {
        aOut += aPrefix;
        aOut += aBody;
        Pad(aOut, fill, u' ');
    } else if (aSpec.m_zero && aNumber) {
        aOut += aPrefix;
        Pad(aOut, fill, u'0');
        aOut += aBody;
    } else {
        Pad(aOut, fill, u' ');
        aOut += aPrefix;
        aOut += aBody;
    }
}

std::u16string Digits(unsigned long long aValue, unsigned aBase, bool aUpper)
{
    const char* digits = aUpper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(digits[aValue % aBase]));
        aValue /= aBase;
    } while (aValue != 0);
    return out;
}

std::u16string Format(const char16_t* aFormat, va_list aArgs)
{
    std::u16string out;
    for (const char16_t* p = aFormat; *p != 0 && out.size() < kFormatLimit; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        const char16_t* start = p;
        ++p;
        CKwSpec spec;
        for (;; ++p) {
            if (*p == u'-') {
                spec.m_left = true;
            } else if (*p == u'#') {
                spec.m_alternate = true;
            } else if (*p == u'0') {
                spec.m_zero = true;
            } else {
                break;
            }
        }
        while (*p >= u'0' && *p <= u'9') {
            spec.m_width = spec.m_width * 10 + static_cast<size_t>(*p - u'0');
            spec.m_width = spec.m_width > kFormatLimit ? kFormatLimit : spec.m_width;
            ++p;
        }
        if (*p == u'.') {
            spec.m_hasPrecision = true;
            ++p;
            while (*p >= u'0' && *p <= u'9') {
                spec.m_precision = spec.m_precision * 10 + static_cast<size_t>(*p - u'0');
                spec.m_precision = spec.m_precision > kFormatLimit ? kFormatLimit : spec.m_precision;
                ++p;
            }
        }
        if (*p == u'h') {
            spec.m_size = -1;
            ++p;
        } else if (*p == u'l') {
            spec.m_size = 1;
            ++p;
        } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
            spec.m_size = 2;
            p += 3;
        }
        switch (*p) {
        case u'%':
            out.push_back(u'%');
            break;
        case u'c':
        case u'C': {
            int value = va_arg(aArgs, int);
            bool narrow = spec.m_size == -1 || (*p == u'C' && spec.m_size != 1);
            std::u16string body;
            if (narrow) {
                char byte = static_cast<char>(value);
                body = KwUserFromAnsi(&byte, 1);
            } else {
                body.push_back(static_cast<char16_t>(value));
            }
            Field(out, spec, u"", body, false);
            break;
        }
        case u's':
        case u'S': {
            bool narrow = spec.m_size == -1 || (*p == u'S' && spec.m_size != 1);
            std::u16string body;
            if (narrow) {
                const char* text = va_arg(aArgs, const char*);
                body = text != nullptr ? KwUserFromAnsi(text) : u"(null)";
            } else {
                const char16_t* text = va_arg(aArgs, const char16_t*);
                body = text != nullptr ? std::u16string(text) : u"(null)";
            }
            if (spec.m_hasPrecision && body.size() > spec.m_precision) {
                body.resize(spec.m_precision);
            }
            Field(out, spec, u"", body, false);
            break;
        }
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X': {
            bool isSigned = *p == u'd' || *p == u'i';
            unsigned long long magnitude = 0;
            bool negative = false;
            if (spec.m_size == 2) {
                long long value = va_arg(aArgs, long long);
                negative = isSigned && value < 0;
                magnitude =
                    negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
            } else {
                // int and long are both 32 bits on the system this formatter stands for.
                int value = va_arg(aArgs, int);
                if (spec.m_size == -1) {
                    value = isSigned ? static_cast<short>(value) : static_cast<unsigned short>(value);
                }
                negative = isSigned && value < 0;
                magnitude = negative ? 0ull - static_cast<unsigned long long>(static_cast<long long>(value))
                                     : static_cast<unsigned long long>(static_cast<unsigned>(value));
            }
            unsigned base = (*p == u'x' || *p == u'X') ? 16 : 10;
            std::u16string body = Digits(magnitude, base, *p == u'X');
            if (spec.m_hasPrecision && body.size() < spec.m_precision) {
                body.insert(0, spec.m_precision - body.size(), u'0');
            }
            std::u16string prefix;
            if (negative) {
                prefix = u"-";
            } else if (base == 16 && spec.m_alternate && magnitude != 0) {
                prefix = *p == u'X' ? u"0X" : u"0x";
            }
            Field(out, spec, prefix, body, !spec.m_hasPrecision);
            break;
        }
        default:
            // Not a conversion: the text stands as it is written (an unfinished one at the end too).
            out.append(start, p + (*p != 0 ? 1 : 0));
            if (*p == 0) {
                --p;
            }
            break;
        }
    }
    if (out.size() > kFormatLimit) {
        out.resize(kFormatLimit);
    }
    return out;
}

} // namespace

extern "C" {

int wvsprintfW(LPWSTR aOut, LPCWSTR aFormat, va_list aArgs)
{
    if (aOut == nullptr || aFormat == nullptr) {
        return 0;
    }
    std::u16string text = Format(aFormat, aArgs);
    text.copy(aOut, text.size());
    aOut[text.size()] = 0;
    return static_cast<int>(text.size());
}

int wsprintfW(LPWSTR aOut, LPCWSTR aFormat, ...)
{
    va_list args;
    va_start(args, aFormat);
    int written = wvsprintfW(aOut, aFormat, args);
    va_end(args);
    return written;
}

int lstrlenW(LPCWSTR aText)
{
    return static_cast<int>(KwUserWideLength(aText));
}

int lstrcmpiW(LPCWSTR aFirst, LPCWSTR aSecond)
{
    const char16_t* a = aFirst != nullptr ? aFirst : u"";
    const char16_t* b = aSecond != nullptr ? aSecond : u"";
    for (;; ++a, ++b) {
        char16_t x = Lower(*a);
        char16_t y = Lower(*b);
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x == 0) {
            return 0;
        }
    }
}

LPWSTR CharLowerW(LPWSTR aText)
{
    auto value = reinterpret_cast<uintptr_t>(aText);
    if (value < 0x10000) {
        return reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(Lower(static_cast<char16_t>(value))));
    }
    for (char16_t* p = aText; *p != 0; ++p) {
        *p = Lower(*p);
    }
    return aText;
}

DWORD CharLowerBuffW(LPWSTR aText, DWORD aLength)
{
    if (aText == nullptr) {
        return 0;
    }
    for (DWORD i = 0; i < aLength; ++i) {
        aText[i] = Lower(aText[i]);
    }
    return aLength;
}

LPWSTR CharNextW(LPCWSTR aText)
{
    if (aText == nullptr || *aText == 0) {
        return const_cast<LPWSTR>(aText);
    }
    if (aText[0] >= 0xD800 && aText[0] <= 0xDBFF && aText[1] >= 0xDC00 && aText[1] <= 0xDFFF) {
        return const_cast<LPWSTR>(aText + 2);
    }
    return const_cast<LPWSTR>(aText + 1);
}

} // extern "C"
