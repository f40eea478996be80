#pragma once
// The recorder behind IAsfRecorder. Three threads meet here: the caller's, the multimedia timer's (video ticks and
// encoding) and the capture thread (sound). The frame lock guards the frame buffer, the writer lock every write.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "CAudioEncoder.h"
#include "CVideoEncoder.h"
#include "IAsfRecorder.h"
#include "IAsfWriter.h"
#include "KwSoundDirectSound.h"

class CAsfRecorder : public IAsfRecorder, public IAudioDataSink
{
public:
    enum State
    {
        STATE_IDLE = 0,
        STATE_RUNNING = 1,
        STATE_PAUSED = 2,
    };

    CAsfRecorder();
    ~CAsfRecorder();
    CAsfRecorder(const CAsfRecorder&) = delete;
    CAsfRecorder& operator=(const CAsfRecorder&) = delete;

    HRESULT Init(const AsfRecordParam* aParam, void* aContext) override;
    HRESULT Start() override;
    HRESULT PutVideoFrame(const BYTE* aFrame, DWORD aLength) override;
    HRESULT PutAudioData(const BYTE* aData, DWORD aLength) override;
    HRESULT Pause(int aPause) override;
    HRESULT SetVolume(int bMute, DWORD dwVolume) override;
    HRESULT Stop() override;
    HRESULT UnInit() override;
    HRESULT GetAudioDevices(AudioDeviceEntry* aList, DWORD aCount, DWORD* aFound) override;
    HRESULT GetBufferRemain(DWORD* aAudio, DWORD* aVideo) override;
    int GetWriteResult() override { return m_writeResult.load(); }

    void OnAudioData(const BYTE* aData, DWORD aLength, DWORD aTime) override;

    // Progress: the video ticks that encoded a frame, the sound clock (ms of sound encoded) and the ticks done.
    DWORD FramesEncoded() const { return m_framesEncoded.load(); }
    DWORD SoundClock() const { return m_soundClock.load(); }
    DWORD Ticks() const { return m_ticks.load(); }

private:
    bool CreateEncoder();
    void DestroyEncoders();
    bool InitAsfWriter();
    bool CreateBuf();
    bool CreateCapModule();
    bool CreateSoundCapture();
    void ReleaseSoundCapture();
    void Arm(UINT aDelay);
    static void CALLBACK OnTimer(UINT aTimerId, UINT aMsg, DWORD_PTR aUser, DWORD_PTR, DWORD_PTR);
    void VideoTick();
    void Encode(DWORD aFrameTime);
    static DWORD WINAPI DataCaptureThread(LPVOID aSelf);
    void CaptureLoop();
    void EncodeSound(const BYTE* aData, DWORD aLength);
    // The first failed write stops the recording; later ones are not tried.
    bool Written(int aResult, const char* aWhat);

    std::atomic<int> m_state{STATE_IDLE};
    HANDLE m_stopEvent = nullptr;
    AsfRecordParam m_param{};
    std::unique_ptr<CVideoEncoder> m_video;
    std::unique_ptr<CAudioEncoder> m_audio;
    IAsfWriter* m_writer = nullptr;
    int m_videoStream = 0;
    int m_audioStream = 0;
    std::mutex m_frameLock;
    std::vector<BYTE> m_frame;
    std::mutex m_writerLock;
    std::atomic<int> m_writeResult{0};

    // The video timer: re-armed by each tick; m_stopping ends that, m_inTick says a tick runs.
    std::mutex m_timerLock;
    std::condition_variable m_tickDone;
    UINT m_timerId = 0;
    bool m_stopping = false;
    bool m_inTick = false;
    UINT m_minPeriod = 1;
    DWORD m_lastTick = 0;
    DWORD m_baseTime = 0;
    DWORD m_offset = 0;
    DWORD m_nextFrameTime = 0;

    // Sound capture.
    IDirectSoundCapture* m_capture = nullptr;
    IDirectSoundCaptureBuffer* m_captureBuffer = nullptr;
    IDirectSoundNotify* m_notify = nullptr;
    HANDLE m_soundReady = nullptr;
    DSBPOSITIONNOTIFY m_positions[16] = {};
    HANDLE m_captureThread = nullptr;
    DWORD m_bufferSize = 0;
    DWORD m_readOffset = 0;
    DWORD m_blockSize = 0;
    DWORD m_blockMs = 125;
    std::atomic<bool> m_mute{false};
    std::atomic<DWORD> m_soundClock{0};
    std::atomic<DWORD> m_framesEncoded{0};
    std::atomic<DWORD> m_ticks{0}; // video ticks done
};
