#pragma once
// One received stream's jitter buffer: a codec data base, the packet store and the playout. Every call returns 0
// or -1, leaving the code in the instance's last error. One thread uses an instance.
#include <cstdint>

#include "AudioDecoder.h"

struct JbInstance;

struct JbDecoder
{
    const AudioDecoderPlugin* plugin;
    void* instance;
};

constexpr int kJbErrorNoMemory = 1010;
constexpr int kJbErrorBadRate = 1030;
constexpr int kJbErrorTypeTaken = 1040;
constexpr int kJbErrorTypeNotAllowed = 1050;
constexpr int kJbErrorDecoder = 1060;
constexpr int kJbErrorMalformed = 1070;
constexpr int kJbErrorNoDecoder = 1090;
constexpr int kJbErrorCodecName = 1100;

int JbCreate(JbInstance** aInstance);
void JbFree(JbInstance* aInstance);
// Resets the instance for aRate and registers aDecoder under the codec that owns aPayloadType (0, 8, 18, 97).
int JbInitCodec(JbInstance* aInstance, const JbDecoder* aDecoder, int aRate, int aPayloadType);
// One more codec under its name ("G711u", "G711a", "IPCMWB", "VX30", "G729", or all lower case); the VX30 slot
// takes no decoder.
int JbRegisterCodec(JbInstance* aInstance, const char* aName, int aRate, int aPayloadType, const JbDecoder* aDecoder);
// One RTP packet; aArrival is its receive time in 16 kHz units.
int JbRecIn(JbInstance* aInstance, const uint8_t* aPacket, int aLength, uint32_t aArrival);
// One 10 ms block (80 samples at 8000 Hz, 160 at 16000 Hz) and the stream's SSRC.
int JbRecOut(JbInstance* aInstance, int16_t* aOut, int* aOutLength, uint32_t* aSsrc);
// 1 after a concealment, 2 from the 13th in a row on (nothing worth playing), else 0.
int JbGetOutputType(const JbInstance* aInstance);
int JbGetLastError(const JbInstance* aInstance);

struct JbStatistics
{
    int storedPackets;
    int discardedSamples;
    int jitter; // sixteenths of a sample
    int maxLevel;
    int mode;
    int expansions;
    int minimumLevel; // 100 ns units
    int rate;
    int decisions; // playout decisions so far
};
int JbGetStatistics(const JbInstance* aInstance, JbStatistics* aStatistics);
