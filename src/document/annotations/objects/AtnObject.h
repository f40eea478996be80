#pragma once
// CAtnObject: the common head of every annotation object (owner node id, serial, type code) and its record
// helpers. Integers wider than a byte pass the archive's Swap hook and are stored little-endian. UI thread only.
#include "AtnObjectBase.h"
#include "ZMArchive.h"

class IAnnotationMgr;

class CAtnObject : public CAtnObjectBase
{
public:
    static constexpr DWORD kBareType = 160;
    static constexpr DWORD kFirstType = 161;
    static constexpr DWORD kLastType = 169;
    // Where the process-wide serial counter starts.
    static constexpr DWORD kFirstSerial = 100;

    explicit CAtnObject(DWORD aType = kBareType) : m_dwType(aType) {}

    DWORD GetObjectType() override { return m_dwType; }
    DWORD GetObjectID() override { return m_dwOwnerNodeId | m_dwSerial; }
    RECT GetObjectRect() override { return CalcObjectRect(); }
    int SerializeToBuffer(std::string& aBuffer) override;
    int PickedObject(const POINT& aPoint) override { return HitTest(aPoint.x, aPoint.y); }
    void SetUserNodeID(DWORD aNodeId) override { m_dwUserNodeId = aNodeId; }
    DWORD GetUserNodeID() override { return m_dwUserNodeId; }

    // FALSE when the record cannot hold what it announces (nothing is allocated from such a count).
    virtual int Deserialize(CZMArchive& aArchive);
    virtual int Serialize(CZMArchive& aArchive);
    // Owner node id from the manager, serial from the process counter; FALSE (nothing changed) without a manager.
    virtual int InitObjectID(IAnnotationMgr* aMgr);
    virtual int HitTest(int aX, int aY);
    virtual RECT CalcObjectRect();

    DWORD GetOwnerNodeId() const { return m_dwOwnerNodeId; }
    DWORD GetSerial() const { return m_dwSerial; }

    // Field helpers: a short read leaves the rest of the value as it was.
    static void WriteU32(CZMArchive& aArchive, DWORD aValue);
    static void WriteI32(CZMArchive& aArchive, LONG aValue) { WriteU32(aArchive, static_cast<DWORD>(aValue)); }
    static void WriteU16(CZMArchive& aArchive, WORD aValue);
    static void WriteU8(CZMArchive& aArchive, BYTE aValue);
    static void WriteRgb(CZMArchive& aArchive, COLORREF aColor);
    static void ReadU32(CZMArchive& aArchive, DWORD& aValue);
    static void ReadI32(CZMArchive& aArchive, LONG& aValue);
    static void ReadU16(CZMArchive& aArchive, WORD& aValue);
    static void ReadU8(CZMArchive& aArchive, BYTE& aValue);
    static void ReadRgb(CZMArchive& aArchive, COLORREF& aColor);
    static void WriteRect(CZMArchive& aArchive, const RECT& aRect);
    static void ReadRect(CZMArchive& aArchive, RECT& aRect);
    // Bytes the archive still holds after its position.
    static DWORD Remaining(CZMArchive& aArchive);

protected:
    DWORD m_dwOwnerNodeId = 0;
    DWORD m_dwSerial = 0;
    DWORD m_dwType;
    DWORD m_dwUserNodeId = 0;

    // The process-wide serial counter (starts at kFirstSerial); returns the value and moves it on.
    static DWORD NextSerial();
};
