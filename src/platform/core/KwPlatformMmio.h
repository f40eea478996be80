#pragma once
// Buffered RIFF file I/O with the multimedia I/O names: open, read, write, seek, chunk descend/ascend/create and
// direct access to the I/O buffer (get/set info, advance). Every file is buffered (8 KiB); the buffer is written
// when it is dirty and the position leaves it, at Seek, Advance, Flush and Close.
//
// Outside input: chunk sizes are taken as they stand (a chunk may claim more than the file holds); searches stop at
// the end of the parent chunk and of the file, and every read is bounded by the file, so a lying header gives
// MMIOERR_CHUNKNOTFOUND or short reads, never a fault.
// Threads: a file belongs to one thread at a time.
#include "KwPlatformTypes.h"

typedef DWORD FOURCC;
typedef char* HPSTR;
typedef struct CKwMmioFile* HMMIO;
typedef UINT MMRESULT;

constexpr FOURCC mmioFOURCC(char a, char b, char c, char d)
{
    return static_cast<FOURCC>(static_cast<unsigned char>(a)) |
           (static_cast<FOURCC>(static_cast<unsigned char>(b)) << 8) |
           (static_cast<FOURCC>(static_cast<unsigned char>(c)) << 16) |
           (static_cast<FOURCC>(static_cast<unsigned char>(d)) << 24);
}
constexpr FOURCC FOURCC_RIFF = mmioFOURCC('R', 'I', 'F', 'F');
constexpr FOURCC FOURCC_LIST = mmioFOURCC('L', 'I', 'S', 'T');

#define MMSYSERR_NOERROR 0u
#define MMIOERR_FILENOTFOUND 257u
#define MMIOERR_OUTOFMEMORY 258u
#define MMIOERR_CANNOTOPEN 259u
#define MMIOERR_CANNOTCLOSE 260u
#define MMIOERR_CANNOTREAD 261u
#define MMIOERR_CANNOTWRITE 262u
#define MMIOERR_CANNOTSEEK 263u
#define MMIOERR_CANNOTEXPAND 264u
#define MMIOERR_CHUNKNOTFOUND 265u
#define MMIOERR_UNBUFFERED 266u

#define MMIO_READ 0x00000000u
#define MMIO_WRITE 0x00000001u
#define MMIO_READWRITE 0x00000002u
#define MMIO_CREATE 0x00001000u
#define MMIO_ALLOCBUF 0x00010000u
#define MMIO_DIRTY 0x10000000u
#define MMIO_FINDCHUNK 0x0010u
#define MMIO_FINDRIFF 0x0020u
#define MMIO_FINDLIST 0x0040u
#define MMIO_CREATERIFF 0x0020u
#define MMIO_CREATELIST 0x0040u
#define MMIO_DEFAULTBUFFER 8192

struct MMIOINFO
{
    DWORD dwFlags;
    FOURCC fccIOProc;
    void* pIOProc;
    UINT wErrorRet;
    void* htask;
    LONG cchBuffer;
    HPSTR pchBuffer;
    HPSTR pchNext; // next byte to read or write
    HPSTR pchEndRead; // end of the bytes that can be read
    HPSTR pchEndWrite; // end of the buffer
    LONG lBufOffset; // file offset of the buffer's first byte
    LONG lDiskOffset;
    DWORD adwInfo[3];
    DWORD dwReserved1;
    DWORD dwReserved2;
    HMMIO hmmio;
};
typedef MMIOINFO* LPMMIOINFO;

struct MMCKINFO
{
    FOURCC ckid;
    DWORD cksize;
    FOURCC fccType; // RIFF and LIST chunks only
    DWORD dwDataOffset; // file offset of the data (of the form type for RIFF and LIST)
    DWORD dwFlags; // MMIO_DIRTY while a created chunk's size may still change
};
typedef MMCKINFO* LPMMCKINFO;

