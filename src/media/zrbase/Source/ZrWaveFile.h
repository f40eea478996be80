#pragma once
// RIFF/WAVE sound files: read ("fmt " and "data" found wherever they lie in the RIFF form; other chunks skipped),
// written ("fmt ", "fact", "data"; the sizes and the fact count are written by Close), or sound data already in
// memory. Results: 0, E_INVALIDARG for a missing argument, ZR_CO_E_NOTINITIALIZED when nothing is open, E_NOTIMPL
// for what memory mode does not do, E_FAIL for a failed I/O call (logged once at level Error with its text).
//
// Threads: an object belongs to one thread at a time.
#include "KwPlatformMmio.h"
#include "ZrbaseExport.h"

class ZRBASE_EXPORT ZrWaveFile
{
public:
    enum OpenFlag
    {
        ZR_WAVE_OPEN_READ = 1,
        ZR_WAVE_OPEN_WRITE = 2
    };

    ZrWaveFile();
    // Close, then the format read from a file is freed (a caller's format in memory mode is left alone).
    ~ZrWaveFile();

    // Read (the format argument is ignored) or create for writing with that format.
    [[nodiscard]] HRESULT Open(const char* aFileName, WAVEFORMATEX* aFormat, OpenFlag aFlag);
    // Memory mode over the caller's bytes and format (both must outlive the object); reading only.
    [[nodiscard]] HRESULT OpenFromMemory(unsigned char* aData, DWORD aLength, WAVEFORMATEX* aFormat, OpenFlag aFlag);
    // At most the unread data; 0 bytes and result 0 at the end. On a failure *aGot holds the bytes copied before it.
    [[nodiscard]] HRESULT Read(unsigned char* aBuffer, DWORD aSize, DWORD* aGot);
    // Files opened for writing only (E_ACCESSDENIED otherwise). On a failure *aWritten holds the bytes stored.
    HRESULT Write(DWORD aSize, const unsigned char* aData, DWORD* aWritten);
    // Back to the first sample (reading) or to a new "data" chunk (writing).
    HRESULT ResetFile();
    // A failed close of a file being written leaves it open; the destructor tries again.
    HRESULT Close();

    WAVEFORMATEX* GetFormat() const { return format; }
    DWORD GetSize() const { return size; }
    int IsValid() const { return hmmio != nullptr ? 1 : 0; }

private:
    [[nodiscard]] HRESULT ReadMMIO();
    HRESULT WriteMMIO(WAVEFORMATEX* aFormat);
    void FreeFormat();
    HRESULT Fail(const char* aText);
    // Closes a file whose open failed half way, logs the text and gives the failure.
    HRESULT Abandon(HRESULT aResult, const char* aText);

    WAVEFORMATEX* format;
    HMMIO hmmio;
    DWORD size;
    int openFlag;
    int fromMemory;
    unsigned char* memStart;
    unsigned char* memCursor;
    DWORD memLength;
    MMCKINFO dataChunk;
    MMCKINFO riffChunk;
    MMIOINFO ioBuffer;
    // While writing: what the sample count in "fact" is made of.
    WORD m_nBlockAlign = 0;
    WORD m_nSamplesPerBlock = 1;
    int m_bSizesWritten = 0; // Close steps done (buffer state, data size, RIFF size): a retry goes on from there
};

// A PCM format: tag 1, block alignment channels × whole bytes per sample, bytes per second rate × alignment, no
// extra bytes. 1, or 0 for a null record.
extern "C" ZRBASE_EXPORT int Zr_SetWaveFormat(WAVEFORMATEX* aFormat, int aChannels, int aSamplesPerSec,
                                              int aBitsPerSample);
