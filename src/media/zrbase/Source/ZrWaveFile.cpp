#include "ZrWaveFile.h"

#include <stdio.h>

#include <cstring>

#include "ZrBaseLog.h"
#include "ZrMempool.h"
#include "ZrResults.h"
#include "ZrString.h"

namespace {

constexpr int kWaveLogError = 1;
constexpr FOURCC kWave = mmioFOURCC('W', 'A', 'V', 'E');
constexpr FOURCC kFmt = mmioFOURCC('f', 'm', 't', ' ');
constexpr FOURCC kFact = mmioFOURCC('f', 'a', 'c', 't');
constexpr FOURCC kData = mmioFOURCC('d', 'a', 't', 'a');
constexpr WORD kImaAdpcm = 0x11;
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u);

bool ReadAll(HMMIO aFile, void* aOut, LONG aCount)
{
    return mmioRead(aFile, static_cast<HPSTR>(aOut), aCount) == aCount;
}

bool WriteAll(HMMIO aFile, const void* aData, LONG aCount)
{
    return mmioWrite(aFile, static_cast<const char*>(aData), aCount) == aCount;
}

// Sample frames in a block, for the "fact" chunk: the samples per block of IMA ADPCM, else one (PCM, A-law, mu-law
// and their kind).
WORD SamplesPerBlock(const WAVEFORMATEX* aFormat)
{
    if (aFormat->wFormatTag == kImaAdpcm && aFormat->cbSize >= 2) {
        WORD perBlock;
        std::memcpy(&perBlock, reinterpret_cast<const unsigned char*>(aFormat) + sizeof(WAVEFORMATEX), 2);
        return perBlock;
    }
    return 1;
}

} // namespace

ZrWaveFile::ZrWaveFile()
    : format(nullptr), hmmio(nullptr), size(0), openFlag(0), fromMemory(0), memStart(nullptr), memCursor(nullptr),
      memLength(0), dataChunk{}, riffChunk{}, ioBuffer{}
{}

ZrWaveFile::~ZrWaveFile()
{
    if (Close() != 0 && hmmio != nullptr) {
        // The last try failed as well: the handle goes all the same.
        mmioClose(hmmio, 0);
        hmmio = nullptr;
    }
    if (!fromMemory)
        FreeFormat();
}

void ZrWaveFile::FreeFormat()
{
    if (format != nullptr && !fromMemory)
        Zr_MempoolFree(nullptr, format);
    format = nullptr;
}

HRESULT ZrWaveFile::Fail(const char* aText)
{
    ZR_LOG_WRITE_STRING(kWaveLogError, ZrStringA(aText));
    return E_FAIL;
}

HRESULT ZrWaveFile::Abandon(HRESULT aResult, const char* aText)
{
    mmioClose(hmmio, 0);
    hmmio = nullptr;
    Fail(aText);
    return aResult;
}

HRESULT ZrWaveFile::Open(const char* aFileName, WAVEFORMATEX* aFormat, OpenFlag aFlag)
{
    if (fromMemory) {
        format = nullptr; // the caller's: not ours to free
        fromMemory = 0;
    }
    openFlag = aFlag;
    if (aFileName == nullptr)
        return E_INVALIDARG;
    if (hmmio != nullptr)
        Close();
    FreeFormat();
    if (aFlag == ZR_WAVE_OPEN_READ) {
        hmmio = mmioOpen(const_cast<char*>(aFileName), nullptr, MMIO_ALLOCBUF | MMIO_READ);
        if (hmmio == nullptr)
            return E_FAIL;
        HRESULT hr = ReadMMIO();
        if (hr != 0)
            return Abandon(hr, "ZrWaveFile::Open: ReadMMIO failed");
        hr = ResetFile();
        if (hr != 0)
            return Abandon(hr, "ZrWaveFile::Open: ResetFile failed");
        size = dataChunk.cksize;
        return 0;
    }
    if (aFormat == nullptr)
        return E_INVALIDARG;
    size = 0;
    m_bSizesWritten = 0;
    hmmio = mmioOpen(const_cast<char*>(aFileName), nullptr, MMIO_ALLOCBUF | MMIO_READWRITE | MMIO_CREATE);
    if (hmmio == nullptr)
        return Fail("ZrWaveFile::Open: mmioOpen failed");
    HRESULT hr = WriteMMIO(aFormat);
    if (hr != 0)
        return Abandon(hr, "ZrWaveFile::Open: WriteMMIO failed");
    hr = ResetFile();
    if (hr != 0)
        return Abandon(hr, "ZrWaveFile::Open: ResetFile failed");
    return 0;
}

