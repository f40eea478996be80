#pragma once
// The kit back end's media hook: keeps the captured frames for the level of the next outgoing packet, and hands
// the caller one 320-byte PCM frame of the conversation (capture mixed with the oldest played frame) per frame.
#include <atomic>
#include <cstdint>
#include <list>
#include <vector>

#include "KwUtilClasses.h"
#include "KwVoiceKit.h"

class CKwGipsEngine;

class CQuenGIPS_media_process : public GIPSVE_MediaProcess
{
public:
    static constexpr int kStoredFrames = 100;
    static constexpr int kFrameSamples = 160;

    CQuenGIPS_media_process();
    virtual ~CQuenGIPS_media_process();

    int Attach(CKwGipsEngine* aEngine);
    void process(int aChannel, short* aSamples, int aCount, int aRate) override;

    // The level of the stored frames (0.05 x the root of their sum of squares, in 16 bits); the store is emptied.
    uint16_t TakeLevel();
    void ResetStored();
    int StoredCount();
    size_t PlayedQueued();

private:
    std::atomic<int> m_busy{0};
    CKwGipsEngine* m_engine = nullptr;
    std::list<std::vector<int16_t>> m_played;
    int16_t m_stored[kStoredFrames][kFrameSamples];
    int m_storedCount = 0;
    CKwMutexThread m_lock;
};
