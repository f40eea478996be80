#pragma once
// Base and factory of the Q&A units. Every unit begins with its 16-bit type; a unit's Decode reads what
// follows it (the factory has read the type already).
//
// Ownership: a unit from DecodePDU belongs to the caller, who deletes it, also when the result is not 0.
// Encode, Decode and GetLength are not virtual: the caller works on the class that GetType names. Thread:
// units are single-thread objects of the thread that made them.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSessionCommonExport.h"

enum QUEN_QA_PDU_TYPE : WORD
{
    QUEN_QA_PDU_NONE = 2000,
    QUEN_QA_PDU = 2001,
    QUEN_QA_PDU_EX = 2002,
    QUEN_QA_PDU_OPTION = 2003
};

class QSC_EXPORT CQuenQAPduBase : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Type 2000.
    CQuenQAPduBase() : m_wType(QUEN_QA_PDU_NONE) {}
    ~CQuenQAPduBase() override {}

    // The type alone; 0, or 10001 when the block refused it (or, reading, when the type cannot be read: the
    // unit keeps its own then).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 2; }
    WORD GetType() const { return m_wType; }

    // The type at the block's read position, without moving it; aType is set only when it could be read.
    // The block's read result: 0, or 10013 when fewer than 2 bytes are there.
    static int PeekType(CKwMessageBlock& aBlock, WORD& aType);
    // The factory. Reads the type; for 2001 to 2003 makes the unit, decodes the rest into it and returns the
    // result with the unit in aPdu (the caller deletes it either way). -1 and NULL for a type that names no
    // unit; 10007 and NULL when the unit cannot be made; 10001 and NULL when decoding threw.
    static int DecodePDU(CKwMessageBlock& aBlock, CQuenQAPduBase*& aPdu);

protected:
    explicit CQuenQAPduBase(WORD aType) : m_wType(aType) {}

    WORD m_wType;
};
