#pragma once
// The ASF file writer: already encoded video (stream 1) and sound (stream 2) samples into one ASF file of
// 4,096-byte data packets with a one-second time index of the video key frames. One caller thread at a time.
#include "KwPlatformTypes.h"

#define ASFWRITER_EXPORT __attribute__((visibility("default")))

// Results of the writer.
constexpr int ASF_OK = 0;
constexpr int ASF_E_MEMORY = 1;
constexpr int ASF_E_ARGUMENT = 2; // empty sample, null data, stream not declared, out-pointer already set
constexpr int ASF_E_OPEN = 3; // the file cannot be opened
constexpr int ASF_E_DISK_FULL = 4; // less free space than the bytes to be written (or the write fell short)
constexpr int ASF_E_STREAM_TYPE = 5; // a type other than 0 and 1, or one already declared
constexpr int ASF_E_NO_FILE = 6;
constexpr int ASF_E_FILE_OPEN = 7; // a file is already open

constexpr DWORD ASF_STREAM_VIDEO = 0;
constexpr DWORD ASF_STREAM_AUDIO = 1;

// One stream as its caller describes it; AddStream copies it and the codec data.
struct AsfStreamDesc
{
    DWORD dwType;
    const BYTE* pCodecData; // may be null when the size is 0
    DWORD dwCodecDataSize;
    DWORD dwPreroll; // video: milliseconds, into the file properties
    union
    {
        struct
        {
            DWORD dwCompression; // a FourCC
            DWORD dwWidth;
            DWORD dwHeight;
            WORD wBitCount;
        } video;
        struct
        {
            WORD wFormatTag;
            WORD nChannels;
            DWORD nSamplesPerSec;
            WORD wBitsPerSample;
            WORD nBlockAlign;
            DWORD nAvgBytesPerSec;
        } audio;
    };
};

class IAsfWriter
{
public:
    // Finishes the file: the packet being filled is written out padded, then the index, then the header again
    // with the final counts.
    virtual ~IAsfWriter() = default;
    // Opens (creates or truncates) the file: ASF_E_FILE_OPEN, ASF_E_OPEN or ASF_OK.
    virtual int SetFileName(const WCHAR* aPath) = 0;
    // Stream number 1 for video, 2 for sound in *aStreamNumber.
    virtual int AddStream(const AsfStreamDesc* aDesc, int* aStreamNumber) = 0;
    // One sample; the header goes out before the first. aDuration reaches only a packet this call opens.
    virtual int WriteSample(int aStreamNumber, const BYTE* aData, DWORD aLength, DWORD aTime, WORD aDuration,
                            int aKeyFrame) = 0;
};

extern "C" {
// ASF_E_ARGUMENT when *aWriter is already set (nothing made); ASF_E_MEMORY with *aWriter null; else ASF_OK.
ASFWRITER_EXPORT int CreateAsfWriter(IAsfWriter** aWriter);
// Null is ignored.
ASFWRITER_EXPORT void DestroyAsfWriter(IAsfWriter* aWriter);
}
