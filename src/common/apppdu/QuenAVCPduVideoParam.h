#pragma once
// Video parameters (type 25, video session): source id, destination id, set and get flags (i32), size
// type (u16), bit type (u32), frame rate (u16), VBR flag (i32), codec (u16). 47 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoParam : public CQuenAVCPduBase
{
public:
    CQuenAVCPduVideoParam()
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_PARAM), m_nSet(0), m_nGet(0), m_wSizeType(0), m_dwBitType(0), m_wFps(0),
          m_nVBRFlag(0), m_wCodec(0)
    {}
    CQuenAVCPduVideoParam(const CQuenSID& aSrc, const CQuenSID& aDst, int aSet, int aGet, WORD aSizeType,
                          DWORD aBitType, WORD aFps, int aVBRFlag, WORD aCodec)
        : CQuenAVCPduBase(QUEN_AVC_VIDEO_PARAM), m_SrcId(aSrc), m_DestId(aDst), m_nSet(aSet), m_nGet(aGet),
          m_wSizeType(aSizeType), m_dwBitType(aBitType), m_wFps(aFps), m_nVBRFlag(aVBRFlag), m_wCodec(aCodec)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 47; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetDestId() const { return m_DestId; }
    int IsSet() const { return m_nSet; }
    int IsGet() const { return m_nGet; }
    WORD GetSizeType() const { return m_wSizeType; }
    DWORD GetBitType() const { return m_dwBitType; }
    WORD GetFps() const { return m_wFps; }
    int IsVBRFlag() const { return m_nVBRFlag; }
    WORD GetCodec() const { return m_wCodec; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_DestId;
    int m_nSet;
    int m_nGet;
    WORD m_wSizeType;
    DWORD m_dwBitType;
    WORD m_wFps;
    int m_nVBRFlag;
    WORD m_wCodec;
};
