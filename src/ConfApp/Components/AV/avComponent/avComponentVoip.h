#pragma once
// The voice component: the voice session's component. It owns the voice channel, carries voice packets as session
// data (encrypted behind their 16-byte head when the conference asks for it), passes the microphone with unit 18,
// answers and applies voice parameters (unit 29) and shows who speaks (unit 11).
#include <memory>

#include "PresentVoip.h"
#include "QuenResource.h"
#include "SetVoipPanel.h"
#include "avChannelVoip.h"
#include "avComponentBase.h"

class CQuenAVCPduPassOrBackMicro;
class CQuenAVCPduSpeakerActiveNotify;
class CQuenAVCPduVoipParam;

// The status bits of a roster record that the voice component keeps.
constexpr DWORD KW_VOIP_STATUS_DEVICE = 0x40000000u;
constexpr DWORD KW_VOIP_STATUS_MICRO = 0x08000000u;
// Meeting type whose host program supplies the windows.
constexpr DWORD KW_MEETING_EMBEDDED = 0x2000;
// The client core's commands.
constexpr int KW_AV_CMD_DEVICE_STATUS = 6;
constexpr int KW_AV_CMD_RECORD_VOICE = 13;
constexpr int KW_AV_CMD_WIZARD_CLOSED = 9;
constexpr int KW_AV_CMD_WIZARD_OPEN = 10;
constexpr int KW_AV_CMD_VOIP_MAX = 26;
// Session resources of the voice session.
constexpr DWORD KW_VOIP_RESOURCE_MAX = 5;
constexpr DWORD KW_VOIP_RESOURCE_H323_CODEC = 27;
// The head of a voice packet that stays in clear, and the most a cipher pass takes behind it.
constexpr DWORD KW_VOIP_CLEAR_HEAD = 16;
constexpr DWORD KW_VOIP_CIPHER_MAX = 1024;
// The channel type of the voice command channel.
constexpr BYTE KW_VOIP_COMMAND_CHANNEL = 4;
// The most active speakers one notice may name.
constexpr int KW_VOIP_MAX_SPEAKERS = 6;

// The destination of every voice packet.
const CQuenSID& KwVoipDataSid();
int KwVoipHardwareAudioCodec();
int KwVoipMaxNum();

class CVoipComponent : public CAVComponentBase,
                       public IComponentAV,
                       public tagIVoipPresentWndSink,
                       public ISetVoipPanelSink
{
public:
    explicit CVoipComponent(HWND aParent);
    ~CVoipComponent() override;

    // IComponentBase
    int Initialize(IContainerBase* aContainer, int aComponentType) override;

    // ISessionClientSink
    void OnDetach(int aReason) override;
    void OnUpdateResource(WORD aCount, CUpdateResource* aResources) override;
    void OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels) override;
    void OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus) override;
    void OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag,
                       DWORD aLength, const char* aData) override;

    // Hooks of the base
    void RoleChange(DWORD aOldRole, DWORD aNewRole) override;
    void OnUserJoinSession(int aResult) override;
    int SendComponentData(const CQuenSID& aDst, const char* aData, DWORD aLength, DATA_Priority aPriority,
                          DWORD aType) override;
    int Is323Enrolled(const CSessRosterInfo& aInfo) override;

    // IComponentAV
    int GetDeviceState(DWORD aReserved, DWORD* aState) override;
    int SetVideoQuality(DWORD, DWORD) override { return 0; }
    int SetVideoWnd(HWND*, int) override { return 0; }
    int Reserved3(DWORD) override { return 0; }
    int LoadDevice() override;
    int UnloadDevice() override;
    int VolumeControl(DWORD aNode, int aReserved) override;
    int PassMicro(DWORD aNode) override;
    int PassBackMicro(DWORD aNode) override;
    int StartUserVideo(DWORD, DWORD) override { return 0; }
    int StopUserVideo(DWORD, DWORD) override { return 0; }
    int PauseVideo(DWORD, int) override { return 0; }
    int HandleAVCmd(DWORD aType, DWORD_PTR aValue) override;
    int Reserved13(DWORD, DWORD) override { return 0; }
    int PositionChanged(HWND aWindow, const RECT* aRect) override;
    int Reserved15(DWORD, DWORD) override { return 0; }

    // tagIVoipPresentWndSink
    int VoipWndCallBack(VoipWndCmd* aCmd) override;
    // ISetVoipPanelSink
    void OnSetVoipParam(int aIndex, int aValue, DWORD aUserId) override;
    void GetVoipParam(int aIndex, int* aValue, const CSessRosterInfo& aRecord);

    int CreatePresentPanel();
    int CreateChannelEngine();
    void ReportVoipStatus(const CQuenSID& aUser);
    int SendVoipNumInfo();
    int SendPassOrBackMicroPdu(const CSessRosterInfo& aRecord, int aPass);
    int HandlePassOrBackMicro(const CQuenAVCPduPassOrBackMicro* aPdu, const CQuenSID& aSource);
    int HandleAduioSpeakerNotify(const CQuenAVCPduSpeakerActiveNotify* aPdu);
    int HandleVoipParam(const CQuenAVCPduVoipParam* aPdu, const CQuenSID& aSource);
    void HandleVoipData(const CKwString& aPacket);
    void UpdateConfVoipCodec(int aCodec);
    BOOL HasMicro() const { return (m_myRosterInfo.GetStatus() & KW_VOIP_STATUS_MICRO) != 0; }

    CVoIPChannel* GetVoipChannel() const { return m_pVoipChannel.get(); }
    CPresentVoip* GetPanel() const { return m_pVoipVolumeCtrlPanel.get(); }
    const CQuenChannel& GetVoipCmdChannel() const { return m_voipCmdChannel; }
    const CQuenResource* GetCodecResource() const { return m_pResForSendTo323.get(); }
    CSetVoipPanel& GetSetVoipPanel() { return m_setVoipPanel; }

private:
    int AddResource(const CQuenResource& aResource);
    int ModifyResource(const CQuenResource& aResource);
    void SyncVoipCodec(int aCodec);
    void PrapareWizardOpen();
    void AfterWizardClose();
    void SendToRecord(const char* aData);
    int SendVoipParamPdu(const CQuenAVCPduVoipParam& aPdu, const CQuenSID& aDst);
    bool IsLocalNode(DWORD aId) const;
    bool MayCommand(const CQuenSID& aSource) const;

    std::unique_ptr<CPresentVoip> m_pVoipVolumeCtrlPanel;
    std::unique_ptr<CVoIPChannel> m_pVoipChannel;
    CQuenChannel m_voipCmdChannel;
    std::unique_ptr<CQuenResource> m_pResForSendTo323;
    CKwMutexThread m_voipLock;
    CSetVoipPanel m_setVoipPanel;
};
