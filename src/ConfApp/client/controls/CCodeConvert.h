#pragma once
// CCodeConvert: one text in the ANSI code page, UTF-8 or UTF-16, handed out in each of the three forms. Each form
// is converted on its first request and kept; the input itself serves as its own form (it is not copied, so it
// must outlive the object). A short-lived local of one thread.
#include "KwPlatformTypes.h"

class CCodeConvert
{
public:
    enum EKind
    {
        KIND_ANSI = 1, // the process's ANSI code page
        KIND_UTF8 = 2,
        KIND_UTF16 = 3,
    };

    // aLength counts the input's own units; -1 takes it up to and including its terminator. aKind is KIND_ANSI or
    // KIND_UTF8 (any other value is taken as KIND_ANSI).
    CCodeConvert(const char* aText, int aLength, int aKind);
    CCodeConvert(const WCHAR* aText, int aLength);
    CCodeConvert(const CCodeConvert&) = delete;
    CCodeConvert& operator=(const CCodeConvert&) = delete;
    virtual ~CCodeConvert();

    // The text as UTF-16, terminated; null for an empty input or a failed conversion.
    const WCHAR* GetWide();
    // The text in the ANSI code page, terminated; "" for an empty input or a failed conversion.
    const char* GetAnsi();
    // The text as UTF-8, terminated; "" for an empty input or a failed conversion.
    const char* GetUtf8();
    // Units the last conversion gave (with the terminator for an input of length -1); 0 when none.
    int GetLength() const { return m_nLength; }
    int GetKind() const { return m_nKind; }

private:
    bool IsEmptyInput() const;
    WCHAR* ToWide(UINT aCodePage, const char* aText, int aLength);
    char* ToBytes(UINT aCodePage, const WCHAR* aText, int aLength);

    // Short texts, the usual case, convert into the object itself: no allocation.
    static constexpr size_t kWideStore = 40;
    static constexpr size_t kByteStore = kWideStore * 4 + 1;
    WCHAR* WideRoom(size_t aUnits);
    char* ByteRoom(size_t aBytes);
    void Free(WCHAR* aText);
    void Free(char* aText);

    const void* m_pInput;
    int m_nInputLength;
    int m_nKind;
    WCHAR* m_pWide = nullptr;
    int m_nWideCount = 0; // units of m_pWide that the other forms convert
    char* m_pAnsi = nullptr;
    char* m_pUtf8 = nullptr;
    int m_nLength = 0;
    bool m_bWideStoreUsed = false;
    bool m_bByteStoreUsed = false;
    WCHAR m_wideStore[kWideStore];
    char m_byteStore[kByteStore];
};
