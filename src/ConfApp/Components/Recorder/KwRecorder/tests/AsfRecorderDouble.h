#pragma once
// A recorder double for both recorder windows: the real ASF recorder underneath (the file is written as ever),
// with the amounts it reports still queued set by the test and the pauses it was asked for kept. The real
// recorder queues nothing and always reports 0. Made while a CInstalled lives (the window's recorder, made
// before, stays a double until the window lets it go).
#include <atomic>
#include <mutex>
#include <vector>

#include "CRecorderFactoryForTesting.h"
#include "IAsfRecorder.h"

class CAsfRecorderDouble final : public IAsfRecorder
{
public:
    class CInstalled
    {
    public:
        CInstalled() { KwRecorderSetAsfRecorderForTesting(&Make, &Delete); }
        ~CInstalled()
        {
            KwRecorderSetAsfRecorderForTesting(nullptr, nullptr);
            SetRemain(0, 0);
            TakePauses();
        }
        CInstalled(const CInstalled&) = delete;
        CInstalled& operator=(const CInstalled&) = delete;
    };

    // The queued amounts every double reports from now on (audio, video).
    static void SetRemain(DWORD aAudio, DWORD aVideo)
    {
        s_Audio.store(aAudio);
        s_Video.store(aVideo);
    }
    // The Pause arguments the doubles were given, in order, since the last call.
    static std::vector<int> TakePauses()
    {
        std::lock_guard<std::mutex> lock(Lock());
        std::vector<int> pauses;
        pauses.swap(Pauses());
        return pauses;
    }

    HRESULT Init(const AsfRecordParam* aParam, void* aContext) override { return m_Real->Init(aParam, aContext); }
    HRESULT Start() override { return m_Real->Start(); }
    HRESULT PutVideoFrame(const BYTE* aFrame, DWORD aLength) override { return m_Real->PutVideoFrame(aFrame, aLength); }
    HRESULT PutAudioData(const BYTE* aData, DWORD aLength) override { return m_Real->PutAudioData(aData, aLength); }
    HRESULT Pause(int aPause) override
    {
        {
            std::lock_guard<std::mutex> lock(Lock());
            Pauses().push_back(aPause);
        }
        return m_Real->Pause(aPause);
    }
    HRESULT SetVolume(int bMute, DWORD dwVolume) override { return m_Real->SetVolume(bMute, dwVolume); }
    HRESULT Stop() override { return m_Real->Stop(); }
    HRESULT UnInit() override { return m_Real->UnInit(); }
    HRESULT GetAudioDevices(AudioDeviceEntry* aList, DWORD aCount, DWORD* aFound) override
    {
        return m_Real->GetAudioDevices(aList, aCount, aFound);
    }
    HRESULT GetBufferRemain(DWORD* aAudio, DWORD* aVideo) override
    {
        DWORD audio = 0, video = 0;
        m_Real->GetBufferRemain(&audio, &video);
        *aAudio = audio + s_Audio.load();
        *aVideo = video + s_Video.load();
        return 0;
    }
    int GetWriteResult() override { return m_Real->GetWriteResult(); }

private:
    CAsfRecorderDouble() : m_Real(CreateAsfRecorder()) {}
    ~CAsfRecorderDouble() { DeleteAsfRecorder(m_Real); }
    static IAsfRecorder* Make() { return new CAsfRecorderDouble; }
    static void Delete(IAsfRecorder* aRecorder) { delete static_cast<CAsfRecorderDouble*>(aRecorder); }
    static std::mutex& Lock()
    {
        static std::mutex s_Lock;
        return s_Lock;
    }
    static std::vector<int>& Pauses()
    {
        static std::vector<int> s_Pauses;
        return s_Pauses;
    }

    IAsfRecorder* m_Real;
    static inline std::atomic<DWORD> s_Audio{0};
    static inline std::atomic<DWORD> s_Video{0};
};
