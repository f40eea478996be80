/*
 * Cuts one length-prefixed audio packet out of a message chain, or links one into it, sharing the
 * packet bytes.
 */
#include "QuenSvrVoIPData.h"

#include "KwByteStream.h"
#include "KwError.h"
#include "KwLog.h"

int CQuenSvrVoIPData::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream bs(aBlock);
    WORD wLen = 0;
    bs >> wLen;
    if (!bs.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    const DWORD dwLeft = aBlock.GetChainedLength();
    if (wLen > dwLeft) {
        KW_ERROR_TRACE_THIS("CQuenSvrVoIPData::Decode, packet longer than the message. len="
                            << static_cast<unsigned int>(wLen) << " left=" << dwLeft);
        return KW_ERROR_FAILURE;
    }
    // Released only after the length check, so a bad length leaves the earlier packet in place.
    m_Data.Release();
    if (wLen == 0) {
        return KW_OK;
    }
    CKwMessageBlock* pDup = aBlock.DuplicateChained();
    if (pDup == NULL) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // With a length of 160 and 400 bytes left, the duplicate keeps 160 and the other 240 are
    // dropped from it; aBlock then moves on by 160, to whatever follows the packet.
    CKwMessageBlock* pRest = pDup->Disjoint(wLen);
    if (pRest) {
        pRest->DestroyChained();
    }
    m_Data.Attach(pDup);
    aBlock.AdvanceChainedReadPtr(wLen);
    return KW_OK;
}

int CQuenSvrVoIPData::Encode(CKwMessageBlock& aBlock) const
{
    const DWORD dwLen = m_Data.GetLength();
    // Without this limit the cast below would wrap: 65536 would be written as 0.
    if (dwLen > 0xFFFF) {
        KW_ERROR_TRACE_THIS("CQuenSvrVoIPData::Encode, packet too long. len=" << dwLen);
        return KW_ERROR_FAILURE;
    }
    CKwByteStream bs(aBlock);
    bs << static_cast<WORD>(dwLen);
    if (!bs.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    return m_Data.LinkBehind(aBlock);
}

void CQuenSvrVoIPData::SetData(const CKwMessageBlock* aData)
{
    m_Data.Attach(aData ? aData->DuplicateChained() : NULL);
}
