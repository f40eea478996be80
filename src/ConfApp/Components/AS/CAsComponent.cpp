/*
 * Forwards component calls to one CAsMgr kept in a function static, so the component itself holds
 * only its parent window. Manager() creates that object on demand, AsManager() only looks, and
 * Release() deletes it. A forwarding call made after Release() therefore starts again with a fresh
 * manager.
 */
#include "CAsComponent.h"

#include <memory>

#include "KwLog.h"

namespace {

// Returned by reference so that callers can fill or reset the one owning pointer; it is empty
// until the first Manager() call.
std::unique_ptr<CAsMgr>& TheManager()
{
    static std::unique_ptr<CAsMgr> manager;
    return manager;
}

} // namespace

// The pointer is borrowed and dangles once Release() has run, so fetch it again rather than keep
// it.
CAsMgr* AsManager()
{
    return TheManager().get();
}

CAsComponent::CAsComponent(HWND aParent) : m_hParent(aParent) {}

CAsComponent::~CAsComponent()
{
    CAsComponent::Release();
}

CAsMgr* CAsComponent::Manager()
{
    std::unique_ptr<CAsMgr>& manager = TheManager();
    if (!manager)
        manager = std::make_unique<CAsMgr>();
    return manager.get();
}

// Returns 0 when the interface is found and 1 otherwise. The casts matter: the two bases lie at
// different addresses in the object, so the receiver must treat the pointer as exactly the
// interface it asked for.
int CAsComponent::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return 1;
    if (aId == KW_IID_COMPONENT_BASE) {
        *aOut = static_cast<IComponentBase*>(this);
        return 0;
    }
    if (aId == KW_IID_COMPONENT_AS) {
        *aOut = static_cast<IComponentAS*>(this);
        return 0;
    }
    *aOut = nullptr;
    return 1;
}

int CAsComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    return Manager()->Initialize(this, aContainer, aComponentType);
}

int CAsComponent::Release()
{
    // Deletes the manager, not this component; a second call, as from the destructor, finds the
    // pointer empty and does nothing.
    TheManager().reset();
    return 0;
}

int CAsComponent::Attach(ISessionClient* aSession)
{
    return Manager()->Attach(aSession);
}

int CAsComponent::SetSessionIndication(DWORD aFirstNode, DWORD aSecondNode)
{
    Manager()->SetSessionIndication(aFirstNode, aSecondNode);
    return 0;
}

int CAsComponent::Detach(int aReason)
{
    return Manager()->Detach(aReason);
}

int CAsComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    Manager()->SetUserInfo(aUserInfo);
    return 0;
}

int CAsComponent::SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole)
{
    return static_cast<int>(Manager()->SetUserRole(aNode, aOldRole, aNewRole));
}

int CAsComponent::SetMeetingType(DWORD aMeetingType)
{
    return static_cast<int>(Manager()->SetMeetingType(aMeetingType));
}

int CAsComponent::SetOnlineWorkMode(int aMode)
{
    return Manager()->SetOnlineWorkMode(aMode);
}

int CAsComponent::QueryState(int)
{
    return Manager()->GetWorkMode() != AS_MODE_NONE ? 1 : 0;
}

int CAsComponent::SetSubConfState(int aState)
{
    Manager()->ChangeSubState(aState);
    return 0;
}

int CAsComponent::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    return Manager()->SetUserNewName(aNode, aName);
}

int CAsComponent::LaunchAppShare(DWORD aArgument)
{
    KW_INFO_TRACE("AS.LaunchAppShare");
    Manager()->LaunchAppShare(aArgument);
    return 0;
}

int CAsComponent::StopAppShare()
{
    KW_INFO_TRACE("AS.StopAppShare");
    Manager()->StopAppShare();
    return 0;
}

int CAsComponent::UpdateShareBar()
{
    return 0;
}
