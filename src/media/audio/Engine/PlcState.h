#pragma once
// Packet-loss concealment of the mixed signal: pitch-period repetition with overlap-add over a float history, in
// 10 ms frames. Good frames come out delayed by a quarter of the longest period, so that the first concealed
// frame can be joined smoothly. One thread.
#include <cstdint>

class PlcState
{
public:
    PlcState() = default;
    ~PlcState();
    PlcState(const PlcState&) = delete;
    PlcState& operator=(const PlcState&) = delete;

    // 8000 or 16000; other rates keep the previous parameters. False when the buffers cannot be had.
    bool Init(int aRate);
    // A good frame of FrameSize() samples, replaced in place by the delayed output.
    void AddToHistory(int16_t* aFrame);
    // One concealment frame of FrameSize() samples.
    void Conceal(int16_t* aOut);
    void Release();

    int FrameSize() const { return m_frame; }
    int Delay() const { return m_maxOverlap; }
    bool IsReady() const { return m_history != nullptr; }

private:
    int FindPitch() const;
    void Synthesize(int16_t* aOut, int aCount);
    void ScaleSpeech(int16_t* aOut) const;
    void SaveSpeech(int16_t* aFrame);

    int m_minPitch = 40;
    int m_maxPitch = 120;
    int m_pitchRange = 80;
    int m_maxOverlap = 30;
    int m_historyLength = 390;
    int m_corrLength = 160;
    int m_corrBufferLength = 280;
    int m_overlapGrowth = 32;
    int m_frame = 80;
    float m_attenuationStep = 0.0025f;

    int16_t* m_history = nullptr;
    float* m_pitchBuffer = nullptr;
    float* m_lastQuarter = nullptr;
    int m_erased = 0;
    int m_pitch = 0;
    int m_overlap = 0;
    int m_pitchBufferLength = 0;
    int m_offset = 0;
};
