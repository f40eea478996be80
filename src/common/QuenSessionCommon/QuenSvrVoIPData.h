#pragma once
// One audio packet of a combined audio unit, held as a message-block chain that the holder owns (a
// duplicate over shared bytes). Not a unit. Thread: the thread that uses it.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "QuenSvrPduChain.h"

class QSC_EXPORT CQuenSvrVoIPData
{
public:
    CQuenSvrVoIPData() {}
    explicit CQuenSvrVoIPData(const CKwMessageBlock& aData) : m_Data(aData) {}
    CQuenSvrVoIPData(const CQuenSvrVoIPData& aOther) = default;
    CQuenSvrVoIPData& operator=(const CQuenSvrVoIPData& aOther) = default;
    virtual ~CQuenSvrVoIPData() {}

    // Reads a 16-bit length n and takes the next n bytes of aBlock as the packet (shared, not copied),
    // moving aBlock past them. 10001 when the length cannot be read or more bytes are announced than remain
    // (one log line; nothing is taken).
    int Decode(CKwMessageBlock& aBlock);
    // Writes the 16-bit length into aBlock and links the packet behind it, so that Decode reads it back.
    // The block then refers to bytes the holder owns. 0, or 10001 when the length does not fit or the packet
    // is longer than 65535 bytes.
    int Encode(CKwMessageBlock& aBlock) const;
    // The length field alone (the packet is linked, not counted).
    DWORD GetLength() const { return 2; }

    // The packet chain (NULL when empty); it stays the holder's.
    CKwMessageBlock* GetData() const { return m_Data.Get(); }
    DWORD GetDataLength() const { return m_Data.GetLength(); }
    // Holds a duplicate of aData in place of what was held (NULL: holds nothing).
    void SetData(const CKwMessageBlock* aData);

private:
    CQuenSvrPduChain m_Data;
};
