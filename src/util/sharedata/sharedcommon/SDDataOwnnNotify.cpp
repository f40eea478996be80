/*
 * Builds, copies, encodes and decodes a notification listing the block numbers a node holds for a
 * file. The numbers live in two places: a vector filled by AddBlock and an owned raw array filled
 * by Decode. One announced count covers both, and Encode writes the array first, then the vector.
 * Each method that changes either store must therefore keep the count in step, or the receiver
 * would read the wrong number of entries.
 */
#include "SDDataOwnnNotify.h"

#include <algorithm>
#include <new>

#include "KwDebug.h"
#include "QuenSvrPduReader.h"
#include "QuenSvrPduWriter.h"

CSDDataOwnnNotify::CSDDataOwnnNotify()
    : CSDPduBase(SD_PDU_DATA_OWNN_NOTIFY), m_dwFileHandle(0), m_bOwnData(FALSE), m_bMultiBlock(FALSE),
      m_dwNumberBlock(0), m_decBlockIDs(NULL), m_dwDecCount(0)
{}

CSDDataOwnnNotify::CSDDataOwnnNotify(const CQuenSID& aNodeID, DWORD aFileHandle, BOOL aOwnData, BOOL aMultiBlock)
    : CSDPduBase(SD_PDU_DATA_OWNN_NOTIFY), m_nodeID(aNodeID), m_dwFileHandle(aFileHandle), m_bOwnData(aOwnData),
      m_bMultiBlock(aMultiBlock), m_dwNumberBlock(0), m_decBlockIDs(NULL), m_dwDecCount(0)
{}

CSDDataOwnnNotify::CSDDataOwnnNotify(const CSDDataOwnnNotify& aOther)
    : CSDPduBase(aOther), m_nodeID(aOther.m_nodeID), m_dwFileHandle(aOther.m_dwFileHandle),
      m_bOwnData(aOther.m_bOwnData), m_bMultiBlock(aOther.m_bMultiBlock), m_dwNumberBlock(aOther.m_dwNumberBlock),
      m_blockIDs(aOther.m_blockIDs), m_decBlockIDs(NULL), m_dwDecCount(0)
{
    // The received array is owned, so it is duplicated here; sharing the pointer would make two
    // destructors free the same memory.
    if (aOther.m_decBlockIDs != NULL) {
        m_decBlockIDs = new DWORD[aOther.m_dwDecCount];
        std::copy(aOther.m_decBlockIDs, aOther.m_decBlockIDs + aOther.m_dwDecCount, m_decBlockIDs);
        m_dwDecCount = aOther.m_dwDecCount;
    }
}

CSDDataOwnnNotify& CSDDataOwnnNotify::operator=(const CSDDataOwnnNotify& aOther)
{
    if (this != &aOther) {
        // All allocation happens in this temporary, so if it throws the target keeps its old
        // contents. The swaps below then hand the old array to the temporary, whose destructor
        // frees it.
        CSDDataOwnnNotify copy(aOther);
        CSDPduBase::operator=(aOther);
        m_nodeID = copy.m_nodeID;
        m_dwFileHandle = copy.m_dwFileHandle;
        m_bOwnData = copy.m_bOwnData;
        m_bMultiBlock = copy.m_bMultiBlock;
        m_dwNumberBlock = copy.m_dwNumberBlock;
        m_blockIDs.swap(copy.m_blockIDs);
        std::swap(m_decBlockIDs, copy.m_decBlockIDs);
        std::swap(m_dwDecCount, copy.m_dwDecCount);
    }
    return *this;
}

CSDDataOwnnNotify::~CSDDataOwnnNotify()
{
    FreeDecoded();
}

void CSDDataOwnnNotify::FreeDecoded()
{
    delete[] m_decBlockIDs;
    m_decBlockIDs = NULL;
    m_dwDecCount = 0;
}

int CSDDataOwnnNotify::AddBlock(DWORD aBlockID)
{
    m_blockIDs.push_back(aBlockID);
    // The count also includes received numbers: a unit decoded with 3 blocks announces 4 after one
    // AddBlock, while GetBlockID still reaches only the 3 received.
    ++m_dwNumberBlock;
    return KW_OK;
}

int CSDDataOwnnNotify::GetBlockID(DWORD aIndex, DWORD& aBlockID) const
{
    if (aIndex >= m_dwDecCount) {
        return KW_ERROR_FAILURE;
    }
    aBlockID = m_decBlockIDs[aIndex];
    return KW_OK;
}

int CSDDataOwnnNotify::Encode(CKwMessageBlock& aBlock) const
{
    CQuenSvrPduWriter writer(aBlock);
    EncodeType(writer);
    writer.PutRecord(m_nodeID);
    writer.Put(m_dwFileHandle);
    writer.Put(m_bOwnData);
    writer.Put(m_bMultiBlock);
    writer.Put(m_dwNumberBlock);
    // A decoded unit sent on carries what it received, then what was added.
    for (DWORD i = 0; i < m_dwDecCount; ++i) {
        writer.Put(m_decBlockIDs[i]);
    }
    for (DWORD id : m_blockIDs) {
        writer.Put(id);
    }
    return writer.Result();
}

int CSDDataOwnnNotify::Decode(CKwMessageBlock& aBlock)
{
    CQuenSvrPduReader reader(aBlock);
    DecodeType(reader);
    reader.GetRecord(m_nodeID);
    reader.Get(m_dwFileHandle);
    reader.Get(m_bOwnData);
    reader.Get(m_bMultiBlock);
    DWORD count = 0;
    reader.Get(count);
    if (!reader.IsGood()) {
        return reader.Result();
    }
    // Reached once the fixed fields are read: both stores and the count are reset together, so
    // decoding into a used unit doesn't mix old numbers with new, even when the count is refused
    // next.
    FreeDecoded();
    m_blockIDs.clear();
    m_dwNumberBlock = 0;
    // Each number takes 4 bytes, so a count of 5 needs at least 20 bytes left in the message.
    if (!reader.CheckCount(count, 4, "CSDDataOwnnNotify::Decode", static_cast<const void*>(this))) {
        return reader.Result();
    }
    if (count == 0) {
        return KW_OK;
    }
    m_decBlockIDs = new (std::nothrow) DWORD[count];
    if (m_decBlockIDs == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_decBlockIDs");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    for (DWORD i = 0; i < count; ++i) {
        reader.Get(m_decBlockIDs[i]);
        if (!reader.IsGood()) {
            break;
        }
        // Counted only after a good read, so GetBlockID, copying and Encode never touch array
        // elements that were not filled.
        ++m_dwDecCount;
    }
    m_dwNumberBlock = m_dwDecCount;
    return reader.Result();
}

DWORD CSDDataOwnnNotify::GetLength() const
{
    // Received and added numbers both count: 3 received and 1 added give 30 + 4 * 4 = 46 bytes,
    // matching the two loops in Encode.
    return CSDPduBase::GetLength() + CQuenSID::WIRE_LENGTH + 4 + 4 + 4 + 4 + 4 * m_dwNumberBlock;
}
