/*
 * Takes a component from loading to teardown and stands between it and the controller.
 * CreateComponent loads the library, asks for the feature interface and then sets the component up
 * in a fixed order; RemoveComponentBase undoes this and also serves the destructor and the failed
 * creations. The controller's user and role changes go down to the component, while the
 * component's questions about participants are answered from the controller's attendee list. The
 * component pointer decides whether calls are forwarded, and the removed flag keeps teardown from
 * running twice.
 */
#include "ComponentManage.h"

#include "ConfManage.h"
#include "KwLog.h"

CComponentManage::CComponentManage(CConfManage* aManage, const char* aFileName)
    : m_pManage(aManage), m_strFileName(aFileName ? aFileName : "")
{}

// Every manager lets its component go through Detach and Release before the library is freed.
CComponentManage::~CComponentManage()
{
    RemoveComponentBase(0);
}

DWORD_PTR CComponentManage::CreateComponent(int aInterfaceId, int aComponentType, HWND aParent, const CSessionKey* aKey,
                                            ISessionClient* aSession, const CQuenRosterInfo* aUserInfo,
                                            DWORD aMeetingType, const CQuenSID* aFirst, const CQuenSID* aSecond)
{
    // An instance still held would leak, attached to its old session.
    if (m_pComponentBase || m_hModule) {
        // The flag can still be 1 from an earlier removal, and RemoveComponentBase would then
        // return at once and leave the library loaded. Each early exit before the flag is cleared
        // for good therefore clears it first.
        m_bRemoved = 0;
        RemoveComponentBase(0);
    }
    if (!Create(aParent, m_strFileName, aComponentType)) {
        m_bRemoved = 0;
        RemoveComponentBase(0);
        return 0;
    }
    m_pComponentBase = GetComponentBase();
    // Create also succeeds when the library gave no instance, so a loaded library does not prove
    // there is a component.
    if (!m_pComponentBase) {
        m_bRemoved = 0;
        RemoveComponentBase(0);
        return 0;
    }
    m_bRemoved = 0;
    void* feature = nullptr;
    // Asked before Initialize: a component that lacks the feature gets Detach and Release without
    // ever having been initialized or attached, and must bear that.
    if (m_pComponentBase->QueryInterface(aInterfaceId, &feature) != 0 || !feature) {
        RemoveComponentBase(0);
        return 0;
    }
    m_pFeature = feature;
    m_dwLastRole = 0;
    m_dwLastPrivilege = 0;
    m_nInterfaceId = aInterfaceId;
    m_nComponentType = aComponentType;
    // Without a user record the manager keeps its previous copy, while the component is handed the
    // null pointer itself.
    if (aUserInfo) {
        m_UserInfo = *aUserInfo;
    }
    m_pComponentBase->SetUserInfo(aUserInfo);
    m_pComponentBase->Initialize(this, aComponentType);
    m_pComponentBase->Attach(aSession);
    m_pComponentBase->SetMeetingType(aMeetingType);
    m_pComponentBase->SetOnlineWorkMode(1);
    m_pComponentBase->SetSessionIndication(aFirst ? aFirst->GetBuffer() : 0, aSecond ? aSecond->GetBuffer() : 0);
    if (m_pManage && m_pManage->IsSubConf()) {
        m_pComponentBase->SetSubConference();
    }
    if (aKey) {
        m_SessionKey = *aKey;
    }
    m_SessResource.clear();
    // Runs last, so an override finds the component attached and the fields set.
    OnComponentCreated();
    return reinterpret_cast<DWORD_PTR>(feature);
}

void CComponentManage::RemoveComponentBase(int aReason)
{
    if (m_bRemoved) {
        return;
    }
    KW_INFO_TRACE("RemoveComponentBase, component type: " << m_nInterfaceId << ", sess type: " << m_nComponentType);
    // The component's code lives in the library, so Detach and Release must come before
    // RemoveObject unloads it; the pointers are cleared so that nothing calls into it later.
    if (m_pComponentBase) {
        m_pComponentBase->Detach(aReason);
        KW_INFO_TRACE("RemoveComponentBase, m_pComponentBase->Release");
        m_pComponentBase->Release();
    }
    KW_INFO_TRACE("RemoveComponentBase, m_SessResource.RemoveAll");
    m_SessResource.clear();
    KW_INFO_TRACE("RemoveComponentBase, RemoveObject");
    RemoveObject();
    m_pComponentBase = nullptr;
    m_pFeature = nullptr;
    m_bRemoved = 1;
    KW_INFO_TRACE("RemoveComponentBase, end");
}

