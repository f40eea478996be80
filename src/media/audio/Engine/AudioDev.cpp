#include "AudioDev.h"

#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

void* AudioDev::operator new(size_t aSize) noexcept
{
    return Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize));
}

void AudioDev::operator delete(void* aBlock)
{
    Zr_MempoolFree(nullptr, aBlock);
}

int AudioDev::Init()
{
    ++m_references;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "AudioDev::Init");
    m_deviceRate = SoundEngine_IsVistaOrLater() ? 16000 : 48000;
    return SE_OK;
}

void AudioDev::Close()
{
    m_references = 0;
}
