/*
 * Wraps an outside H.264 decoder behind open, decode and close calls. The library is reached
 * through two function pointers that tests can replace. Open creates and initialises the instance,
 * Decode passes frames to it and turns exceptions and zero results into false, and Close destroys
 * it so that Open can be used again.
 */
#include "CH264Decoder.h"

#include <cstdint>

#include "CH264CodecForTesting.h"
#include "KwLog.h"
#include "ZrH264Decoder.h"

namespace {

KwH264CreateDecoderFn g_createDecoder = Zr_CreateH264Decoder;
KwH264DestroyDecoderFn g_destroyDecoder = Zr_DestroyH264Decoder;

constexpr int kDecoderInitMode = 1;

} // namespace

// Set these before Open and keep them until Close, which calls whichever destroy function is
// installed at that moment.
void KwH264SetDecoderLibraryForTest(KwH264CreateDecoderFn aCreate, KwH264DestroyDecoderFn aDestroy)
{
    g_createDecoder = aCreate != nullptr ? aCreate : Zr_CreateH264Decoder;
    g_destroyDecoder = aDestroy != nullptr ? aDestroy : Zr_DestroyH264Decoder;
}

CH264Decoder::~CH264Decoder()
{
    Close();
}

bool CH264Decoder::Open()
{
    if (m_decoder != nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Decoder::Decoder Already Exist.");
        return false;
    }
    IZrH264Decoder* decoder = nullptr;
    // Zero from the create function means failure, and a null instance counts as failure too.
    if (g_createDecoder(&decoder) == 0 || decoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Decoder::Create Decoder Failed.");
        return false;
    }
    m_decoder = decoder;
    m_decoder->Init(kDecoderInitMode);
    KW_INFO_TRACE("MediaPlayer::CH264Decoder::Open Success.");
    return true;
}

bool CH264Decoder::Decode(const BYTE* aData, int aLength, BYTE** aOut, int* aOutLength, int* aWidth, int* aHeight)
{
    if (m_decoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Decoder::Decoder Not Initialized.");
        return false;
    }
    uint8_t result = 0;
    try {
        uint8_t flag = 0;
        // The library gets the address of the local length, so any change it makes there does not
        // reach the caller; the flag is not used afterwards.
        result = m_decoder->Decode(aData, &aLength, aOut, aOutLength, aWidth, aHeight, &flag);
    } catch (...) {
        KW_WARNING_TRACE("MediaPlayer::CH264Decoder::Decoder Catch failed.");
        return false;
    }
    if (result == 0) {
        KW_INFO_TRACE("MediaPlayer::CH264Decoder::Decode Failed.");
        return false;
    }
    return true;
}

void CH264Decoder::Close()
{
    if (m_decoder != nullptr) {
        g_destroyDecoder(m_decoder);
        m_decoder = nullptr;
    }
}