int CComponentManage::ReattachComponent(ISessionClient* aSession, const CQuenRosterInfo* aUserInfo)
{
    if (!m_pComponentBase) {
        return 1;
    }
    // The instance and its library stay; only the user record and the session are new. Forgetting
    // the last role and privilege lets an unchanged value through again: role 2 before and after
    // the re-attach is compared with 0 and forwarded.
    m_dwLastRole = 0;
    m_dwLastPrivilege = 0;
    m_pComponentBase->SetUserInfo(aUserInfo);
    return m_pComponentBase->Attach(aSession);
}

int CComponentManage::Show(int aShow)
{
    return m_pComponentBase != nullptr ? m_pComponentBase->Show(aShow) : 0;
}

int CComponentManage::SetSubConfState(int aState)
{
    return m_pComponentBase != nullptr ? m_pComponentBase->SetSubConfState(aState) : 0;
}

int CComponentManage::Move(const RECT* aRect)
{
    return m_pComponentBase != nullptr ? m_pComponentBase->Move(aRect) : 0;
}

int CComponentManage::QueryState(int aWhat)
{
    return m_pComponentBase != nullptr ? m_pComponentBase->QueryState(aWhat) : 0;
}

int CComponentManage::CheckFailure(CKwString& aTitle, CKwString& aText)
{
    return m_pComponentBase != nullptr ? m_pComponentBase->CheckFailure(aTitle, aText) : 0;
}

BOOL CComponentManage::IsComponentReady() const
{
    if (!m_pComponentBase) {
        return FALSE;
    }
    // Type 6, chat, is ready once loaded. The others wait until the host has been seen or the
    // meeting type has bit 0x400, as 0x401 does.
    return m_nComponentType == 6 || (m_pManage && (m_pManage->m_bHostSeen != 0 ||
                                                   (m_pManage->m_ConfCreateInfo.m_dwMeetingType & 0x400) != 0))
               ? TRUE
               : FALSE;
}

void CComponentManage::SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole)
{
    // One role is remembered for the manager, not one for each node: two calls in a row with the
    // same new role reach other components once, whichever nodes they name, but the AV interface
    // gets both.
    if (m_pComponentBase && (m_nInterfaceId == KW_IID_COMPONENT_AV || aNewRole != m_dwLastRole)) {
        m_pComponentBase->SetUserRole(aNode, aOldRole, aNewRole);
    }
    m_dwLastRole = aNewRole;
}

void CComponentManage::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    if (m_pComponentBase) {
        m_pComponentBase->UpdateUserName(aNode, aName);
    }
}

void CComponentManage::SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege)
{
    if (m_pComponentBase && aNewPrivilege != m_dwLastPrivilege) {
        m_pComponentBase->SetUserPrivilege(aNode, aOldPrivilege, aNewPrivilege);
    }
    m_dwLastPrivilege = aNewPrivilege;
}

int CComponentManage::QueryInterface(int aId, void** aOut)
{
    // The object has two base classes, so the cast matters: the untyped pointer must hold the
    // address of the IContainerBase part, which is what the component will take it for.
    if (aOut) {
        *aOut = aId == KW_IID_CONTAINER_BASE ? static_cast<IContainerBase*>(this) : nullptr;
    }
    return 0;
}

int CComponentManage::GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo)
{
    const VistorList* node = m_pManage ? m_pManage->m_ConfVLManage.FindVisitorList(CQuenSID(aNode)) : nullptr;
    // The caller's record stays untouched on failure. GetUserName reports the same case with 1
    // instead of -1, so test both against 0.
    if (!node) {
        return -1;
    }
    aInfo = node->userInfo;
    return 0;
}

int CComponentManage::GetUserName(DWORD aNode, CKwString& aName)
{
    const VistorList* node = m_pManage ? m_pManage->m_ConfVLManage.FindVisitorList(CQuenSID(aNode)) : nullptr;
    if (!node) {
        return 1;
    }
    aName = node->userInfo.GetImUserName();
    return 0;
}

int CComponentManage::GetUserCount(int& aCount, DWORD)
{
    aCount = m_pManage ? m_pManage->m_ConfVLManage.GetCount() : 0;
    return 0;
}
