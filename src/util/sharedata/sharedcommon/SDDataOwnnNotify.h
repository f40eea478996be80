#pragma once
// Owned-blocks notification (type 19): the type, the node that holds the blocks (12), the file handle (4), whether
// the node is the file's sharer (4), the multi-block flag (4), the block count (4) and that many block numbers (4
// each). 30 bytes plus 4 a block.
//
// AddBlock collects the numbers a sender announces; GetBlockID reads the numbers a decode received. Decoding refuses a
// count the rest of the message cannot hold before allocating anything. Thread: the unit's (see CSDPduBase).
#include <vector>

#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "SDExport.h"
#include "SDPduBase.h"

class SD_EXPORT CSDDataOwnnNotify : public CSDPduBase
{
public:
    CSDDataOwnnNotify();
    CSDDataOwnnNotify(const CQuenSID& aNodeID, DWORD aFileHandle, BOOL aOwnData, BOOL aMultiBlock);
    CSDDataOwnnNotify(const CSDDataOwnnNotify& aOther);
    CSDDataOwnnNotify& operator=(const CSDDataOwnnNotify& aOther);
    ~CSDDataOwnnNotify() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    // Appends a number to announce; 0.
    int AddBlock(DWORD aBlockID);
    // The received number at aIndex: 0, or 10001 when aIndex is not below the count of received numbers (aBlockID
    // unchanged; a unit that was not decoded has received none).
    int GetBlockID(DWORD aIndex, DWORD& aBlockID) const;

    const CQuenSID& GetNodeID() const { return m_nodeID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    BOOL isOwnData() const { return m_bOwnData; }
    BOOL isMultiBlock() const { return m_bMultiBlock; }
    DWORD GetNumberBlock() const { return m_dwNumberBlock; }
    // No numbers with the multi-block flag: the whole file.
    BOOL isFileasData() const { return m_dwNumberBlock == 0 && m_bMultiBlock; }

private:
    void FreeDecoded();

    CQuenSID m_nodeID;
    DWORD m_dwFileHandle;
    BOOL m_bOwnData;
    BOOL m_bMultiBlock;
    DWORD m_dwNumberBlock; // always m_dwDecCount + m_blockIDs.size()
    std::vector<DWORD> m_blockIDs; // added by AddBlock
    DWORD* m_decBlockIDs; // received by Decode, owned
    DWORD m_dwDecCount;
};
