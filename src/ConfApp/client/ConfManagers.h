#pragma once
// The least forms of what the controller holds beside its windows: the attendee list model, the sub-conference
// list and record and the component managers. Each is bound to its controller and keeps only
// the state the controller reads today; the later parts fill them in place. UI thread only.
#include "BulletinMsg.h"
#include "ComponentManage.h"
#include "ConfVLManage.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSubConference.h"
#include "SessionKey.h"

class CConfManage;
class IComponentDV;

// One sub-conference with its list links.
struct KW_MEETCORE_EXPORT CSubConfInfo
{
    CQuenSubConference m_SubConf;
    CSubConfInfo* m_pNext = nullptr;
    CSubConfInfo* m_pPrev = nullptr;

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

// The voice or the video manager, by its session type.
class KW_MEETCORE_EXPORT CAVManage : public CComponentManage
{
public:
    CAVManage(CConfManage* aManage, DWORD aSessionType)
        : CComponentManage(aManage, ".\\kwav.dll"), m_dwSessionType(aSessionType)
    {}
    void SetAttached(BOOL aAttached) { m_bAttached = aAttached; }
    BOOL IsAttached() const { return m_bAttached; }
    DWORD GetSessionType() const { return m_dwSessionType; }
    // Lets the devices go for a sub-conference.
    void UnloadDevice() {}

private:
    DWORD m_dwSessionType;
    BOOL m_bAttached = FALSE;
};

// The document-sharing manager: its component, once loaded, and the key of its session.
class KW_MEETCORE_EXPORT CDVManage : public CComponentManage
{
public:
    explicit CDVManage(CConfManage* aManage) : CComponentManage(aManage, ".\\kwds.dll") {}
    BOOL HasComponent() const override { return m_pComponent != nullptr ? TRUE : FALSE; }
    IComponentDV* GetComponent() const { return m_pComponent; }
    void SetComponent(IComponentDV* aComponent) { m_pComponent = aComponent; }
    const CSessionKey& GetSessionKey() const { return m_Key; }
    void SetSessionKey(const CSessionKey& aKey) { m_Key = aKey; }

private:
    IComponentDV* m_pComponent = nullptr;
    CSessionKey m_Key;
};

#define KW_MEETCORE_MANAGER(name, file)                                          \
    class KW_MEETCORE_EXPORT name : public CComponentManage                      \
    {                                                                            \
    public:                                                                      \
        explicit name(CConfManage* aManage) : CComponentManage(aManage, file) {} \
    }

KW_MEETCORE_MANAGER(CQAManage, ".\\kwqa.dll");
KW_MEETCORE_MANAGER(CChatManage, ".\\kwchat.dll");
KW_MEETCORE_MANAGER(CPollingManage, ".\\kwpolling.dll");
KW_MEETCORE_MANAGER(CFTManage, ".\\kwft.dll");
KW_MEETCORE_MANAGER(CASManage, ".\\kwas.dll");
KW_MEETCORE_MANAGER(CRecordManage, ".\\kwrecorder.dll");
KW_MEETCORE_MANAGER(CCBManage, ".\\kwcb.dll");
KW_MEETCORE_MANAGER(CMPManage, ".\\kwmp.dll");

#undef KW_MEETCORE_MANAGER
