#include "QuenAVCPduVideoData.h"

#include "KwError.h"

int CQuenAVCPduVideoData::Encode(CKwMessageBlock& aBlock) const
{
    const int rv = EncodeType(aBlock);
    if (rv != KW_OK) {
        return rv;
    }
    return m_Packet.LinkBehind(aBlock);
}

int CQuenAVCPduVideoData::Decode(CKwMessageBlock& aBlock)
{
    m_Packet.Release();
    m_Packet.Attach(aBlock.GetChainedLength() != 0 ? aBlock.Disjoint(0) : NULL);
    return KW_OK;
}

CQuenSID CQuenAVCPduVideoData::GetSrcId() const
{
    BYTE ssrc[4] = {0, 0, 0, 0};
    if (m_Packet.Get() == NULL || m_Packet.Get()->Peek(ssrc, sizeof(ssrc), 8, NULL) != KW_OK) {
        return CQuenSID();
    }
    return CQuenSID((static_cast<DWORD>(ssrc[0]) << 24) | (static_cast<DWORD>(ssrc[1]) << 16) |
                    (static_cast<DWORD>(ssrc[2]) << 8) | ssrc[3]);
}
