#pragma once
// What the client core and a session component library agree on: the library's entry points, the component's
// base interface and the host's container interface. A component is made, used and destroyed by its own library;
// the host calls Release, then the library's VTDeleteInstance, and never deletes a component itself.
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenRosterInfo.h"

class ISessionClient;
class IContainerBase;

// Interface ids asked of a component.
constexpr int KW_IID_COMPONENT_BASE = 20;
constexpr int KW_IID_COMPONENT_DV = 21;
constexpr int KW_IID_COMPONENT_FT = 22;
constexpr int KW_IID_COMPONENT_AV = 23;
constexpr int KW_IID_COMPONENT_CHAT = 24;
constexpr int KW_IID_COMPONENT_QA = 25;
constexpr int KW_IID_COMPONENT_POLLING = 26;
constexpr int KW_IID_COMPONENT_AS = 27;
constexpr int KW_IID_COMPONENT_CB = 29;
constexpr int KW_IID_COMPONENT_PLAYER = 30;
// Interface ids asked of the container: 0 is the base, 1 to 8 the managers' feature interfaces.
constexpr int KW_IID_CONTAINER_BASE = 0;
constexpr int KW_IID_CONTAINER_LAST = 8;

class KW_MEETCORE_EXPORT IComponentBase
{
public:
    IComponentBase() = default;
    IComponentBase(const IComponentBase&) = default;
    IComponentBase& operator=(const IComponentBase&) { return *this; }

    // 0 and the interface for id 20 or the kind's id; otherwise the out pointer is cleared.
    virtual int QueryInterface(int aId, void** aOut) = 0;
    virtual int Initialize(IContainerBase* aContainer, int aComponentType) = 0;
    virtual int Release() = 0;
    virtual int Attach(ISessionClient* aSession) = 0;
    virtual int SetSessionIndication(DWORD aFirstNode, DWORD aSecondNode) = 0;
    virtual int Detach(int aReason) = 0;
    virtual int Show(int aShow) = 0;
    virtual int EnableObject(int aEnable) = 0;
    virtual int SetUserInfo(const CQuenRosterInfo* aUserInfo) = 0;
    virtual int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) = 0;
    virtual int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) = 0;
    virtual int SetHostId(DWORD aNode) = 0;
    virtual int SetMeetingType(DWORD aMeetingType) = 0;
    virtual int SetOnlineWorkMode(int aMode) = 0;
    virtual int Move(const RECT* aRect) = 0;
    virtual int QueryState(int aWhat) = 0;
    // 1 when there is nothing to report; 0 with a title and a text for the user.
    virtual int CheckFailure(CKwString& aTitle, CKwString& aText) = 0;
    virtual int SetSubConference() = 0;
    virtual int SetSubConfState(int aState) = 0;
    virtual int UpdateUserName(DWORD aNode, const CKwString& aName) = 0;
    virtual ~IComponentBase() = default;
};

class KW_MEETCORE_EXPORT IContainerBase
{
public:
    IContainerBase() = default;
    IContainerBase(const IContainerBase&) = default;
    IContainerBase& operator=(const IContainerBase&) { return *this; }

    // Always 0; the out pointer is null for an id the container does not have.
    virtual int QueryInterface(int aId, void** aOut) = 0;
    virtual void Reserved(DWORD aWord) = 0;
    // 0 and a copy of the participant's record; -1 for a node the attendee list lacks.
    virtual int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) = 0;
    // 0 and the participant's name; 1 for a node the attendee list lacks.
    virtual int GetUserName(DWORD aNode, CKwString& aName) = 0;
    virtual int GetUserCount(int& aCount, DWORD aReserved) = 0;
    virtual int OnComponentNotify(int aKind, void* aData) = 0;

protected:
    ~IContainerBase() = default;
};

// A component library's entry points, exported by name.
typedef DWORD_PTR (*PFN_VTNewInstance)(HWND aParent, int aComponentType);
typedef void (*PFN_VTDeleteInstance)(DWORD_PTR aInstance);
typedef IComponentBase* (*PFN_VTGetComponentBase)(DWORD_PTR aInstance);

#define KW_COMPONENT_ENTRY extern "C" __attribute__((visibility("default")))
