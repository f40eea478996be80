/*
 * Decodes one AAC frame per call into 16-bit samples through FAAD2. The constructor stores the
 * library handle only after every setup step has worked, so the other methods need to test just
 * that pointer. Init passes in codec data when the stream has some; otherwise the first Decode
 * sets the library up from the frame itself, and m_initialised records that either has happened.
 * Close drops the handle and that flag, and nothing here opens the decoder again.
 */
#include "CAACDecoder.h"

#include <cstring>

#include <neaacdec.h>

#include "KwLog.h"

namespace {

NeAACDecHandle Handle(void* aHandle)
{
    return static_cast<NeAACDecHandle>(aHandle);
}

} // namespace

CAACDecoder::CAACDecoder()
{
    NeAACDecHandle handle = NeAACDecOpen();
    if (handle == nullptr)
        return;
    NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(handle);
    if (config == nullptr) {
        NeAACDecClose(handle);
        return;
    }
    config->defObjectType = LC;
    config->outputFormat = FAAD_FMT_16BIT;
    config->downMatrix = 1;
    // FAAD2 returns 0 for a refused configuration. The local handle is then closed here, because
    // the destructor sees only m_handle.
    if (NeAACDecSetConfiguration(handle, config) == 0) {
        NeAACDecClose(handle);
        return;
    }
    m_handle = handle;
}

CAACDecoder::~CAACDecoder()
{
    Close();
}

bool CAACDecoder::Init(const BYTE* aCodecData, int aSize)
{
    if (m_handle == nullptr || aSize < 0)
        return false;
    if (aSize == 0 || aCodecData == nullptr)
        return true;
    unsigned long rate = 0;
    unsigned char channels = 0;
    if (NeAACDecInit2(Handle(m_handle), const_cast<BYTE*>(aCodecData), static_cast<unsigned long>(aSize), &rate,
                      &channels) < 0)
        return false;
    m_initialised = true;
    return true;
}

bool CAACDecoder::Decode(const BYTE* aData, int aSize, BYTE* aOut, int* aOutLength)
{
    if (m_handle == nullptr || aOutLength == nullptr)
        return false;
    // The room must be read before the next line, since the same variable carries the result out.
    const int room = *aOutLength;
    *aOutLength = 0;
    if (aData == nullptr || aSize <= 0)
        return true;
    auto* data = const_cast<BYTE*>(aData);
    if (!m_initialised) {
        // No codec data: the frames carry their own headers (ADTS), and the first one sets the decoder up.
        unsigned long rate = 0;
        unsigned char channels = 0;
        if (NeAACDecInit(Handle(m_handle), data, static_cast<unsigned long>(aSize), &rate, &channels) < 0) {
            KW_INFO_TRACE("MediaPlayer::CAACDecoder::Decode Error.");
            return true;
        }
        m_initialised = true;
    }
    NeAACDecFrameInfo info{};
    void* samples = NeAACDecDecode(Handle(m_handle), &info, data, static_cast<unsigned long>(aSize));
    if (info.error != 0 || samples == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CAACDecoder::Decode Error.");
        return true;
    }
    // FAAD2 counts samples over all channels, so 1024 per channel in stereo is reported as 2048
    // and gives 4096 bytes.
    const unsigned long bytes = info.samples * 2;
    if (bytes > static_cast<unsigned long>(room) || aOut == nullptr)
        return false;
    std::memcpy(aOut, samples, bytes);
    *aOutLength = static_cast<int>(bytes);
    return true;
}

void CAACDecoder::Close()
{
    if (m_handle != nullptr) {
        NeAACDecClose(Handle(m_handle));
        m_handle = nullptr;
        m_initialised = false;
    }
}
