#pragma once
// Initial video parameters (type 32, video session): source id, destination id, bit type (u32), size type,
// frame rate and codec (u8 each), brightness (i16), contrast, hue, saturation and sharpness (i8 each) and a
// flags byte. 39 bytes. Note the order: the constructor takes the size type before the bit type.
//
// Flags: bit 0 VBR, bit 1 noise reduction, bit 2 vertical flip, bit 3 deinterlace; the other bits are
// carried unchanged. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduVideoParamInit : public CQuenAVCPduBase
{
public:
    enum
    {
        FLAG_VBR = 0x01,
        FLAG_NOISE_REDUCTION = 0x02,
        FLAG_FLIP_V = 0x04,
        FLAG_DEINTERLACE = 0x08
    };

    CQuenAVCPduVideoParamInit();
    CQuenAVCPduVideoParamInit(const CQuenSID& aSrc, const CQuenSID& aDst, BYTE aSizeType, DWORD aBitType, BYTE aFps,
                              BYTE aCodec, short aBrightness, char aContrast, char aHue, char aSaturation,
                              char aSharpness, BYTE aFlags);

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 39; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetDestId() const { return m_DestId; }
    DWORD GetBitType() const { return m_dwBitType; }
    BYTE GetSizeType() const { return m_bySizeType; }
    BYTE GetFps() const { return m_byFps; }
    BYTE GetCodec() const { return m_byCodec; }
    short GetBrightness() const { return m_sBrightness; }
    char GetContrast() const { return m_cContrast; }
    char GetHue() const { return m_cHue; }
    char GetSaturation() const { return m_cSaturation; }
    char GetSharpness() const { return m_cSharpness; }
    BYTE GetFlags() const { return m_byFlags; }
    bool IsVBRFlag() const { return (m_byFlags & FLAG_VBR) != 0; }
    // The value the video engine takes for noise reduction: 16 when the flag is set, else 0.
    int GetNoiseReduction() const { return (m_byFlags & FLAG_NOISE_REDUCTION) ? 16 : 0; }
    bool IsFlipV() const { return (m_byFlags & FLAG_FLIP_V) != 0; }
    bool IsDeinterlace() const { return (m_byFlags & FLAG_DEINTERLACE) != 0; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_DestId;
    DWORD m_dwBitType;
    BYTE m_bySizeType;
    BYTE m_byFps;
    BYTE m_byCodec;
    short m_sBrightness;
    char m_cContrast;
    char m_cHue;
    char m_cSaturation;
    char m_cSharpness;
    BYTE m_byFlags;
};
