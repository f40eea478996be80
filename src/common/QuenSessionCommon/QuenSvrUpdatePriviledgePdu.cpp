/*
 * Moves a list of privilege changes between an in-memory array and a message block. Encode and
 * Decode go through the same two parts in the same order, first the common head and then the
 * array, and GetLength sums those two parts, so a change to the body has to be made in all three.
 */
#include "QuenSvrUpdatePriviledgePdu.h"

#include "KwError.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CQuenSvrUpdatePriviledgePdu::CQuenSvrUpdatePriviledgePdu()
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_PRIVILEDGE, CQuenSID(), CQuenSID(), 1, DATA_PRIORITY_HIGH)
{}

CQuenSvrUpdatePriviledgePdu::CQuenSvrUpdatePriviledgePdu(const CQuenSID& aSrc, const CQuenSID& aDst,
                                                         WORD aPriviledgesCount, CUpdatePriviledge* aPriviledges)
    : CQuenSvrPduBase(QUEN_PDU_UPDATE_PRIVILEDGE, aSrc, aDst, 1, DATA_PRIORITY_HIGH),
      m_Priviledges(aPriviledgesCount, aPriviledges)
{}

CQuenSvrUpdatePriviledgePdu::~CQuenSvrUpdatePriviledgePdu() {}

int CQuenSvrUpdatePriviledgePdu::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeHead(writer);
    m_Priviledges.Encode(writer);
    return writer.Result();
}

int CQuenSvrUpdatePriviledgePdu::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    // The head must be consumed first, because the array's count is read from where the head ends.
    DecodeHead(reader);
    // Smallest entry on the wire: 20 bytes.
    m_Priviledges.Decode(reader, 20, "m_pPriviledges", "CQuenSvrUpdatePriviledgePdu::Decode", this);
    return reader.Result();
}

DWORD CQuenSvrUpdatePriviledgePdu::GetLength() const
{
    return CQuenSvrPduBase::GetLength() + m_Priviledges.GetLength();
}
