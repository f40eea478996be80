#pragma once
// Session identifier: a 32-bit id (server 31-24, type 23-20, node 19-8, sequence 7-0) and a 64-bit virtual
// address. On the wire: the id (LE32), then the address (LE64), 12 bytes. Comparisons look at the id alone,
// so identifiers that differ only in the address are equal. Value type; safe to copy between threads.
#include "KwByteStream.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenSID
{
public:
    // The 4-bit type field. Identifiers of types 1 and 3 need a virtual address to be valid; type 6 marks the
    // fixed service identifiers.
    enum IType : DWORD
    {
        SID_TYPE_NONE = 0,
        SID_TYPE_1 = 1,
        SID_TYPE_2 = 2,
        SID_TYPE_3 = 3,
        SID_TYPE_4 = 4,
        SID_TYPE_5 = 5,
        SID_TYPE_SERVICE = 6,
        SID_TYPE_MAX = 15
    };

    static constexpr DWORD WIRE_LENGTH = 12;

    CQuenSID() : m_dwBuffer(0), m_VirtualIP(0) {}
    CQuenSID(DWORD aId) : m_dwBuffer(aId), m_VirtualIP(0) {}
    // Parts are ORed unmasked: a part too wide for its field spills into the field on its left.
    CQuenSID(IType aType, DWORD aServer, DWORD aNode, DWORD aSequence, LONGLONG aVirtualIP)
        : m_dwBuffer((aServer << 24) | (static_cast<DWORD>(aType) << 20) | (aNode << 8) | aSequence),
          m_VirtualIP(aVirtualIP)
    {}

    DWORD GetServerId() const { return m_dwBuffer >> 24; }
    DWORD GetType() const { return (m_dwBuffer >> 20) & 0xF; }
    DWORD GetNodeSequence() const { return (m_dwBuffer >> 8) & 0xFFF; }
    DWORD GetSequence() const { return m_dwBuffer & 0xFF; }
    DWORD GetBuffer() const { return m_dwBuffer; }
    DWORD GetHashValue() const { return m_dwBuffer; }
    operator DWORD() const { return m_dwBuffer; }

    LONGLONG GetVirtualIP() const { return m_VirtualIP; }
    void SetVirtualIP(LONGLONG aVirtualIP) { m_VirtualIP = aVirtualIP; }

    // The same identifier with the sequence cleared (address kept).
    CQuenSID GetNodeId() const
    {
        CQuenSID node(*this);
        node.m_dwBuffer &= 0xFFFFFF00u;
        return node;
    }

    // Clears the id only; the address stays.
    void Clear() { m_dwBuffer = 0; }
    void SetId(DWORD aId) { m_dwBuffer = aId; }

    bool operator==(const CQuenSID& aOther) const { return m_dwBuffer == aOther.m_dwBuffer; }
    bool operator!=(const CQuenSID& aOther) const { return m_dwBuffer != aOther.m_dwBuffer; }
    bool operator==(DWORD aId) const { return m_dwBuffer == aId; }
    bool operator!=(DWORD aId) const { return m_dwBuffer != aId; }
    bool operator==(int aId) const { return m_dwBuffer == static_cast<DWORD>(aId); }
    bool operator!=(int aId) const { return m_dwBuffer != static_cast<DWORD>(aId); }
    bool operator<(const CQuenSID& aOther) const { return m_dwBuffer < aOther.m_dwBuffer; }
    bool operator>(const CQuenSID& aOther) const { return m_dwBuffer > aOther.m_dwBuffer; }

    // Id not 0, and for types 1 and 3 an address as well.
    bool IsValid() const
    {
        if (m_dwBuffer == 0) {
            return false;
        }
        const DWORD type = GetType();
        if ((type == SID_TYPE_1 || type == SID_TYPE_3) && m_VirtualIP == 0) {
            return false;
        }
        return true;
    }
    bool IsNull() const { return m_dwBuffer == 0 && m_VirtualIP == 0; }

    // 0, or 10001: an identifier that is neither valid nor null is refused (nothing written), as is a full
    // block. Decode refuses a short block or an invalid non-null identifier; the fields may then be partial.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return WIRE_LENGTH; }

    // "%u[S:%u T:%u N:%u V:%s]": the id, server, type, the whole id of the node id, the address text.
    CKwString GetLogText() const;

private:
    friend CKwByteStream& operator<<(CKwByteStream& aStream, const CQuenSID& aSid);
    friend CKwByteStream& operator>>(CKwByteStream& aStream, CQuenSID& aSid);

    DWORD m_dwBuffer;
    LONGLONG m_VirtualIP;
};

// Raw 12-byte form through the caller's stream; nothing is checked, failures latch in the stream.
inline CKwByteStream& operator<<(CKwByteStream& aStream, const CQuenSID& aSid)
{
    aStream << aSid.m_dwBuffer;
    aStream << aSid.m_VirtualIP;
    return aStream;
}

inline CKwByteStream& operator>>(CKwByteStream& aStream, CQuenSID& aSid)
{
    aStream >> aSid.m_dwBuffer;
    aStream >> aSid.m_VirtualIP;
    return aStream;
}

QSC_EXPORT CKwLog::CKwLogRecorder& operator<<(CKwLog::CKwLogRecorder& aRecorder, const CQuenSID& aSid);
