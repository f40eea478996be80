#pragma once
// The sharing manager's shared state, held by the base of its class chain (CAsMgr : CAsMgrComp : CAsMgrData :
// CAsMgrUser : CAsMgrWin : CAsMgrBase) and used by every layer; the operations a lower layer needs of a higher
// one are virtual here.
// Threads: the user-interface thread, but for the send path, which the screen engine's threads also take under
// m_SendLock.
#include <string>
#include <vector>

#include "AsUnits.h"
#include "ComponentContract.h"
#include "ComponentFeatures.h"
#include "DataPriority.h"
#include "IVideoEngine.h"
#include "IConference.h"
#include "KwUtilClasses.h"
#include "QuenChannel.h"
#include "QuenRosterInfo.h"

constexpr int AS_MODE_SHARE = 1;
constexpr int AS_MODE_BROWSE = 2;
constexpr int AS_MODE_NONE = 3;

constexpr int AS_SHARE_TYPE_APPS = 1;
constexpr int AS_SHARE_TYPE_OWN = 2;
constexpr int AS_SHARE_TYPE_DESKTOP = 3;

constexpr int AS_CTRL_NONE = 1;
constexpr int AS_CTRL_ACTIVE = 2;

// The role word's bits that the component reads.
constexpr DWORD AS_ROLE_AUDIENCE = 0x2u;
constexpr DWORD AS_ROLE_PRESENTER = 0x40000000u;

class CAsMgrBase
{
public:
    virtual ~CAsMgrBase();

    virtual void ChangeWorkMode(int aMode) = 0;
    // One unit of the component's own to aDst: 0 sent, else AS_ERROR_FAILURE or the session's result.
    virtual int SendUnit(const CQuenSID& aDst, const CAsUnit& aUnit, DATA_Priority aPriority) = 0;
    // The presenter side of the screen engine (null when unavailable).
    virtual IVideoEngineShare* ShareEngine() { return IVideoEngineShare::Instance(); }

    int GetWorkMode() const { return m_nWorkMode; }
    int GetShareType() const { return m_nShareType; }
    void SetShareType(int aType) { m_nShareType = aType; }
    int GetControlState() const { return m_nCtrlState; }
    BYTE GetQuality() const { return m_nQuality; }
    void SetQuality(BYTE aQuality) { m_nQuality = aQuality; }
    int GetFpsIndex() const { return m_nFpsIndex; }
    void SetFpsIndex(int aIndex);
    int GetFramesPerSecond() const;
    bool IsSharingOn() const { return m_bSharingOn; }
    bool IsPaused() const { return m_bPaused; }
    bool IsSuspended() const { return m_bSuspended; }
    int IsEnrolled() const { return m_bEnrolled; }
    int GetSubState() const { return m_nSubState; }
    bool IsBrowseDeferred() const { return m_bDeferredBrowse; }
    int IsCommentGranted() const { return m_bCommentRight; }
    const std::vector<DWORD>& GetSharedProcesses() const { return m_SharedProcesses; }
    void AddSharedProcess(DWORD aProcess);
    const CQuenSID& GetOwnSid() const { return m_OwnSid; }
    const CQuenSID& GetServerSid() const { return m_ServerSid; }
    const CQuenSID& GetDefaultChannelSid() const { return m_DefaultChannelSid; }
    const CQuenSID& GetShareChannelSid() const { return m_ShareChannelSid; }
    const CQuenSID& GetPartnerSid() const { return m_PartnerSid; }
    const CQuenRosterInfo& GetOwnInfo() const { return m_OwnInfo; }
    const std::string& GetSnapshotName() const { return m_SnapshotName; }

    // A sequence number of a control or comment-right unit, from the system's generator.
    static DWORD NextSequence();

protected:
    CAsMgrBase() = default;

    int m_nWorkMode = AS_MODE_NONE;
    int m_nShareType = AS_SHARE_TYPE_DESKTOP;
    int m_nCtrlState = AS_CTRL_NONE;
    BYTE m_nQuality = 37;
    int m_nFpsIndex = 1;
    int m_bClipboardSync = 1;
    DWORD m_nClipboardLimit = 32768;
    bool m_bSharingOn = false;
    bool m_bPaused = false;
    bool m_bSuspended = false;
    bool m_bStartGuard = false;
    int m_bEnrolled = 0;
    int m_nOnlineWorkMode = 0;
    DWORD m_nMeetingType = 0;
    std::vector<DWORD> m_SharedProcesses;
    std::vector<DWORD> m_OutlinedProcesses;
    int m_nSubState = 0;
    bool m_bDeferredBrowse = false;
    DWORD m_nLastCtrlSeq = 0;
    DWORD m_nLaunchArgument = 0;
    int m_bCommentRight = 0;

    IComponentBase* m_pComponent = nullptr;
    IContainerBase* m_pContainer = nullptr;
    IContainerAS* m_pContainerAS = nullptr;
    int m_nComponentType = 0;
    ISessionClient* m_pSession = nullptr; // one reference held
    CQuenRosterInfo m_OwnInfo;
    std::string m_SnapshotName;

    CQuenSID m_OwnSid;
    CQuenSID m_ServerSid;
    CQuenSID m_DefaultChannelSid;
    CQuenChannel m_ShareChannel;
    CQuenSID m_ShareChannelSid;
    CQuenSID m_PartnerSid;
    // Who ordered the viewer open: only that participant may close it.
    CQuenSID m_SharerSid;

    CKwMutexThreadRecursive m_SendLock;
};
