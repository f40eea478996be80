#pragma once
// A device whose frames a derived class draws, paced by the platform clock: frame n of a stream is due n frame
// periods after Start, so under the manual clock an advance of one period delivers one frame. A stream that falls
// behind by more than a few frames skips to the present, as a device drops what nobody takes.
// Formats: the listed ones, and with m_anySize every size that is a multiple of 8 up to the maximum in a listed
// pixel format (at the period of the first listed format of that pixel format).
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "CKwCameraDevice.h"

struct KwPacedCameraSetup
{
    KwCameraIdentity m_identity;
    std::vector<KwCameraFormat> m_formats;
    bool m_anySize = false;
    int m_maxWidth = 1920;
    int m_maxHeight = 1088;
};

class KW_CAMERA_EXPORT CKwPacedCamera : public CKwCameraDevice
{
public:
    ~CKwPacedCamera() override;

    std::vector<KwCameraFormat> Formats() const override;
    HRESULT SetFormat(const KwCameraFormat& aFormat) override;
    KwCameraFormat CurrentFormat() const override;
    HRESULT Start(IKwCameraSink* aSink) override;
    void Stop() override;
    bool IsStreaming() const override;
    void MarkGone() override;
    // Frames delivered since the device was made.
    uint64_t Delivered() const;

protected:
    explicit CKwPacedCamera(const KwPacedCameraSetup& aSetup);
    // Draws frame aFrame of the stream in aFormat into aBuffer (KwCameraFrameBytes of it); returns the bytes used,
    // 0 to deliver nothing. Called on the streaming thread only.
    virtual size_t Draw(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer) = 0;
    // Every derived destructor calls it first, so no Draw runs on a half-destroyed object.
    void EndStream();

private:
    static void Advanced(void* aCamera);
    void Loop();
    bool Accepts(const KwCameraFormat& aFormat) const;

    KwPacedCameraSetup m_setup;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    KwCameraFormat m_format;
    IKwCameraSink* m_sink = nullptr;
    bool m_streaming = false;
    bool m_quit = false;
    uint64_t m_t0 = 0;
    uint64_t m_next = 0; // the next frame of the stream
    uint64_t m_delivered = 0;
    bool m_inSink = false;
    HANDLE m_wake = nullptr;
    int m_hook = 0;
    std::vector<uint8_t> m_buffer;
    std::thread m_thread;
};
