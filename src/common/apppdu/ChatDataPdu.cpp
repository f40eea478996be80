/*
 * Writes and reads the chat unit as one run of fields, so Encode and Decode must keep the same
 * order.
 */
#include "ChatDataPdu.h"

#include "AppPduCodec.h"

int CChatDataPdu::Encode(CKwMessageBlock& aBlock) const
{
    CAppPduWriter writer(aBlock);
    writer.Put(static_cast<BYTE>(m_bPublic)).PutString(m_strSender).PutString(m_strText);
    writer.Put(m_byCharSet).PutString(m_strFaceName);
    return writer.Result();
}

int CChatDataPdu::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    BYTE byPublic = 0;
    reader.Get(byPublic);
    // A failed read leaves the old flag in place instead of turning it to FALSE.
    if (reader.IsGood()) {
        m_bPublic = byPublic != 0 ? TRUE : FALSE;
    }
    reader.GetText(m_strSender).GetText(m_strText).Get(m_byCharSet).GetText(m_strFaceName);
    return reader.Result();
}

DWORD CChatDataPdu::GetLength() const
{
    // Two single bytes plus 2 for each string's length: strings of 4, 10 and 0 bytes give 22.
    return 8 + static_cast<DWORD>(m_strSender.size() + m_strText.size() + m_strFaceName.size());
}
