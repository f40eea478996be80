#pragma once
// The feature interfaces of the contract with the component libraries: what a component of each kind offers the
// host beside IComponentBase (asked for with the kind's interface id), what the host's managers offer a component
// (asked of the container with ids 1 to 8), and the markers that have no operations. Slot order is the contract:
// a library compiled against this header calls and implements the slots in this order, so nothing is inserted.
#include "ComponentContract.h"
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

// Ids asked of the container for the managers' feature interfaces.
constexpr int KW_IID_CONTAINER_DV = 1;
constexpr int KW_IID_CONTAINER_FT = 2;
constexpr int KW_IID_CONTAINER_AV = 3;
constexpr int KW_IID_CONTAINER_CHAT = 4;
constexpr int KW_IID_CONTAINER_QA = 5;
constexpr int KW_IID_CONTAINER_POLLING = 6;
constexpr int KW_IID_CONTAINER_AS = 7;
constexpr int KW_IID_CONTAINER_MEDIA = 8;

// The component types the host gives VTNewInstance and Initialize.
constexpr int KW_COMPONENT_TYPE_RECORDER = 0;
constexpr int KW_COMPONENT_TYPE_DV = 1;
constexpr int KW_COMPONENT_TYPE_FT = 2;
constexpr int KW_COMPONENT_TYPE_VOICE = 4;
constexpr int KW_COMPONENT_TYPE_VIDEO = 5;
constexpr int KW_COMPONENT_TYPE_CHAT = 6;
constexpr int KW_COMPONENT_TYPE_QA = 7;
constexpr int KW_COMPONENT_TYPE_POLLING = 8;
constexpr int KW_COMPONENT_TYPE_AS = 9;
constexpr int KW_COMPONENT_TYPE_PLAYER = 10;
constexpr int KW_COMPONENT_TYPE_CB = 11;

// The voice and the video component.
class IComponentAV
{
public:
    virtual int GetDeviceState(DWORD aReserved, DWORD* aState) = 0;
    virtual int SetVideoQuality(DWORD aQuality, DWORD aReserved) = 0;
    // The windows offered for remote video, at most 16.
    virtual int SetVideoWnd(HWND* aWindows, int aCount) = 0;
    virtual int Reserved3(DWORD aWord) = 0;
    virtual int LoadDevice() = 0;
    virtual int UnloadDevice() = 0;
    virtual int VolumeControl(DWORD aNode, int aFlag) = 0;
    virtual int PassMicro(DWORD aNode) = 0;
    virtual int PassBackMicro(DWORD aNode) = 0;
    virtual int StartUserVideo(DWORD aNode, DWORD aDisplayedUserId) = 0;
    virtual int StopUserVideo(DWORD aNode, DWORD aDisplayedUserId) = 0;
    virtual int PauseVideo(DWORD aChannel, int aPause) = 0;
    // Settings and commands by type; the types and their values are the component's.
    virtual int HandleAVCmd(DWORD aType, DWORD_PTR aValue) = 0;
    virtual int Reserved13(DWORD aFirst, DWORD aSecond) = 0;
    virtual int PositionChanged(HWND aWindow, const RECT* aRect) = 0;
    virtual int Reserved15(DWORD aFirst, DWORD aSecond) = 0;
    virtual ~IComponentAV() = default;
};

// The file transfer component.
class IComponentFT
{
public:
    virtual int Reserved0(DWORD aFirst, DWORD aSecond) = 0;
    virtual int Reserved1(DWORD aFirst, DWORD aSecond, DWORD aThird, DWORD aFourth, DWORD aFifth) = 0;
    virtual int CancelFile(DWORD aFile) = 0;
    virtual int Reserved3(DWORD aWord) = 0;
    virtual int SetMaxUploadSize(DWORD aSize, DWORD aReserved) = 0;

protected:
    ~IComponentFT() = default;
};

// The chat component.
class IComponentChat
{
public:
    virtual int Reserved0() = 0;
    virtual int Reserved1() = 0;
    virtual int Reserved2() = 0;
    virtual int Reserved3() = 0;
    virtual int Reserved4() = 0;
    virtual int StartPrivateChat(DWORD aNode, const CKwString& aName) = 0;
    // What the Q&A component's GetQAWindow gave.
    virtual int SetQAWindow(DWORD_PTR aWindow) = 0;
    virtual int NotifyQANews() = 0;

protected:
    ~IComponentChat() = default;
};

