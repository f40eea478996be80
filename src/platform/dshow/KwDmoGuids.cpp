/*
 * Defines the identifiers for media types, codec classes and interfaces, and the three calls that
 * manage a media type's two owned parts: its format block and its pUnk reference. Init and copy
 * overwrite their target without freeing it, so a filled target has to go through MoFreeMediaType
 * first. The block comes from CoTaskMemAlloc and goes back through CoTaskMemFree, so replacements
 * must use the same allocator.
 */
#include "KwDmo.h"

#include <cstring>

// The media-type GUIDs built from a FourCC or format tag share this tail.
#define KW_MEDIA_GUID(aFirst)                              \
    {                                                      \
        aFirst, 0x0000, 0x0010,                            \
        {                                                  \
            0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71 \
        }                                                  \
    }

const GUID MEDIATYPE_Video = KW_MEDIA_GUID(0x73646976);
const GUID MEDIATYPE_Audio = KW_MEDIA_GUID(0x73647561);
// Written out in full because its last three fields differ from the shared tail.
const GUID MEDIASUBTYPE_RGB32 = {0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const GUID MEDIASUBTYPE_IYUV = KW_MEDIA_GUID(0x56555949);
const GUID MEDIASUBTYPE_PCM = KW_MEDIA_GUID(0x00000001);
const GUID MEDIASUBTYPE_WMV2 = KW_MEDIA_GUID(0x32564D57);
const GUID MEDIASUBTYPE_MSS2 = KW_MEDIA_GUID(0x3253534D);
const GUID MEDIASUBTYPE_WMAUDIO2 = KW_MEDIA_GUID(0x00000161);
const GUID MEDIASUBTYPE_WMAUDIO3 = KW_MEDIA_GUID(0x00000162);
// Tells readers to take pbFormat as a VIDEOINFO; the next GUID, for WAVEFORMATEX, differs only in
// the last digit of its first field.
const GUID FORMAT_VideoInfo = {0x05589F80, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID FORMAT_WaveFormatEx = {0x05589F81, 0xC356, 0x11CE, {0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IMediaObject = {0xD8AD0F58, 0x5494, 0x4102, {0x97, 0xC5, 0xEC, 0x79, 0x8E, 0x59, 0xBC, 0xF4}};
const IID IID_IMediaBuffer = {0x59EFF8B9, 0x938C, 0x4A26, {0x82, 0xF2, 0x95, 0xCB, 0x84, 0xCD, 0xC8, 0x37}};
const IID IID_IWMCodecPrivateData = {0x73F0BE8E, 0x57F7, 0x4F01, {0xAA, 0x66, 0x9F, 0x57, 0x34, 0x0C, 0xFE, 0x0E}};
const CLSID CLSID_CWMVXEncMediaObject = {0xF7FFE0A0, 0xA4F5, 0x44B5, {0x94, 0x9E, 0x15, 0xED, 0x2B, 0xC6, 0x6F, 0x9D}};
const CLSID CLSID_CWMV8EncMediaObject = {0x96B57CDD, 0x8966, 0x410C, {0xBB, 0x1F, 0xC9, 0x7E, 0xEA, 0x76, 0x5C, 0x04}};
const CLSID CLSID_CWMVEncMediaObject2 = {0x7E320092, 0x596A, 0x41B2, {0xBB, 0xEB, 0x17, 0x5D, 0x10, 0x50, 0x4E, 0xB6}};
const CLSID CLSID_CWMAEncMediaObject = {0x70F598E9, 0xF4AB, 0x495A, {0x99, 0xE2, 0xA7, 0xC4, 0xD3, 0xD8, 0x9A, 0xBF}};
const CLSID CLSID_CWMADecMediaObject = {0x2EEB4ADF, 0x4578, 0x4D10, {0xBC, 0xA7, 0xBB, 0x95, 0x5F, 0x56, 0x32, 0x0A}};

HRESULT MoInitMediaType(DMO_MEDIA_TYPE* aType, DWORD aFormatSize)
{
    if (aType == nullptr) {
        return E_POINTER;
    }
    *aType = DMO_MEDIA_TYPE{};
    // A size of zero is valid and leaves pbFormat null.
    if (aFormatSize > 0) {
        aType->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(aFormatSize));
        if (aType->pbFormat == nullptr) {
            return E_OUTOFMEMORY;
        }
        std::memset(aType->pbFormat, 0, aFormatSize);
        // Set only once the block exists, so a failed allocation leaves size 0 beside the null
        // pointer and the type can still be freed.
        aType->cbFormat = aFormatSize;
    }
    return S_OK;
}

HRESULT MoFreeMediaType(DMO_MEDIA_TYPE* aType)
{
    if (aType == nullptr) {
        return E_POINTER;
    }
    CoTaskMemFree(aType->pbFormat);
    // Clearing the pointer and size makes a second call harmless; the GUIDs and flags keep their
    // values.
    aType->pbFormat = nullptr;
    aType->cbFormat = 0;
    if (aType->pUnk != nullptr) {
        aType->pUnk->Release();
        aType->pUnk = nullptr;
    }
    return S_OK;
}

HRESULT MoCopyMediaType(DMO_MEDIA_TYPE* aTo, const DMO_MEDIA_TYPE* aFrom)
{
    if (aTo == nullptr || aFrom == nullptr) {
        return E_POINTER;
    }
    *aTo = *aFrom;
    // The plain assignment has just borrowed the source's block; dropping it here keeps both types
    // from freeing the same memory.
    aTo->pbFormat = nullptr;
    aTo->cbFormat = 0;
    if (aFrom->cbFormat > 0 && aFrom->pbFormat != nullptr) {
        aTo->pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(aFrom->cbFormat));
        if (aTo->pbFormat == nullptr) {
            // No reference has been taken yet, so the borrowed pointer must go, or a later
            // MoFreeMediaType would release one that belongs to the source.
            aTo->pUnk = nullptr;
            return E_OUTOFMEMORY;
        }
        std::memcpy(aTo->pbFormat, aFrom->pbFormat, aFrom->cbFormat);
        aTo->cbFormat = aFrom->cbFormat;
    }
    if (aTo->pUnk != nullptr) {
        aTo->pUnk->AddRef();
    }
    return S_OK;
}
