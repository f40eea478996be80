#pragma once
// CBulletinMsg: a bulletin, the one-line notice that scrolls across every participant's strip, and the payload of
// the conference message that carries it. Plain data; any thread.
#include "KwMeetCoreExport.h"
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_MEETCORE_EXPORT CBulletinMsg
{
public:
    static constexpr int kNoBulletin = -1;
    static constexpr int kLargeFont = 0;
    static constexpr int kSmallFont = 1;
    // The room of the block a record is encoded into.
    static constexpr DWORD kEncodeRoom = 1024;

    CBulletinMsg() = default;
    CBulletinMsg(const CBulletinMsg&) = default;
    CBulletinMsg& operator=(const CBulletinMsg&) = default;
    virtual ~CBulletinMsg() = default;

    void SetId(const CKwString& aId) { m_strId = aId; }
    // aText: UTF-16LE bytes without a terminator.
    void SetText(const CKwString& aText) { m_strText = aText; }
    CKwString GetText() const { return m_strText; }

    // Appends the record's wire form to aOut; false, and aOut as it was, when it does not encode.
    bool Encode(CKwString& aOut) const;
    // Reads a wire form; false when it runs short or holds a string too long (the record may be partly filled).
    // Bytes after the record are ignored.
    bool Decode(const BYTE* aData, DWORD aLength);
    // The same bulletin again: equal non-empty texts and equal show times (the ids are not compared).
    bool IsSame(const CBulletinMsg& aOther) const;
    // No bulletin from now on; the other fields stay.
    void Reset() { m_nShowTime = kNoBulletin; }
    bool IsEmpty() const { return m_nShowTime == kNoBulletin; }

    CKwString m_strId; // a GUID's registry text
    CKwString m_strReserved;
    COLORREF m_crColor = 0;
    int m_nFontSize = kSmallFont;
    CKwString m_strText; // UTF-16LE bytes
    DWORD m_dwReserved = 0;
    int m_nShowTime = kNoBulletin; // passes across the strip
};
