#pragma once
// The least forms of what the controller holds beside its windows: the attendee list model, the sub-conference
// list and record and the component managers. Each is bound to its controller and keeps only
// the state the controller reads today; the later parts fill them in place. UI thread only.
#include "AVManage.h"
#include "BulletinMsg.h"
#include "ComponentManage.h"
#include "ConfVLManage.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSubConference.h"
#include "RecordManage.h"
#include "SessionKey.h"

class CConfManage;
class IComponentDV;

// One sub-conference with its list links.
struct KW_MEETCORE_EXPORT CSubConfInfo
{
    CQuenSubConference m_SubConf;
    CSubConfInfo* m_pNext = nullptr;
    CSubConfInfo* m_pPrev = nullptr;
    DWORD m_bEntered = 0; // set when the user accepted an invitation to it

    // The node that owns the sub-conference.
    DWORD GetOwnerNodeId() const { return m_SubConf.m_dwWord1; }
};

// The sub-conferences of a conference.
class KW_MEETCORE_EXPORT CSubConfList
{
public:
    CSubConfList() = default;
    CSubConfList(const CSubConfList&) = delete;
    CSubConfList& operator=(const CSubConfList&) = delete;
    ~CSubConfList() { RemoveAll(); }

    // Appends a node holding a copy of aRecord.
    void Add(const CQuenSubConference& aRecord);
    // The node of the same sub-conference (the same conference id), or null.
    CSubConfInfo* Find(const CQuenSubConference& aRecord) const;
    CSubConfInfo* FindById(const CKwString& aConfId) const;
    // The node whose sub-conference has the name aName (UTF-16LE bytes), or null.
    CSubConfInfo* FindByName(const CKwString& aName) const;
    // aRecord copied into the node of the same sub-conference: 1, or 0 when there is none.
    int Update(const CQuenSubConference& aRecord);
    // The node of the same sub-conference unlinked and freed: 1, or 0 when there is none.
    int Remove(const CQuenSubConference& aRecord);
    CSubConfInfo* GetHead() const { return m_pHead; }
    int GetCount() const;
    void RemoveAll();

private:
    CSubConfInfo* m_pHead = nullptr;
};

// The document-sharing manager: its component, once loaded, and the key of its session.
class KW_MEETCORE_EXPORT CDVManage : public CComponentManage, public IContainerDV
{
public:
    explicit CDVManage(CConfManage* aManage) : CComponentManage(aManage, ".\\kwds.dll") {}
    BOOL HasComponent() const override { return GetComponent() != nullptr ? TRUE : FALSE; }
    IComponentDV* GetComponent() const { return m_pComponent ? m_pComponent : GetFeature<IComponentDV>(); }
    void SetComponent(IComponentDV* aComponent) { m_pComponent = aComponent; }
    const CSessionKey& GetSessionKey() const { return m_Key; }
    void SetSessionKey(const CSessionKey& aKey) { m_Key = aKey; }
    // The main menu's document commands 40002, 40003, 40004 and 40014; nothing without a component.
    void OnCommand(UINT aCommand, HMENU aMenu);

    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;
    int ToggleFullScreen() override;
    int OnDVCommand(int aType, void* aData) override;
    int ShowStatusTip(const CKwString* aText) override;

protected:
    void OnComponentCreated() override;

private:
    IComponentDV* m_pComponent = nullptr;
    CSessionKey m_Key;
};

// The chat manager: news in the bottom window, and the component's requests for the bottom windows.
class KW_MEETCORE_EXPORT CChatManage : public CComponentManage, public IContainerChat
{
public:
    explicit CChatManage(CConfManage* aManage) : CComponentManage(aManage, ".\\kwchat.dll") {}
    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;
    int ShowModule(int aInterfaceId) override;
    int GetConferenceName(CKwString& aName) override;
};

// The application sharing manager: the component hides and shows the meeting while it shares.
class KW_MEETCORE_EXPORT CASManage : public CComponentManage, public IContainerAS
{
public:
    explicit CASManage(CConfManage* aManage) : CComponentManage(aManage, ".\\kwas.dll") {}
    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;
    int ResumeVideo() override;
    int ShowConference(int aShow) override;
    DWORD GetPlayerState() override;
    int ToggleLocalAudio(DWORD aWord) override;
    DWORD IsLocalAudioOn() override;
    int CanSpeak() override;
    HWND GetMainWindow() override;
    int GetConferenceName(CKwString& aName) override;
};

// The media player manager.
class KW_MEETCORE_EXPORT CMPManage : public CComponentManage, public IContainerMedia
{
public:
    explicit CMPManage(CConfManage* aManage) : CComponentManage(aManage, ".\\kwmp.dll") {}
    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;
    int ActivatePlayer(DWORD aFirst, DWORD aSecond) override;
    DWORD GetShareState() override;
};

// The managers whose container interface is a marker: aAlert is the pane command that gets the toolbar's
// attention on news (0: none), aMarkerId the id the marker answers (0: none).
class KW_MEETCORE_EXPORT CMarkerManage : public CComponentManage
{
public:
    CMarkerManage(CConfManage* aManage, const char* aFileName, int aMarkerId, UINT aAlert)
        : CComponentManage(aManage, aFileName), m_nMarkerId(aMarkerId), m_nAlert(aAlert)
    {}
    int QueryInterface(int aId, void** aOut) override;
    int OnComponentNotify(int aKind, void* aData) override;

private:
    struct CMarker : IContainerFT, IContainerQA, IContainerPolling, IContainerCB
    {};
    CMarker m_Marker;
    int m_nMarkerId;
    UINT m_nAlert;
};

class KW_MEETCORE_EXPORT CFTManage : public CMarkerManage
{
public:
    explicit CFTManage(CConfManage* aManage);
};

class KW_MEETCORE_EXPORT CQAManage : public CMarkerManage
{
public:
    explicit CQAManage(CConfManage* aManage);
    int OnComponentNotify(int aKind, void* aData) override;
};

class KW_MEETCORE_EXPORT CPollingManage : public CMarkerManage
{
public:
    explicit CPollingManage(CConfManage* aManage);
};

class KW_MEETCORE_EXPORT CCBManage : public CMarkerManage
{
public:
    explicit CCBManage(CConfManage* aManage);
};
