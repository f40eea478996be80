// A session component for the host's tests. Every call is appended, in order, as "<name> <call>" to the file that
// env KW_FAKE_COMPONENT_LOG names; new and deleted instances are lines of their own, so a test counts what lives.
// Variants by definition: FAKE_NO_BASE (no VTGetComponentBase), FAKE_NULL_INSTANCE (VTNewInstance gives 0),
// FAKE_REFUSE (QueryInterface refuses every id).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ComponentContract.h"

namespace {

void Note(const std::string& aCall)
{
    const char* path = getenv("KW_FAKE_COMPONENT_LOG");
    if (!path) {
        return;
    }
    if (FILE* file = fopen(path, "a")) {
        fprintf(file, "%s %s\n", FAKE_NAME, aCall.c_str());
        fclose(file);
    }
}

class CFakeComponent : public IComponentBase
{
public:
    int QueryInterface(int aId, void** aOut) override
    {
        Note("QueryInterface " + std::to_string(aId));
#ifdef FAKE_REFUSE
        *aOut = nullptr;
        return 10004;
#else
        *aOut = this;
        return 0;
#endif
    }
    int Initialize(IContainerBase* aContainer, int aType) override
    {
        Note("Initialize " + std::to_string(aType));
        if (!aContainer) {
            return 10008;
        }
        m_pContainer = aContainer;
        void* base = nullptr;
        aContainer->QueryInterface(0, &base);
        int count = -1;
        aContainer->GetUserCount(count, 0);
        Note(std::string("container ") + (base == aContainer ? "self" : "other") + " users " + std::to_string(count));
        return 0;
    }
    int Release() override
    {
        Note("Release");
        m_pContainer = nullptr;
        return 0;
    }
    int Attach(ISessionClient* aSession) override
    {
        Note(aSession ? "Attach session" : "Attach null");
        return aSession ? 0 : 10008;
    }
    int SetSessionIndication(DWORD aFirst, DWORD aSecond) override
    {
        Note("SetSessionIndication " + std::to_string(aFirst) + " " + std::to_string(aSecond));
        return 0;
    }
    int Detach(int aReason) override
    {
        Note("Detach " + std::to_string(aReason));
        return 0;
    }
    int Show(int aShow) override
    {
        return Call("Show", aShow);
    }
    int EnableObject(int aEnable) override
    {
        return Call("EnableObject", aEnable);
    }
    int SetUserInfo(const CQuenRosterInfo*) override
    {
        return Call("SetUserInfo", 0);
    }
    int SetUserRole(DWORD aNode, DWORD, DWORD aNewRole) override
    {
        Note("SetUserRole " + std::to_string(aNode) + " " + std::to_string(aNewRole));
        return 0;
    }
    int SetUserPrivilege(DWORD aNode, DWORD, DWORD aNew) override
    {
        Note("SetUserPrivilege " + std::to_string(aNode) + " " + std::to_string(aNew));
        return 0;
    }
    int SetHostId(DWORD aNode) override
    {
        return Call("SetHostId", static_cast<int>(aNode));
    }
    int SetMeetingType(DWORD aType) override
    {
        return Call("SetMeetingType", static_cast<int>(aType));
    }
    int SetOnlineWorkMode(int aMode) override
    {
        return Call("SetOnlineWorkMode", aMode);
    }
    int Move(const RECT*) override
    {
        return Call("Move", 0);
    }
    int QueryState(int aWhat) override
    {
        return Call("QueryState", aWhat);
    }
    int CheckFailure(CKwString&, CKwString&) override
    {
        return 1;
    }
    int SetSubConference() override
    {
        return Call("SetSubConference", 0);
    }
    int SetSubConfState(int aState) override
    {
        return Call("SetSubConfState", aState);
    }
    int UpdateUserName(DWORD aNode, const CKwString&) override
    {
        return Call("UpdateUserName", static_cast<int>(aNode));
    }

private:
    int Call(const char* aName, int aValue)
    {
        Note(std::string(aName) + " " + std::to_string(aValue));
        return 0;
    }

    IContainerBase* m_pContainer = nullptr;
};

} // namespace

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND, int aType)
{
    Note("VTNewInstance " + std::to_string(aType));
#ifdef FAKE_NULL_INSTANCE
    return 0;
#else
    Note("instance new");
    return reinterpret_cast<DWORD_PTR>(new CFakeComponent);
#endif
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    Note("VTDeleteInstance");
    if (aInstance) {
        Note("instance deleted");
        delete reinterpret_cast<CFakeComponent*>(aInstance);
    }
}

#ifndef FAKE_NO_BASE
KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    Note("VTGetComponentBase");
    return reinterpret_cast<CFakeComponent*>(aInstance);
}
#endif
