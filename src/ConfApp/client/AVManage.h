#pragma once
// The voice and the video manager: one kwav component each (type 4 or 5 by the video mark), answering the
// component as IContainerAV: device states merged into the attendee list, cameras as child rows, speaking, and the
// commands it hands the host. UI thread only.
#include "ComponentFeatures.h"
#include "ComponentManage.h"
#include "KwMeetCoreExport.h"

// The camera record of OnCameraInfoUpdate.
struct KW_MEETCORE_EXPORT CAVCameraInfo
{
    DWORD channelID = 0;
    CKwString friendName;
    CKwString cameraName;
};

// The status bits each manager owns.
constexpr DWORD KW_AV_VOICE_MASK = 0x4A000000u;
constexpr DWORD KW_AV_VIDEO_MASK = 0xA0000000u;

// OnAVCommand's command types the host acts on.
constexpr int AV_DEVICE_STATUS = 6;
constexpr int AV_STOP_USER_VIDEO = 8;
constexpr int AV_PASS_ON_FIRST = 12;
constexpr int AV_AUDIO_FRAME = 13;
constexpr int AV_DEVICE_BIT_23 = 15;
constexpr int AV_DEVICE_BIT_24 = 17;
constexpr int AV_WINDOW_MIN_SIZE = 21;
constexpr int AV_CHOOSE_USERS = 23;
constexpr int AV_CHOOSE_USER = 24;
constexpr int AV_PASS_ON_SECOND = 27;

class KW_MEETCORE_EXPORT CAVManage : public CComponentManage, public IContainerAV
{
public:
    CAVManage(CConfManage* aManage, DWORD aSessionType);
    ~CAVManage() override;
    CAVManage(const CAVManage&) = delete;
    CAVManage& operator=(const CAVManage&) = delete;

    // 0, or 10001 when no component came up.
    int CreateComponent(HWND aParent, const CSessionKey* aKey, ISessionClient* aSession,
                        const CQuenRosterInfo* aUserInfo, DWORD aMeetingType, const CQuenSID* aFirst,
                        const CQuenSID* aSecond);
    void RemoveComponent(int aReason);
    IComponentAV* GetComponentAV() const { return GetFeature<IComponentAV>(); }
    void SetVideoMark(BOOL aVideo) { m_bVideo = aVideo; }
    BOOL IsVideo() const { return m_bVideo; }
    void SetAttached(BOOL aAttached) { m_bAttached = aAttached; }
    BOOL IsAttached() const { return m_bAttached; }
    DWORD GetSessionType() const { return m_dwSessionType; }
    // Pauses or resumes every remote camera; a forced call leaves the mark alone.
    void Pause(BOOL aPause, BOOL aForced);
    BOOL IsPause() const;
    void MoveVideo(HWND aWindow, const RECT* aRect);
    // 40012 (video) and 40013 (voice): every attendee's video or audio is stopped.
    void OnCommand(UINT aCommand, HMENU aMenu);
    // Lets the devices go for a sub-conference.
    void UnloadDevice();
    // Where and how the attendee choice dialog opens next (types 23 and 24).
    HWND GetChoiceAnchor() const { return m_hChoiceAnchor; }
    int GetChoiceMode() const { return m_nChoiceMode; }

    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;
    int SetSpeakerState(DWORD aNode, DWORD aReserved, int aSpeaking) override;
    int OnAVComponentReady(DWORD, DWORD, DWORD) override;
    int OnAVCommand(int aType, void* aData) override;
    int OnCameraInfoUpdate(int aKind, DWORD aNode, void* aCamera) override;

private:
    void OnDeviceStatus(DWORD aNode, DWORD aStatus, DWORD aChannel);
    void ShowDeviceBit(DWORD aBit, BOOL aOn);

    DWORD m_dwSessionType;
    BOOL m_bPause = FALSE;
    BOOL m_bVideo = FALSE;
    BOOL m_bAttached = FALSE;
    HWND m_hChoiceAnchor = nullptr;
    int m_nChoiceMode = 0;
};
