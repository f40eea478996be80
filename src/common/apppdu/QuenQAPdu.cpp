/*
 * Encodes and decodes the Q&A unit with its own copy of the information. Encode writes the 16-bit
 * type itself, and Decode begins after it.
 */
#include "QuenQAPdu.h"

#include "AppPduCodec.h"
#include "KwError.h"
#include "KwLog.h"

CQuenQAPdu::CQuenQAPdu(WORD aServiceType, CKwString aAction, CKwMessageBlock& aData)
    : CQuenQAPduBase(QUEN_QA_PDU), m_wServiceType(aServiceType), m_strAction(aAction),
      m_strInfo(aData.GetTopLevelReadPtr(), aData.GetTopLevelLength())
{}

int CQuenQAPdu::Encode(CKwMessageBlock& aBlock) const
{
    // Checked before anything is written: a size of 65536 would be cast to a length of 0 below,
    // while 65535 still fits.
    if (m_strInfo.size() > 0xFFFF) {
        KW_ERROR_TRACE_THIS("CQuenQAPdu::Encode, information too long, len=" << m_strInfo.size());
        return KW_ERROR_FAILURE;
    }
    CAppPduWriter writer(aBlock);
    writer.Put(m_wType).Put(m_wServiceType).PutString(m_strAction).Put(static_cast<WORD>(m_strInfo.size()));
    writer.PutBytes(m_strInfo);
    return writer.Result();
}

int CQuenQAPdu::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    WORD wInfoLen = 0;
    reader.Get(m_wServiceType).GetText(m_strAction).Get(wInfoLen).GetBytes(wInfoLen, m_strInfo);
    return reader.Result();
}
