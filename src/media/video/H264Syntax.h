#pragma once
// The few H.264 header fields the codec pair reads itself: the sequence parameter set's frame-number size and a
// slice's frame number, which number the pictures a lost-reference report names on both ends.
#include <cstddef>
#include <cstdint>

struct H264SequenceInfo
{
    int nProfile = 0;
    int nLog2MaxFrameNum = 0; // 4 … 16
    bool bSeparateColourPlanes = false;
};

// aNal: one NAL unit without its start code. False when it is no sequence parameter set or is cut short.
bool H264ReadSequenceInfo(const uint8_t* aNal, size_t aLength, H264SequenceInfo& aInfo);
// The frame number of a coded slice (NAL types 1 and 5) under aInfo; false otherwise or when cut short.
bool H264ReadFrameNumber(const uint8_t* aNal, size_t aLength, const H264SequenceInfo& aInfo, uint32_t& aFrameNum);
