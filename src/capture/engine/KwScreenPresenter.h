#pragma once
// The presenter: a sink of the screen capture library that keeps a copy of the shared screen (outside the shared
// area black), codes what changed into units 113 and announces the screen with unit 114.
//
// Threads: Begin, Stop, AddProcess, RemoveProcess and MakeKeyFrame come from the component's thread; the capture
// library calls the sink operations from its capture thread (and from Begin's thread at registration). One lock
// keeps the copy and the coder; the share sink is called under it, so a sink must not call back into the presenter
// and its caller must not hold the sink's own lock around Stop.
#include <cstdint>
#include <mutex>
#include <vector>

#include "IMirrorDriver.h"
#include "IVideoEngine.h"
#include "KwScreenCodec.h"
#include "Region.h"

class CKwVideoEngineShare final : public IVideoEngineShare, public IMirrorDriverSink
{
public:
    CKwVideoEngineShare();
    ~CKwVideoEngineShare() override;

    int Start(int aArgument) override;
    int Begin(int aType, IVideoEngineShareSink* aSink, BYTE aQuality, int aFramesPerSecond) override;
    void Stop() override;
    int AddProcess(DWORD aProcessId) override;
    int RemoveProcess(DWORD aProcessId) override;
    int IsPointShared(const int32_t* aPoint) override;
    int IsWindowShared(HWND aWindow) override;
    void MakeKeyFrame() override;

    void OnMirrorError(int aCode, const char* aText) override;
    void OnScreenUpdate(CSimpleUpdateTracker* aUpdate) override;
    void OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aDriverFlag) override;
    int OnGetPriority() override;
    void OnClientOperation1() override {}
    void OnClientOperation2() override {}
    void OnClientOperation3() override {}
    void OnClientOperation4() override {}
    void SetMirrorDriver(HMODULE aModule, int aFlag) override;
    void OnAppListOrDeskFlagChanged() override {}
    void OnUpdatePauseFlag(int aPaused) override;

    // The deflate level a quality byte chooses.
    static int LevelOfQuality(BYTE aQuality);

private:
    // Under m_Lock.
    CRegion SharedArea() const;
    void TakeArea(const CRegion& aArea);
    void CopyRect(const RECT& aRect, bool aShared);
    void SendFrame();
    bool SendUnit(const std::vector<uint8_t>& aUnit, bool aScreen);

    std::mutex m_Lock;
    HMODULE m_Module = nullptr;
    IMirrorDriver* m_Driver = nullptr;
    IVideoEngineShareSink* m_Sink = nullptr;
    bool m_Begun = false;
    bool m_Paused = false;
    int m_Type = CAPTURE_DESKTOP;
    int m_Level = 1;
    size_t m_UnitSize = KW_SCREEN_UNIT_SIZE;
    std::vector<DWORD> m_Processes;

    const BYTE* m_Frame = nullptr; // the capture's live buffer, read only inside its calls
    MirrorScreenInfo m_Info{};
    size_t m_FrameStride = 0;
    int m_Width = 0;
    int m_Height = 0;
    std::vector<uint8_t> m_Shadow; // top-down 32-bit, what the viewers are sent
    std::vector<uint8_t> m_Dirty; // one flag per tile
    int m_TilesAcross = 0;
    CRegion m_Shared;
    bool m_InfoPending = false;
    bool m_KeyPending = false;
    uint32_t m_FrameNumber = 0;
    CKwScreenEncoder m_Encoder;
    std::vector<uint8_t> m_Coded;
    std::vector<RECT> m_Rects;
};
