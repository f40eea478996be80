/*
 * Holds the counted record array shared by the channel request and response, either borrowed from
 * the caller or allocated by Decode.
 */
#include "QuenConfChannList.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"

void CQuenConfChannList::Free()
{
    // A borrowed array is only forgotten; deleting it would free the caller's memory.
    if (m_bOwned) {
        delete[] m_pChannInfo;
    }
    m_pChannInfo = NULL;
    m_wNum = 0;
    m_bOwned = false;
}

void CQuenConfChannList::Encode(CAppPduWriter& aWriter) const
{
    aWriter.Put(m_wNum);
    for (WORD i = 0; i < m_wNum; ++i) {
        aWriter.PutRecord(m_pChannInfo[i]);
    }
}

int CQuenConfChannList::Decode(CAppPduReader& aReader, const char* aWhere, const void* aThis)
{
    // Dropping the old records first lets the same list be decoded twice without a leak, and
    // leaves it empty on every early return.
    Free();
    WORD wNum = 0;
    aReader.Get(wNum);
    // The count is checked against the block before allocating: 100 records need 1300 bytes. KW_OK
    // here does not mean success, so callers must also ask the reader.
    if (!aReader.IsGood() || wNum == 0 || !aReader.CheckCount(wNum, 13, aWhere, aThis)) {
        return KW_OK;
    }
    CQuenChannInfo* m_ChannInfo = new (std::nothrow) CQuenChannInfo[wNum];
    if (m_ChannInfo == NULL) {
        KW_ASSERTE(m_ChannInfo);
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_pChannInfo = m_ChannInfo;
    m_wNum = wNum;
    m_bOwned = true;
    for (WORD i = 0; i < wNum; ++i) {
        aReader.GetRecord(m_pChannInfo[i]);
    }
    return KW_OK;
}

int CQuenConfChannList::GetChannInfo(WORD aIndex, CQuenChannInfo& aInfo) const
{
    if (aIndex >= m_wNum) {
        return KW_ERROR_FAILURE;
    }
    aInfo = m_pChannInfo[aIndex];
    return KW_OK;
}