HRESULT ZrWaveFile::ReadMMIO()
{
    if (mmioDescend(hmmio, &riffChunk, nullptr, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::ReadMMIO: mmioDescend failed");
    if (riffChunk.ckid != FOURCC_RIFF || riffChunk.fccType != kWave)
        return Fail("ZrWaveFile::ReadMMIO: mmioFOURCC failed");
    MMCKINFO chunk{};
    chunk.ckid = kFmt;
    if (mmioDescend(hmmio, &chunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::ReadMMIO: mmioDescend failed");
    if (chunk.cksize < sizeof(PCMWAVEFORMAT)) {
        char text[96];
        snprintf(text, sizeof(text), "ZrWaveFile::ReadMMIO: ckIn.cksize(%u) < sizeof(PCMWAVEFORMAT)",
                 static_cast<unsigned>(chunk.cksize));
        return Fail(text);
    }
    PCMWAVEFORMAT pcm;
    if (!ReadAll(hmmio, &pcm, sizeof(pcm)))
        return Fail("ZrWaveFile::ReadMMIO: mmioRead failed");
    WORD extra = 0;
    // A chunk of 16 bytes has no extra-size word, whatever its tag: the bytes behind it belong to the next chunk.
    if (pcm.wFormatTag != WAVE_FORMAT_PCM && chunk.cksize >= sizeof(WAVEFORMATEX)) {
        if (!ReadAll(hmmio, &extra, sizeof(extra)))
            return Fail("ZrWaveFile::ReadMMIO: mmioRead failed");
        // Extra bytes claimed beyond the chunk would come from whatever follows it.
        if (sizeof(WAVEFORMATEX) + static_cast<DWORD>(extra) > chunk.cksize)
            return Fail("ZrWaveFile::ReadMMIO: mmioRead failed");
    }
    format = static_cast<WAVEFORMATEX*>(Zr_MempoolAlloc(nullptr, sizeof(WAVEFORMATEX) + extra));
    if (format == nullptr)
        return Fail("ZrWaveFile::ReadMMIO: failed to allocate memery for m_pwfx");
    std::memcpy(format, &pcm, sizeof(pcm));
    format->cbSize = extra;
    if (extra > 0 && !ReadAll(hmmio, reinterpret_cast<unsigned char*>(format) + sizeof(WAVEFORMATEX), extra)) {
        FreeFormat();
        return Fail("ZrWaveFile::ReadMMIO: mmioRead failed");
    }
    if (mmioAscend(hmmio, &chunk, 0) != MMSYSERR_NOERROR) {
        FreeFormat();
        return Fail("ZrWaveFile::ReadMMIO: mmioAscend failed");
    }
    return 0;
}

HRESULT ZrWaveFile::WriteMMIO(WAVEFORMATEX* aFormat)
{
    riffChunk = MMCKINFO{};
    riffChunk.fccType = kWave;
    if (mmioCreateChunk(hmmio, &riffChunk, MMIO_CREATERIFF) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::WriteMMIO: mmioCreateChunk failed");
    MMCKINFO chunk{};
    chunk.ckid = kFmt;
    chunk.cksize = sizeof(PCMWAVEFORMAT);
    if (mmioCreateChunk(hmmio, &chunk, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::WriteMMIO: mmioCreateChunk failed");
    LONG length = aFormat->wFormatTag == WAVE_FORMAT_PCM ? static_cast<LONG>(sizeof(PCMWAVEFORMAT))
                                                         : static_cast<LONG>(sizeof(WAVEFORMATEX) + aFormat->cbSize);
    if (!WriteAll(hmmio, aFormat, length))
        return Fail("ZrWaveFile::WriteMMIO: mmioWrite failed");
    if (mmioAscend(hmmio, &chunk, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::WriteMMIO: mmioAscend failed");
    MMCKINFO fact{};
    fact.ckid = kFact;
    if (mmioCreateChunk(hmmio, &fact, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::WriteMMIO: mmioCreateChunk failed");
    DWORD unknown = 0xFFFFFFFFu;
    if (!WriteAll(hmmio, &unknown, sizeof(unknown)))
        return Fail("ZrWaveFile::WriteMMIO: mmioWrite failed");
    if (mmioAscend(hmmio, &fact, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::WriteMMIO: mmioAscend failed");
    m_nBlockAlign = aFormat->nBlockAlign;
    m_nSamplesPerBlock = SamplesPerBlock(aFormat);
    return 0;
}

HRESULT ZrWaveFile::ResetFile()
{
    if (fromMemory) {
        memCursor = memStart;
        return 0;
    }
    if (hmmio == nullptr)
        return ZR_CO_E_NOTINITIALIZED;
    if (openFlag == ZR_WAVE_OPEN_READ) {
        if (mmioSeek(hmmio, static_cast<LONG>(riffChunk.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
            return Fail("ZrWaveFile::ResetFile: mmioSeek failed");
        dataChunk = MMCKINFO{};
        dataChunk.ckid = kData;
        if (mmioDescend(hmmio, &dataChunk, &riffChunk, MMIO_FINDCHUNK) != MMSYSERR_NOERROR)
            return Fail("ZrWaveFile::ResetFile: mmioDescend failed");
        return 0;
    }
    dataChunk = MMCKINFO{};
    dataChunk.ckid = kData;
    if (mmioCreateChunk(hmmio, &dataChunk, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::ResetFile: mmioCreateChunk failed");
    if (mmioGetInfo(hmmio, &ioBuffer, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::ResetFile: mmioGetInfo failed");
    return 0;
}

HRESULT ZrWaveFile::Read(unsigned char* aBuffer, DWORD aSize, DWORD* aGot)
{
    if (aBuffer == nullptr || aGot == nullptr)
        return E_INVALIDARG;
    if (fromMemory) {
        if (memStart == nullptr)
            return ZR_CO_E_NOTINITIALIZED;
        DWORD left = memLength - static_cast<DWORD>(memCursor - memStart);
        DWORD take = aSize < left ? aSize : left;
        std::memcpy(aBuffer, memCursor, take);
        memCursor += take;
        *aGot = take;
        return 0;
    }
    if (hmmio == nullptr)
        return ZR_CO_E_NOTINITIALIZED;
    *aGot = 0;
    MMIOINFO info;
    if (mmioGetInfo(hmmio, &info, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::Read: mmioGetInfo failed");
    if (aSize > dataChunk.cksize)
        aSize = dataChunk.cksize;
    dataChunk.cksize -= aSize;
    for (DWORD i = 0; i < aSize; ++i) {
        if (info.pchNext == info.pchEndRead) {
            if (mmioAdvance(hmmio, &info, MMIO_READ) != MMSYSERR_NOERROR) {
                mmioSetInfo(hmmio, &info, 0);
                return Fail("ZrWaveFile::Read: mmioAdvance failed");
            }
            if (info.pchNext == info.pchEndRead) {
                // The data chunk claims more than the file holds.
                dataChunk.cksize = 0;
                mmioSetInfo(hmmio, &info, 0);
                return Fail("ZrWaveFile::Read: mmioinfoIn.pchNext == mmioinfoIn.pchEndRead");
            }
        }
        aBuffer[i] = static_cast<unsigned char>(*info.pchNext++);
        *aGot = i + 1;
    }
    if (mmioSetInfo(hmmio, &info, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::Read: mmioSetInfo failed");
    return 0;
}

HRESULT ZrWaveFile::Write(DWORD aSize, const unsigned char* aData, DWORD* aWritten)
{
    if (fromMemory)
        return E_NOTIMPL;
    if (hmmio == nullptr)
        return ZR_CO_E_NOTINITIALIZED;
    if (aData == nullptr || aWritten == nullptr)
        return E_INVALIDARG;
    // The write state exists only for a file being written.
    if (openFlag == ZR_WAVE_OPEN_READ)
        return kAccessDenied;
    *aWritten = 0;
    for (DWORD i = 0; i < aSize; ++i) {
        if (ioBuffer.pchNext == ioBuffer.pchEndWrite) {
            ioBuffer.dwFlags |= MMIO_DIRTY;
            if (mmioAdvance(hmmio, &ioBuffer, MMIO_WRITE) != MMSYSERR_NOERROR)
                return Fail("ZrWaveFile::Write: mmioAdvance failed");
        }
        *ioBuffer.pchNext++ = static_cast<char>(aData[i]);
        ++*aWritten;
    }
    return 0;
}

HRESULT ZrWaveFile::Close()
{
    if (hmmio == nullptr)
        return ZR_CO_E_NOTINITIALIZED;
    if (openFlag == ZR_WAVE_OPEN_READ) {
        mmioClose(hmmio, 0);
        hmmio = nullptr;
        return 0;
    }
    // Each step is done once: a retry after a failure goes on where the failure was.
    if (m_bSizesWritten < 1) {
        ioBuffer.dwFlags |= MMIO_DIRTY;
        if (mmioSetInfo(hmmio, &ioBuffer, 0) != MMSYSERR_NOERROR)
            return Fail("ZrWaveFile::Close: mmioSetInfo failed");
        m_bSizesWritten = 1;
    }
    if (m_bSizesWritten < 2) {
        if (mmioAscend(hmmio, &dataChunk, 0) != MMSYSERR_NOERROR)
            return Fail("ZrWaveFile::Close: mmioAscend failed");
        m_bSizesWritten = 2;
    }
    if (m_bSizesWritten < 3) {
        if (mmioAscend(hmmio, &riffChunk, 0) != MMSYSERR_NOERROR)
            return Fail("ZrWaveFile::Close: mmioAscend failed");
        m_bSizesWritten = 3;
    }
    mmioSeek(hmmio, 0, SEEK_SET);
    if (mmioDescend(hmmio, &riffChunk, nullptr, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::Close: mmioDescend failed");
    MMCKINFO fact{};
    fact.ckid = kFact;
    if (mmioDescend(hmmio, &fact, &riffChunk, MMIO_FINDCHUNK) == MMSYSERR_NOERROR) {
        // The sample count, not 0: readers of compressed data take the length from it.
        DWORD frames = m_nBlockAlign != 0 ? dataChunk.cksize / m_nBlockAlign * m_nSamplesPerBlock : 0;
        WriteAll(hmmio, &frames, sizeof(frames));
        mmioAscend(hmmio, &fact, 0);
    }
    if (mmioAscend(hmmio, &riffChunk, 0) != MMSYSERR_NOERROR)
        return Fail("ZrWaveFile::Close: mmioAscend failed");
    mmioClose(hmmio, 0);
    hmmio = nullptr;
    m_bSizesWritten = 0;
    return 0;
}

HRESULT ZrWaveFile::OpenFromMemory(unsigned char* aData, DWORD aLength, WAVEFORMATEX* aFormat, OpenFlag aFlag)
{
    if (hmmio != nullptr)
        Close();
    FreeFormat();
    format = aFormat;
    fromMemory = 1;
    memLength = aLength;
    memStart = aData;
    memCursor = aData;
    openFlag = aFlag;
    return aFlag == ZR_WAVE_OPEN_READ ? 0 : E_NOTIMPL;
}

int Zr_SetWaveFormat(WAVEFORMATEX* aFormat, int aChannels, int aSamplesPerSec, int aBitsPerSample)
{
    if (aFormat == nullptr)
        return 0;
    aFormat->wFormatTag = WAVE_FORMAT_PCM;
    aFormat->nChannels = static_cast<WORD>(aChannels);
    aFormat->nSamplesPerSec = static_cast<DWORD>(aSamplesPerSec);
    aFormat->wBitsPerSample = static_cast<WORD>(aBitsPerSample);
    // Whole bytes per sample times the channels: (channels × (bits + 7)) / 8 would give 5 for 16-bit stereo.
    aFormat->nBlockAlign = static_cast<WORD>(aChannels * ((aBitsPerSample + 7) / 8));
    aFormat->nAvgBytesPerSec = static_cast<DWORD>(aSamplesPerSec) * aFormat->nBlockAlign;
    aFormat->cbSize = 0;
    return 1;
}
