#pragma once
// The identity every record shares: its head (type, serialised length, object id) and its owning document.
#include "engine/QDXArchive.h"
#include "engine/QDXObject.h"

class CQDXDocument;

class CQDXIDObject : public CQDXObject
{
public:
    CQDXIDObject() = default;

    virtual BYTE GetType() { return m_head.kind; }
    virtual DWORD GetLength() { return m_head.length; }
    virtual DWORD GetObjectId() { return m_head.id; }
    virtual void SetType(BYTE aType) { m_head.kind = aType; }
    virtual void SetLength(DWORD aLength) { m_head.length = aLength; }
    virtual void SetObjectId(DWORD aId) { m_head.id = aId; }
    // A new id for the page (or share-object table) aTableIndex; stored in the head and returned.
    virtual DWORD GenerateObjectId(WORD aTableIndex, bool aShared);
    virtual bool IsEqual(CQDXIDObject* aOther)
    {
        (void)aOther;
        return false;
    }

    void SetDocument(CQDXDocument* aDocument) { m_pDocument = aDocument; }
    CQDXDocument* GetDocument() const { return m_pDocument; }

protected:
    // The writer's frame: head, body, then the head again with the measured length.
    bool WriteFramed(CQDXArchive& aArchive);
    virtual void WriteBody(CQDXArchive& aArchive) { (void)aArchive; }

    QDXObjectHead m_head{};
    CQDXDocument* m_pDocument = nullptr;
};

// Id layout: bit 31 shared, bits 18-30 the table index (page number), bits 0-17 the serial.
constexpr DWORD kQDXSharedIdBit = 0x80000000u;
constexpr DWORD kQDXSerialMask = 0x3FFFFu;
bool QDXIsSharedObjectId(DWORD aId);
DWORD QDXObjectIdTable(DWORD aId);
DWORD QDXObjectIdSerial(DWORD aId);
DWORD QDXMakeObjectId(WORD aTableIndex, bool aShared, DWORD aSerial);
bool QDXIsAttributeObject(CQDXIDObject* aRecord);
// The next serial of the process-wide page or shared counter: 1 to 2^18 - 1, wrapping past the top.
DWORD QDXNextObjectSerial(bool aShared);
void QDXResetObjectSerialsForTesting(DWORD aPageSerial, DWORD aSharedSerial);
