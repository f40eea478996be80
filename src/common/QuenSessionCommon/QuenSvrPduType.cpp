#include "QuenSvrPduType.h"

#include "KwByteStream.h"

int CQuenSvrPduType::Encode(CKwMessageBlock& aBlock) const
{
    CKwByteStream bs(aBlock);
    bs << m_wType;
    return bs.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

int CQuenSvrPduType::Decode(CKwMessageBlock& aBlock)
{
    CKwByteStream bs(aBlock);
    bs >> m_wType;
    return bs.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}
