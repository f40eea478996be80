#pragma once
// The manager's layer facing the component contract: the container, the session and the own roster entry.
// Threads: the user-interface thread.
#include "CAsMgrData.h"

class CAsMgrComp : public CAsMgrData
{
public:
    int Initialize(IComponentBase* aComponent, IContainerBase* aContainer, int aType);
    int Attach(ISessionClient* aSession);
    int Detach(int aReason);
    void SetUserInfo(const CQuenRosterInfo* aInfo);
    int SetUserNewName(DWORD aNode, const CKwString& aName);
    DWORD SetUserRole(DWORD aFirst, DWORD aSecond, DWORD aRole);
    int SetOnlineWorkMode(int aMode);
    DWORD SetMeetingType(DWORD aType);
    void SetSessionIndication(DWORD aFirst, DWORD aSecond);
};
