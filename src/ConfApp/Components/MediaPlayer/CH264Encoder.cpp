/*
 * Wraps one outside H.264 encoder object and turns its exceptions and result codes into plain true
 * or false. Open creates and initialises the object, Encode feeds it pictures, Reset passes
 * through, and Close or the destructor destroys it. Creation and destruction go through two
 * replaceable function pointers shared by the whole process, so an encoder must be destroyed under
 * the same pair that made it.
 */
#include "CH264Encoder.h"

#include <cstdint>

#include "CH264CodecForTesting.h"
#include "KwLog.h"
#include "ZrH264Encoder.h"

namespace {

KwH264CreateEncoderFn g_createEncoder = Zr_CreateH264Encoder;
KwH264DestroyEncoderFn g_destroyEncoder = Zr_DestroyH264Encoder;

// Places of the record the outside encoder reads, beside the ones it names.
constexpr int32_t kRecordWord2 = 60;
constexpr int32_t kRecordWord3 = 1;
constexpr int32_t kRecordWord5 = 1;
constexpr int32_t kRecordWord6 = 1;
constexpr int kEncoderInitMode = 1;

} // namespace

// Null for either pointer puts the library's own function back, so a test undoes its change by
// passing two nulls.
void KwH264SetEncoderLibraryForTest(KwH264CreateEncoderFn aCreate, KwH264DestroyEncoderFn aDestroy)
{
    g_createEncoder = aCreate != nullptr ? aCreate : Zr_CreateH264Encoder;
    g_destroyEncoder = aDestroy != nullptr ? aDestroy : Zr_DestroyH264Encoder;
}

CH264Encoder::~CH264Encoder()
{
    Close();
}

bool CH264Encoder::Open(int aWidth, int aHeight, int aFramesPerSecond, int aBitRate)
{
    if (m_encoder != nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Encoder::Encoder Already Exist.");
        return false;
    }
    IZrH264Encoder* encoder = nullptr;
    if (g_createEncoder(&encoder) == 0 || encoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Encoder::Create Encoder Failed.");
        return false;
    }
    // Stored before Init runs, so that Close destroys the object even when initialisation fails.
    m_encoder = encoder;
    // The record takes height before width, the reverse of Open's parameters. Words past the ninth
    // are zero.
    int32_t record[kZrH264ParamWords] = {
        aHeight, aWidth, kRecordWord2, kRecordWord3, aFramesPerSecond, kRecordWord5, kRecordWord6, 0, aBitRate};
    int result = -1;
    try {
        result = m_encoder->Init(record, kEncoderInitMode);
    } catch (...) {
        result = -1;
    }
    if (result != 0) {
        KW_INFO_TRACE("MediaPlayer::CH264Encoder::Init Encoder Failed.");
        return false;
    }
    KW_INFO_TRACE("MediaPlayer::CH264Encoder::Open Success. W = " << aWidth << " H = " << aHeight << " B = " << aBitRate
                                                                  << " FPS = " << aFramesPerSecond);
    return true;
}

bool CH264Encoder::Encode(const BYTE* aPicture, int, BYTE** aOut, int* aOutLength, BYTE* aKey)
{
    if (m_encoder == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CH264Encoder::Encoder Not Initialized.");
        return false;
    }
    int result = kZrH264EncodeFailed;
    try {
        // The encoder demands this flag, but its value is dropped: the key frame mark comes from
        // the result code.
        uint8_t flag = 0;
        result = m_encoder->Encode(aPicture, aOut, aOutLength, &flag);
    } catch (...) {
        KW_WARNING_TRACE("MediaPlayer::CH264Encoder::Encoder Catch failed.");
        *aOut = nullptr;
        *aOutLength = 0;
        return false;
    }
    // Only this one code counts as failure. On failure *aKey is left unwritten.
    if (result == kZrH264EncodeFailed) {
        KW_ERROR_TRACE("MediaPlayer::CH264Encoder::Encode Failed.");
        *aOut = nullptr;
        *aOutLength = 0;
        return false;
    }
    // 1 and 2 are the two kinds of key frame.
    *aKey = result == 1 || result == 2 ? 1 : 0;
    return true;
}

void CH264Encoder::Reset()
{
    if (m_encoder != nullptr)
        m_encoder->Reset();
}

void CH264Encoder::Close()
{
    if (m_encoder != nullptr) {
        g_destroyEncoder(m_encoder);
        m_encoder = nullptr;
    }
}
