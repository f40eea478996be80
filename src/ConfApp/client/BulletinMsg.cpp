/*
 * Turns a bulletin into its wire form and back. Encode and Decode must handle the fields in the
 * same order, as the stream is read purely by position.
 */
#include "BulletinMsg.h"

#include "KwByteStream.h"
#include "KwMessageBlock.h"

bool CBulletinMsg::Encode(CKwString& aOut) const
{
    CKwMessageBlock block(kEncodeRoom);
    CKwByteStream stream(block);
    // The wire order is not the declared one.
    stream.WriteString(m_strId);
    stream.WriteString(m_strReserved);
    stream << static_cast<DWORD>(m_nFontSize);
    stream.WriteString(m_strText);
    stream << m_dwReserved;
    stream << static_cast<DWORD>(m_nShowTime);
    stream << static_cast<DWORD>(m_crColor);
    if (!stream.IsGood()) {
        return false;
    }
    // Appended only after the stream has proved good, so a failure leaves aOut alone.
    aOut += block.FlattenChained();
    return true;
}

bool CBulletinMsg::Decode(const BYTE* aData, DWORD aLength)
{
    if (aData == nullptr || aLength == 0) {
        return false;
    }
    // The block reads the caller's bytes in place and must not delete them.
    CKwMessageBlock block(aLength, reinterpret_cast<const char*>(aData), CKwMessageBlock::DONT_DELETE, aLength);
    CKwByteStream stream(block);
    DWORD fontSize = 0;
    DWORD showTime = 0;
    DWORD color = 0;
    stream >> m_strId;
    stream >> m_strReserved;
    stream >> fontSize;
    stream >> m_strText;
    stream >> m_dwReserved;
    stream >> showTime;
    stream >> color;
    if (!stream.IsGood()) {
        return false;
    }
    // A show time of -1 travels as 0xFFFFFFFF and becomes -1 again here.
    m_nFontSize = static_cast<int>(fontSize);
    m_nShowTime = static_cast<int>(showTime);
    m_crColor = static_cast<COLORREF>(color);
    return true;
}

// Colour and size don't count: the same text in blue instead of red is still the same bulletin.
bool CBulletinMsg::IsSame(const CBulletinMsg& aOther) const
{
    return !m_strText.empty() && m_strText == aOther.m_strText && m_nShowTime == aOther.m_nShowTime;
}
