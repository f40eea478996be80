#pragma once
// A DV camcorder's stream split off its audio: passes the DV frames on to the next sink, or every second one when
// asked to discard alternate frames (a slow consumer's rate).
#include <atomic>

#include "CKwCameraDevice.h"

class KW_CAMERA_EXPORT CKwDvSplitter : public IKwCameraSink
{
public:
    // aNext (not owned) must outlive the stream.
    explicit CKwDvSplitter(IKwCameraSink* aNext) : m_next(aNext) {}

    void DiscardAlternateVideoFrames(bool aDiscard) { m_discard = aDiscard; }
    bool DiscardsAlternateVideoFrames() const { return m_discard; }
    void OnFrame(const KwCameraFrame& aFrame) override;

private:
    IKwCameraSink* m_next;
    std::atomic<bool> m_discard{false};
    uint64_t m_seen = 0; // frames that came, on the streaming thread
};
