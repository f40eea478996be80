#pragma once
// Base and factory of the conference control units, which travel as conference application data outside
// any session. Every unit begins with its type byte; a unit's Decode reads what follows it (the factory, or
// a caller that read the type first, has read the type already).
//
// Ownership: a unit from DecodePdu belongs to the caller, who deletes it. Encode, Decode and GetLength are
// not virtual: the caller works on the class that GetType names. Thread: units are single-thread objects of
// the thread that made them.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSessionCommonExport.h"

enum QUEN_CONF_PDU_TYPE : BYTE
{
    QUEN_CONF_PDU_NONE = 10,
    QUEN_CONF_CHANN_RQST = 11,
    QUEN_CONF_CHANN_RSPN = 12,
    QUEN_CONF_OPT_RQST = 13,
    QUEN_CONF_OPT_RSPN = 14,
    QUEN_CONF_ROSTER_NUMBER = 15,
    QUEN_CONF_TIPS_INFO = 16,
    QUEN_CONF_NEED_CREATE_SESSION = 17,
    QUEN_CONF_MSG = 18
};

// Result of DecodePdu when decoding threw.
constexpr int QUEN_CONF_ERROR_EXCEPTION = 1236;

class QSC_EXPORT CQuenConfPduBase : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Type 10.
    CQuenConfPduBase() : m_byType(QUEN_CONF_PDU_NONE) {}
    ~CQuenConfPduBase() override {}

    // The type alone; 0, or 10001 when the block refused it (or, reading, when the type cannot be read: the
    // unit keeps its own then).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 1; }
    BYTE GetType() const { return m_byType; }

    // The factory. Reads the type byte; for types 11 to 18 makes the unit and decodes the rest into it.
    // 0 and the unit (the caller deletes it); 0 and NULL, with a log line, for a type that names no unit;
    // the unit's Decode result and NULL when decoding failed; 10007 and NULL when the unit cannot be made;
    // 1236 and NULL when decoding threw.
    static int DecodePdu(CKwMessageBlock& aBlock, CQuenConfPduBase*& aPdu);

protected:
    explicit CQuenConfPduBase(BYTE aType) : m_byType(aType) {}

    BYTE m_byType;
};