// The Q&A component.
class IComponentQA
{
public:
    virtual int SaveAsText() = 0;
    // 0 while the component has no window yet.
    virtual DWORD_PTR GetQAWindow() = 0;

protected:
    ~IComponentQA() = default;
};

// The polling component: nothing the host calls.
class IComponentPolling
{
public:
    virtual int Reserved0(DWORD aWord) = 0;
    virtual int Reserved1(DWORD aWord) = 0;

protected:
    ~IComponentPolling() = default;
};

// The application sharing component.
class IComponentAS
{
public:
    virtual int LaunchAppShare(DWORD aMirrorDriver) = 0;
    virtual int Reserved1() = 0;
    virtual int StopAppShare() = 0;
    virtual int UpdateShareBar() = 0;

protected:
    ~IComponentAS() = default;
};

// The co-browsing component: sees the main window's messages first.
class IComponentCB
{
public:
    virtual int PreTranslateMessage(MSG* aMessage) = 0;

protected:
    ~IComponentCB() = default;
};

// The media player component.
class IComponentPlayer
{
public:
    virtual int SetMaxVideoFileSize(DWORD aSize, DWORD aReserved) = 0;

protected:
    ~IComponentPlayer() = default;
};

// What VTPutConfInfo is given; the recorder copies what it needs.
struct KW_MEETCORE_EXPORT CRecorderConfInfo
{
    std::string confID;
    std::string confName;
    WORD nodeID = 0;
    std::string userName;
    WORD userID = 0;
    WORD nodeID2 = 0;
    std::string userName2;
};

// The meeting recorder: the handle its library's VTNewInstance gives is this pointer.
class IComponentRecorder
{
public:
    virtual int IsRunning() = 0;
    // One frame of 320 bytes of the voice component's audio.
    virtual int PutAudioData(const BYTE* aFrame) = 0;
    // 1 when the voice component was created, 0 when the voice session closed.
    virtual int SetVoiceSession(int aOn) = 0;

protected:
    ~IComponentRecorder() = default;
};

// Markers: a component only tests the container's answer for null.
class IComponentMedia
{
protected:
    ~IComponentMedia() = default;
};
class IContainerFT
{
protected:
    ~IContainerFT() = default;
};
class IContainerQA
{
protected:
    ~IContainerQA() = default;
};
class IContainerPolling
{
protected:
    ~IContainerPolling() = default;
};
class IContainerCB
{
protected:
    ~IContainerCB() = default;
};

// The document sharing manager.
class IContainerDV
{
public:
    virtual int ToggleFullScreen() = 0;
    virtual int OnDVCommand(int aType, void* aData) = 0;
    virtual int ShowStatusTip(const CKwString* aText) = 0;

protected:
    ~IContainerDV() = default;
};

// The audio/video managers.
class IContainerAV
{
public:
    virtual int SetSpeakerState(DWORD aNode, DWORD aReserved, int aSpeaking) = 0;
    virtual int OnAVComponentReady(DWORD aFirst, DWORD aSecond, DWORD aThird) = 0;
    virtual int OnAVCommand(int aType, void* aData) = 0;
    virtual int OnCameraInfoUpdate(int aKind, DWORD aNode, void* aCamera) = 0;

protected:
    ~IContainerAV() = default;
};

// The chat manager.
class IContainerChat
{
public:
    // 24 shows the chat window, 25 the Q&A window.
    virtual int ShowModule(int aInterfaceId) = 0;
    virtual int GetConferenceName(CKwString& aName) = 0;

protected:
    ~IContainerChat() = default;
};

// The application sharing manager.
class IContainerAS
{
public:
    virtual int ResumeVideo() = 0;
    virtual int ShowConference(int aShow) = 0;
    virtual DWORD GetPlayerState() = 0;
    virtual int ToggleLocalAudio(DWORD aWord) = 0;
    virtual DWORD IsLocalAudioOn() = 0;
    virtual int CanSpeak() = 0;
    virtual HWND GetMainWindow() = 0;
    virtual int GetConferenceName(CKwString& aName) = 0;

protected:
    ~IContainerAS() = default;
};

// The media player manager.
class IContainerMedia
{
public:
    virtual int ActivatePlayer(DWORD aFirst, DWORD aSecond) = 0;
    virtual DWORD GetShareState() = 0;

protected:
    ~IContainerMedia() = default;
};
