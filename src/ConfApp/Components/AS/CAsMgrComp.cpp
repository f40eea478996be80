#include "CAsMgrComp.h"

#include <cstring>
#include <vector>

#include "KwLog.h"
#include "KwPlatformCodePages.h"

namespace {

constexpr size_t kSnapshotNameBytes = 259;

// The conference's text in the system's code page, without the characters a file name cannot hold.
std::string SnapshotName(const CKwString& aUtf16)
{
    std::vector<WCHAR> wide(aUtf16.size() / 2 + 1, 0);
    std::memcpy(wide.data(), aUtf16.data(), (aUtf16.size() / 2) * 2);
    char ansi[kSnapshotNameBytes] = {};
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(aUtf16.size() / 2), ansi, sizeof(ansi) - 1, nullptr,
                        nullptr);
    std::string name;
    for (const char* c = ansi; *c != '\0'; ++c)
        if (std::strchr("/\\:*?\"<>|", *c) == nullptr)
            name.push_back(*c);
    return name;
}

} // namespace

int CAsMgrComp::Initialize(IComponentBase* aComponent, IContainerBase* aContainer, int aType)
{
    KW_INFO_TRACE("AS.CAsMgrComp::Initialize");
    if (aContainer == nullptr)
        return AS_ERROR_NULL_POINTER;
    m_pComponent = aComponent;
    m_pContainer = aContainer;
    m_nComponentType = aType;
    void* as = nullptr;
    m_pContainerAS =
        aContainer->QueryInterface(KW_IID_CONTAINER_AS, &as) == 0 ? static_cast<IContainerAS*>(as) : nullptr;
    CKwString text("test");
    if (m_pContainerAS != nullptr && m_pContainerAS->GetConferenceName(text) == 0)
        m_SnapshotName = SnapshotName(text);
    else
        m_SnapshotName = text;
    return 0;
}

int CAsMgrComp::Attach(ISessionClient* aSession)
{
    KW_INFO_TRACE("AS.CAsMgrComp::Attach");
    SetEnrolled(0);
    SetSession(aSession);
    if (aSession == nullptr)
        return AS_ERROR_NULL_POINTER;
    (void)aSession->OpenWith(this);
    CSessRosterInfo me(m_OwnInfo.GetUserId(), 0, CKwString());
    aSession->Enroll(0, nullptr, me, 0);
    return 0;
}

int CAsMgrComp::Detach(int aReason)
{
    KW_INFO_TRACE("AS.CAsMgrComp::Detach");
    SetEnrolled(0);
    if (m_pSession != nullptr) {
        m_pSession->Detach(aReason);
        (void)m_pSession->OpenWith(nullptr);
        SetSession(nullptr);
    }
    return 0;
}

void CAsMgrComp::SetUserInfo(const CQuenRosterInfo* aInfo)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetUserInfo");
    if (aInfo == nullptr)
        return;
    m_OwnInfo = *aInfo;
    m_OwnSid = aInfo->GetUserId();
}

int CAsMgrComp::SetUserNewName(DWORD aNode, const CKwString& aName)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetUserNewName");
    const DWORD node = m_OwnSid.GetNodeId().GetBuffer();
    if (aNode != node)
        return static_cast<int>(node);
    m_OwnInfo.SetImUserName(aName);
    return 0;
}

DWORD CAsMgrComp::SetUserRole(DWORD, DWORD, DWORD aRole)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetUserRole");
    m_OwnInfo.SetRole(aRole);
    return aRole;
}

int CAsMgrComp::SetOnlineWorkMode(int aMode)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetOnlineWorkMode");
    m_nOnlineWorkMode = aMode;
    return aMode;
}

DWORD CAsMgrComp::SetMeetingType(DWORD aType)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetMeetingType");
    m_nMeetingType = aType;
    return aType;
}

void CAsMgrComp::SetSessionIndication(DWORD, DWORD)
{
    KW_INFO_TRACE("AS.CAsMgrComp::SetSessionIndication");
}
