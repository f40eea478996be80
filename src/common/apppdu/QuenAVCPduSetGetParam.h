#pragma once
// What the video filter and voice parameter units (types 26 and 29) share: source id, destination id, set
// and get flags (i32 each), a parameter type (u32) and a value (32 bits). 41 bytes. Both constructors take
// get before set; the wire has set first. GetType of the two units is the parameter type and hides the
// unit type: ask the base class for that. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduSetGetParam : public CQuenAVCPduBase
{
public:
    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 41; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetDestId() const { return m_DestId; }
    int IsSet() const { return m_nSet; }
    int IsGet() const { return m_nGet; }
    DWORD GetType() const { return m_dwParamType; }

protected:
    explicit CQuenAVCPduSetGetParam(BYTE aType)
        : CQuenAVCPduBase(aType), m_nSet(0), m_nGet(0), m_dwParamType(0), m_dwValue(0)
    {}
    CQuenAVCPduSetGetParam(BYTE aType, const CQuenSID& aSrc, const CQuenSID& aDst, int aGet, int aSet, DWORD aParamType,
                           DWORD aValue)
        : CQuenAVCPduBase(aType), m_SrcId(aSrc), m_DestId(aDst), m_nSet(aSet), m_nGet(aGet), m_dwParamType(aParamType),
          m_dwValue(aValue)
    {}

    CQuenSID m_SrcId;
    CQuenSID m_DestId;
    int m_nSet;
    int m_nGet;
    DWORD m_dwParamType;
    DWORD m_dwValue;
};
