/*
 * Turns the host's calls into updates of two shared objects: the session, which holds the local
 * user's roster entry and chat rights, and the dialog, which shows them. Initialize supplies the
 * containers that later calls rely on. Role and privilege changes go into the session first, and
 * then the dialog recomputes its input state from it.
 */
#include "CChatComponent.h"

#include <cstring>

#include "CChatDlg.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"

namespace {

std::u16string WideOf(const CKwString& aBytes)
{
    // The bytes hold UTF-16 units, so 6 bytes give 3 units; an odd last byte is dropped.
    std::u16string text(aBytes.size() / 2, u'\0');
    std::memcpy(text.data(), aBytes.data(), text.size() * 2);
    return text;
}

} // namespace

int CChatComponent::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return 1;
    // Each interface is a separate base subobject with its own address, so the cast must name the
    // interface asked for. An unknown id leaves *aOut untouched.
    if (aId == KW_IID_COMPONENT_BASE) {
        *aOut = static_cast<IComponentBase*>(this);
        return 0;
    }
    if (aId == KW_IID_COMPONENT_CHAT) {
        *aOut = static_cast<IComponentChat*>(this);
        return 0;
    }
    return 1;
}

int CChatComponent::Initialize(IContainerBase* aContainer, int aComponentType)
{
    if (aContainer == nullptr)
        return 1;
    m_pContainer = aContainer;
    m_session.SetContainer(aContainer);
    if (aComponentType == KW_COMPONENT_TYPE_CHAT) {
        // Stays null if the container writes nothing, and callers of ChatContainer() test for
        // that.
        void* chat = nullptr;
        aContainer->QueryInterface(KW_IID_CONTAINER_CHAT, &chat);
        m_pChatContainer = static_cast<IContainerChat*>(chat);
    }
    return 0;
}

int CChatComponent::Show(int aShow)
{
    m_dialog.ShowPanel(aShow != 0);
    return 0;
}

int CChatComponent::Move(const RECT*)
{
    m_dialog.FitToParent();
    return 0;
}

bool CChatComponent::IsOwnNode(DWORD aNode) const
{
    // Node 0 also stands for the local user.
    return aNode == 0 || aNode == m_session.Own().GetUserId().GetNodeId().GetBuffer();
}

int CChatComponent::SetUserInfo(const CQuenRosterInfo* aUserInfo)
{
    if (aUserInfo == nullptr)
        return 1;
    m_session.Own() = *aUserInfo;
    m_dialog.SetLocalName(WideOf(aUserInfo->GetImUserName()));
    KW_INFO_TRACE("SetUserInfo, public chat: " << m_session.HasChatRight(true)
                                               << ", private chat: " << m_session.HasChatRight(false));
    return 0;
}

int CChatComponent::SetUserRole(DWORD aNode, DWORD, DWORD aNewRole)
{
    if (IsOwnNode(aNode) && aNewRole != m_session.Own().GetRole())
        m_session.Own().SetRole(aNewRole);
    m_dialog.UpdateInputState();
    // The result is the public chat right, 1 or 0, not a status as in SetUserPrivilege.
    return m_session.HasChatRight(true) ? 1 : 0;
}

int CChatComponent::SetUserPrivilege(DWORD aNode, DWORD, DWORD aNewPrivilege)
{
    if (IsOwnNode(aNode) && aNewPrivilege != m_session.Own().GetPri())
        m_session.Own().SetPriviledge(aNewPrivilege);
    m_dialog.UpdateInputState();
    KW_INFO_TRACE("SetUserPrivilege, Privilege: " << aNewPrivilege << ", public chat: " << m_session.HasChatRight(true)
                                                  << ", private chat: " << m_session.HasChatRight(false));
    return 0;
}

int CChatComponent::SetHostId(DWORD aNode)
{
    m_dialog.SetHostId(aNode);
    return 0;
}

int CChatComponent::UpdateUserName(DWORD aNode, const CKwString& aName)
{
    // Unlike IsOwnNode, node 0 does not count as the local user here.
    if (aNode == m_session.Own().GetUserId().GetNodeId().GetBuffer()) {
        m_session.Own().SetImUserName(aName);
        m_dialog.SetLocalName(WideOf(aName));
    } else {
        m_dialog.RenameMember(aNode, WideOf(aName));
    }
    return 0;
}

int CChatComponent::StartPrivateChat(DWORD aNode, const CKwString&)
{
    m_dialog.SelectPrivateTarget(aNode);
    return 0;
}

int CChatComponent::SetQAWindow(DWORD_PTR aWindow)
{
    m_dialog.AttachTabBar(reinterpret_cast<HWND>(aWindow));
    return 0;
}

int CChatComponent::NotifyQANews()
{
    m_dialog.MarkHostTabUnread();
    return 0;
}
