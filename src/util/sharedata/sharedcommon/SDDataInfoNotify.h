#pragma once
// Block holder notification (type 18): the type, the node addressed (12), the file handle (4), the block number (4),
// the address count (2) and that many SDDataAddressItem in their own encoding. 24 bytes plus the items.
//
// Built for sending, the unit refers to the caller's array (which must outlive it) and never frees it; decoded, it
// owns an array of the count it read and frees it with the items. Decoding refuses a count the rest of the message
// cannot hold (21 bytes an item) before allocating, and an item cut short fails the unit. Thread: the unit's (see
// CSDPduBase).
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSID.h"
#include "QuenSvrPduArray.h"
#include "SDExport.h"
#include "SDInterface.h"
#include "SDPduBase.h"

// Wire size of an address item with an empty IP text.
constexpr DWORD SD_ADDRESS_ITEM_MIN_LENGTH = 21;

class SD_EXPORT CSDDataInfoNotify : public CSDPduBase
{
public:
    CSDDataInfoNotify();
    CSDDataInfoNotify(const CQuenSID& aDstID, DWORD aFileHandle, DWORD aBlockID, WORD aAddressNum,
                      SDDataAddressItem* aAddresses);
    ~CSDDataInfoNotify() override;

    int Encode(CKwMessageBlock& aBlock) const override;
    [[nodiscard]] int Decode(CKwMessageBlock& aBlock) override;
    DWORD GetLength() const override;

    const CQuenSID& GetdstID() const { return m_dstID; }
    DWORD GetFileHandle() const { return m_dwFileHandle; }
    DWORD GetBlockID() const { return m_dwBlockID; }
    WORD GetAddressNum() const { return m_Addresses.GetCount(); }
    // The first item; NULL for a decoded unit with count 0.
    SDDataAddressItem* GetAddressInfo() const { return m_Addresses.GetEntries(); }
    // Block 0 stands for the whole file.
    BOOL isFileasData() const { return m_dwBlockID == 0; }

private:
    CQuenSID m_dstID;
    DWORD m_dwFileHandle;
    DWORD m_dwBlockID;
    CQuenSvrPduArrayT<SDDataAddressItem> m_Addresses;
};
