#pragma once
// What both recorder windows hear from the screen source: its reports of the screen and its failures may come on
// the capture thread, so they are kept and posted to the window (aInfoMessage, aFailMessage); frames go straight
// to the recorder while it is set up, under the recorder lock that the window's own calls on it take too.
#include <mutex>

#include "IAsfRecorder.h"
#include "IRecorderVideoSource.h"
#include "KwPlatformTypes.h"

class CRecorderSourceSink : public IRecorderVideoSourceSink
{
public:
    CRecorderSourceSink(UINT aInfoMessage, UINT aFailMessage) : m_InfoMessage(aInfoMessage), m_FailMessage(aFailMessage)
    {}

    void OnFailure(int aCode, const char* aText) override;
    void OnScreenInfo(const VideoSourceFormat* aFormat, unsigned aFrameSize) override;
    void OnVideoFrame(const VideoFrameRef* aFrame) override;

protected:
    ~CRecorderSourceSink() override = default;
    // The window the reports are posted to.
    virtual HWND SinkWindow() const = 0;
    // The format the source reported last (on the window's thread, after aInfoMessage).
    void TakeScreenInfo(VideoSourceFormat& aFormat, unsigned& aFrameSize);
    // The ASF recorder's factory, or the test's in its place; a recorder goes back to the one that made it.
    IAsfRecorder* CreateRecorder();
    void DeleteRecorder(IAsfRecorder* aRecorder);

    std::mutex m_RecorderLock; // the recorder against the source's frames
    IAsfRecorder* m_pIAsfRecorder = nullptr;
    BOOL m_bInitialized = FALSE;
    unsigned m_FrameSize = 0;

private:
    void (*m_DeleteRecorder)(IAsfRecorder*) = nullptr;
    UINT m_InfoMessage;
    UINT m_FailMessage;
    std::mutex m_InfoLock; // the format the source reported last, until the window takes it
    VideoSourceFormat m_PostedFormat{};
    unsigned m_PostedSize = 0;
};
