#pragma once
// CUString: the small UTF-16 string that carries text between the byte strings of the system code page and the
// controls; and the free helpers that trim, format and show such text. UTF-16 is WCHAR (char16_t) here.
//
// The buffer is never empty: every operation whose result is empty leaves it null, so "unset" and "empty" are one
// state and cw_str() gives null for both. Each object owns its buffer alone; assignment from another CUString moves
// the buffer (the source becomes unset). An allocation failure leaves the string unset. One thread at a time.
#include "KwUserTypes.h"
#include "WideUiLibExport.h"

class KW_WIDEUILIB_EXPORT CUString
{
public:
    CUString();
    // Converted from the system code page; null or "" gives an unset string.
    explicit CUString(const char* aText);
    // The first aCount characters of aText (fewer when it ends earlier); aCount 0 gives an unset string.
    CUString(const WCHAR* aText, int aCount);
    // aPrefix converted from the system code page, then the first aCount characters of aText.
    CUString(const char* aPrefix, const WCHAR* aText, int aCount);
    // A copy with a buffer of its own.
    CUString(const CUString& aOther);
    virtual ~CUString();

    void clear();
    // Takes the other's buffer; the other becomes unset.
    CUString& operator=(CUString& aOther);
    CUString& operator=(const char* aText);
    // A copy of the text; a value below 0x10000 names a string of the library's resource module, loaded instead.
    CUString& operator=(const WCHAR* aText);

    void MakeLower();
    void TrimSpace();
    // The index of the first aNeedle at or after aStart; -1 when none or aStart is outside 0..length.
    int Find(const WCHAR* aNeedle, int aStart) const;
    int Find(CUString& aNeedle, int aStart) const;
    // Negative, 0 or positive as the text sorts before, equal to or after aOther ignoring case.
    int CompareNoCase(const WCHAR* aOther) const;

    const WCHAR* cw_str() const { return m_pBuf; }
    int cw_len() const;
    int GetLength() const { return cw_len(); }

private:
    void Take(WCHAR* aBuffer);

    WCHAR* m_pBuf = nullptr;
};

// Removes leading and trailing wide white space of aText in place; 0.
KW_WIDEUILIB_EXPORT int UNStrTrim(WCHAR* aText);
// Formats aFormat (system code page) by the system's wide formatter with one or two UTF-16 arguments into aOut,
// which holds aOutSize characters: a longer result is cut to aOutSize - 1 and the NUL. 0.
KW_WIDEUILIB_EXPORT int UNStrFormat(const char* aFormat, const WCHAR* aValue, WCHAR* aOut, int aOutSize);
KW_WIDEUILIB_EXPORT int UNStrFormat(const char* aFormat, const WCHAR* aValue1, const WCHAR* aValue2, WCHAR* aOut,
                                    int aOutSize);
// A message box over aOwner with the text and the caption (system code page; null or "" shows an empty caption).
// The button pressed.
KW_WIDEUILIB_EXPORT int UNMsgBox(HWND aOwner, const WCHAR* aText, const char* aCaption, unsigned int aType);
