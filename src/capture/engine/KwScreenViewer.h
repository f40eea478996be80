#pragma once
// The viewer: puts units 113 and 114 back together into a bottom-up picture and tells the component, through a
// hidden window of the thread that began it, that the picture's rectangles changed or a new picture is there.
//
// Threads: every operation from the component's thread (the one that called Begin); the lock only guards against a
// caller on another thread. Notices are posted, never delivered inside InputData.
#include <cstdint>
#include <mutex>
#include <vector>

#include "IVideoEngine.h"
#include "KwScreenCodec.h"

class CKwVideoEngineBrowse final : public IVideoEngineBrowse
{
public:
    CKwVideoEngineBrowse();
    ~CKwVideoEngineBrowse() override;

    int Begin(HWND aViewWindow, IVideoEngineBrowseSink* aSink) override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    BOOL GetPictureSize(int32_t* aWidth, int32_t* aHeight, int32_t* aBitsPerPixel) override;
    int InputData(const char* aData, DWORD aLength, DWORD aId) override;
    DWORD GetFrameCount() override;
    int CopyPicture(BYTE* aBuffer, DWORD aCapacity, DWORD* aDelivered) override;
    int HasPicture() override;

    // The hidden window's message: hands the pending notices to the sink.
    void Deliver();

private:
    // Under m_Lock.
    int TakeScreen(const uint8_t* aData, size_t aLength);
    int TakePicture(const uint8_t* aData, size_t aLength);
    void Notify();

    std::mutex m_Lock;
    HWND m_View = nullptr;
    HWND m_Notice = nullptr;
    IVideoEngineBrowseSink* m_Sink = nullptr;
    bool m_Paused = false;
    bool m_Posted = false;
    bool m_RectsPending = false;
    bool m_RepaintPending = false;

    bool m_HasScreen = false;
    bool m_HasPicture = false;
    KwScreenInfoUnit m_Screen;
    std::vector<uint8_t> m_Picture; // bottom-up, 32-bit

    bool m_Assembling = false;
    KwScreenPictureHeader m_Part; // the frame being put together; m_Part.part is the next part expected
    std::vector<uint8_t> m_Frame;
    CKwScreenDecoder m_Decoder;
    DWORD m_Frames = 0;
};