#define WAVE_FORMAT_PCM 1
#pragma pack(push, 1)
// The sound format record as files store it (18 bytes, then cbSize extra bytes).
struct WAVEFORMATEX
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
struct PCMWAVEFORMAT
{
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18 && sizeof(PCMWAVEFORMAT) == 16, "the records as files store them");
typedef WAVEFORMATEX* LPWAVEFORMATEX;

extern "C" {
// MMIO_READ opens an existing file; MMIO_CREATE (with MMIO_READWRITE or MMIO_WRITE) creates or truncates one. NULL
// on failure, with aInfo->wErrorRet set when aInfo is given.
KW_PLATFORM_EXPORT HMMIO mmioOpenA(LPSTR aFileName, LPMMIOINFO aInfo, DWORD aFlags);
KW_PLATFORM_EXPORT MMRESULT mmioClose(HMMIO aFile, UINT aFlags);
// Bytes moved, -1 on failure (0 at the end of the file).
KW_PLATFORM_EXPORT LONG mmioRead(HMMIO aFile, HPSTR aBuffer, LONG aCount);
KW_PLATFORM_EXPORT LONG mmioWrite(HMMIO aFile, const char* aBuffer, LONG aCount);
// New position, -1 on failure. Origins SEEK_SET, SEEK_CUR, SEEK_END.
KW_PLATFORM_EXPORT LONG mmioSeek(HMMIO aFile, LONG aOffset, int aOrigin);
// Without flags: the chunk at the current position. MMIO_FINDCHUNK / FINDRIFF / FINDLIST: the first chunk of that
// identifier (and form type) from the current position, within aParent when given. The position is left at the
// chunk's data (behind the form type for RIFF and LIST).
KW_PLATFORM_EXPORT MMRESULT mmioDescend(HMMIO aFile, LPMMCKINFO aChunk, const MMCKINFO* aParent, UINT aFlags);
// Leaves the chunk: a created one gets its size written (and a pad byte after an odd size); the position moves
// behind the chunk and its pad.
KW_PLATFORM_EXPORT MMRESULT mmioAscend(HMMIO aFile, LPMMCKINFO aChunk, UINT aFlags);
// Writes a chunk header (with the form type for MMIO_CREATERIFF / MMIO_CREATELIST) at the current position.
KW_PLATFORM_EXPORT MMRESULT mmioCreateChunk(HMMIO aFile, LPMMCKINFO aChunk, UINT aFlags);
// Direct access: GetInfo hands out the buffer state, SetInfo takes it back (MMIO_DIRTY in dwFlags marks bytes
// written into it), Advance writes a dirty buffer and refills it (MMIO_READ) or empties it (MMIO_WRITE) at the next
// position; a refill at the end of the file leaves pchNext == pchEndRead.
KW_PLATFORM_EXPORT MMRESULT mmioGetInfo(HMMIO aFile, LPMMIOINFO aInfo, UINT aFlags);
KW_PLATFORM_EXPORT MMRESULT mmioSetInfo(HMMIO aFile, const MMIOINFO* aInfo, UINT aFlags);
KW_PLATFORM_EXPORT MMRESULT mmioAdvance(HMMIO aFile, LPMMIOINFO aInfo, UINT aFlags);
}

inline HMMIO mmioOpen(LPSTR aFileName, LPMMIOINFO aInfo, DWORD aFlags)
{
    return mmioOpenA(aFileName, aInfo, aFlags);
}

// Test hook: the call of that name ("mmioOpen", "mmioRead", "mmioWrite", "mmioSeek", "mmioDescend", "mmioAscend",
// "mmioCreateChunk", "mmioGetInfo", "mmioSetInfo", "mmioAdvance", "mmioClose") fails on the calling thread after
// aSucceedFirst more calls of it succeed; once. A null name ends every injection.
KW_PLATFORM_EXPORT void KwPlatformMmioFailForTesting(const char* aCall, int aSucceedFirst);
