#pragma once
// What passes between the media player's file reader and its owner: the media information of the open file, one
// rendered sample, the owner's receiver, and the file type codes that the path's extension decides.
#include "KwPlatformTypes.h"

enum
{
    kMediaFileUnknown = 0,
    kMediaFileAsf = 1, // WMV, ASF
    kMediaFileWma = 2,
    kMediaFileMp3 = 3,
    kMediaFileAvi = 4,
    kMediaFileMpeg = 5, // MPG, MPEG, VOB
    kMediaFileWave = 6,
    kMediaFileReal = 7, // RMVB, RM, RA
    kMediaFileFlv = 8,
    kMediaFileSwf = 9,
};

enum
{
    kStreamSampleVideo = 1,
    kStreamSampleAudio = 2,
};

struct MediaFileDesc
{
    int32_t fileType;
    int32_t duration; // ms
    int32_t seekable;
    int32_t hasVideo;
    int32_t width;
    int32_t height;
    int32_t bitCount;
    int32_t framesPerSecond;
    int32_t hasAudio;
    uint16_t channels;
    uint16_t bitsPerSample;
    uint32_t samplesPerSec;
};

// The bytes belong to the graph and are valid during the call only.
struct StreamSample
{
    int32_t sampleType;
    const BYTE* data;
    int32_t length;
    LONGLONG startTime; // 100 ns
    int32_t width;
    int32_t height;
    int32_t bitCount;
    uint16_t channels;
    uint16_t bitsPerSample;
    uint32_t samplesPerSec;
};

// Called on the graph's streaming threads (one for video, one for audio).
class IStreamReaderSink
{
public:
    virtual ~IStreamReaderSink() = default;
    virtual void OnSample(const StreamSample* aSample) = 0;
    virtual void OnStreamEnd(int aType) = 0;
    virtual void OnStreamFlush(int aType) = 0;
};

// The type code of the text after the path's last '.' (the whole path without one), in any case.
int GetMediaFileType(LPCWSTR aPath);
