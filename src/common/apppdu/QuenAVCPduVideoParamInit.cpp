/*
 * Turns the video parameter unit into bytes and back through CAppPduWriter and CAppPduReader.
 * Encode lets the base class put the type byte first, while Decode starts at the source
 * identifier, so the type must already have been taken from the block. Both walk the fields in the
 * same order, and a change to one needs the same change in the other and in GetLength.
 */
#include "QuenAVCPduVideoParamInit.h"

#include "AppPduCodec.h"

CQuenAVCPduVideoParamInit::CQuenAVCPduVideoParamInit()
    : CQuenAVCPduBase(QUEN_AVC_VIDEO_PARAM_INIT), m_dwBitType(0), m_bySizeType(0), m_byFps(0), m_byCodec(0),
      m_sBrightness(0), m_cContrast(0), m_cHue(0), m_cSaturation(0), m_cSharpness(0), m_byFlags(0)
{}

CQuenAVCPduVideoParamInit::CQuenAVCPduVideoParamInit(const CQuenSID& aSrc, const CQuenSID& aDst, BYTE aSizeType,
                                                     DWORD aBitType, BYTE aFps, BYTE aCodec, short aBrightness,
                                                     char aContrast, char aHue, char aSaturation, char aSharpness,
                                                     BYTE aFlags)
    : CQuenAVCPduBase(QUEN_AVC_VIDEO_PARAM_INIT), m_SrcId(aSrc), m_DestId(aDst), m_dwBitType(aBitType),
      m_bySizeType(aSizeType), m_byFps(aFps), m_byCodec(aCodec), m_sBrightness(aBrightness), m_cContrast(aContrast),
      m_cHue(aHue), m_cSaturation(aSaturation), m_cSharpness(aSharpness), m_byFlags(aFlags)
{}

int CQuenAVCPduVideoParamInit::Encode(CKwMessageBlock& aBlock) const
{
    CQuenAVCPduBase::Encode(aBlock);
    CAppPduWriter writer(aBlock);
    // One type byte, two identifiers of 12 bytes and 14 bytes of parameters (4 + 3 + 2 + 4 + 1)
    // make the 39 of GetLength.
    writer.PutRecord(m_SrcId).PutRecord(m_DestId).Put(m_dwBitType).Put(m_bySizeType).Put(m_byFps).Put(m_byCodec);
    writer.Put(m_sBrightness).Put(m_cContrast).Put(m_cHue).Put(m_cSaturation).Put(m_cSharpness).Put(m_byFlags);
    return writer.Result();
}

int CQuenAVCPduVideoParamInit::Decode(CKwMessageBlock& aBlock)
{
    CAppPduReader reader(aBlock);
    reader.GetRecord(m_SrcId).GetRecord(m_DestId).Get(m_dwBitType).Get(m_bySizeType).Get(m_byFps).Get(m_byCodec);
    reader.Get(m_sBrightness).Get(m_cContrast).Get(m_cHue).Get(m_cSaturation).Get(m_cSharpness).Get(m_byFlags);
    return reader.Result();
}
