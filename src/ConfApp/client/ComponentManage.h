#pragma once
// What every component manager is: it loads its feature's library, creates, attaches, re-attaches and removes the
// component, answers the component as its container and forwards the controller's user and role changes. Bound to
// its controller; UI thread only.
#include <vector>

#include "ComponentContainer.h"
#include "ComponentContract.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenResource.h"
#include "QuenRosterInfo.h"
#include "SessionKey.h"

class CConfManage;

class KW_MEETCORE_EXPORT CComponentManage : public IContainerBase, public CComponentContainer
{
public:
    CComponentManage(CConfManage* aManage, const char* aFileName);
    ~CComponentManage() override;

    // Whether the manager's component is loaded.
    virtual BOOL HasComponent() const { return m_pComponentBase != nullptr; }
    IComponentBase* GetComponent() const { return m_pComponentBase; }
    // The feature interface the component was created for, null without a component.
    template <class T>
    T* GetFeature() const
    {
        return m_pComponentBase != nullptr ? static_cast<T*>(m_pFeature) : nullptr;
    }
    const CKwString& GetFileName() const { return m_strFileName; }

    // The component's feature interface as a word, 0 on failure. A component still held is removed first.
    DWORD_PTR CreateComponent(int aInterfaceId, int aComponentType, HWND aParent, const CSessionKey* aKey,
                              ISessionClient* aSession, const CQuenRosterInfo* aUserInfo, DWORD aMeetingType,
                              const CQuenSID* aFirst, const CQuenSID* aSecond);
    // Detach, release, delete the instance, free the library; a second removal does nothing.
    void RemoveComponentBase(int aReason);
    // 1 without a component; else what the component's Attach gave.
    int ReattachComponent(ISessionClient* aSession, const CQuenRosterInfo* aUserInfo);
    BOOL IsComponentReady() const;
    // Forwarders to the component; without one they do nothing and give 0.
    int Show(int aShow);
    int SetSubConfState(int aState);
    int Move(const RECT* aRect);
    int QueryState(int aWhat);
    int CheckFailure(CKwString& aTitle, CKwString& aText);
    const CSessionKey* GetSessionKey() const { return &m_SessionKey; }
    void SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole);
    void SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege);
    // A participant's rename on to the component, when there is one.
    void UpdateUserName(DWORD aNode, const CKwString& aName);

    int QueryInterface(int aId, void** aOut) override;
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override;
    int GetUserName(DWORD aNode, CKwString& aName) override;
    int GetUserCount(int& aCount, DWORD aReserved) override;
    int OnComponentNotify(int, void*) override { return 0; }

protected:
    // After a creation that gave the feature interface.
    virtual void OnComponentCreated() {}

    CConfManage* m_pManage;
    int m_nInterfaceId = KW_IID_COMPONENT_BASE;
    int m_nComponentType = 0;
    CQuenRosterInfo m_UserInfo;
    DWORD m_bRemoved = 0;
    std::vector<CQuenResource> m_SessResource;
    IComponentBase* m_pComponentBase = nullptr;
    void* m_pFeature = nullptr;
    CSessionKey m_SessionKey;
    CKwString m_strFileName;
    DWORD m_dwLastRole = 0;
    DWORD m_dwLastPrivilege = 0;
};
