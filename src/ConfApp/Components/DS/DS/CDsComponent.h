#pragma once
// The component object through which the client core drives an instance: the contract's base and document
// sharing interfaces, nearly every call handed to the application object that owns it. User-interface thread.
#include <vector>

#include "ComponentContract.h"
#include "IComponentDV.h"

class CDsApplication;

class CDsComponent : public IComponentBase, public IComponentDV
{
public:
    explicit CDsComponent(CDsApplication* aApplication) : m_pApplication(aApplication) {}
    ~CDsComponent() override = default;
    CDsComponent(const CDsComponent&) = delete;
    CDsComponent& operator=(const CDsComponent&) = delete;

    // 20: this base; 21: the document sharing interface; any other id: -1 and null.
    int QueryInterface(int aId, void** aOut) override;
    int Initialize(IContainerBase* aContainer, int aComponentType) override;
    int Release() override;
    int Attach(ISessionClient* aSession) override;
    int SetSessionIndication(DWORD, DWORD) override { return 0; }
    int Detach(int aReason) override;
    int Show(int aShow) override;
    int EnableObject(int) override { return 0; }
    int SetUserInfo(const CQuenRosterInfo* aUserInfo) override;
    int SetUserRole(DWORD aNode, DWORD aOldRole, DWORD aNewRole) override;
    int SetUserPrivilege(DWORD aNode, DWORD aOldPrivilege, DWORD aNewPrivilege) override;
    int SetHostId(DWORD) override { return 0; }
    int SetMeetingType(DWORD) override { return 0; }
    // 0: the own user becomes "Offline" with the host's and the presenter's role; other values do nothing.
    int SetOnlineWorkMode(int aMode) override;
    int Move(const RECT* aRect) override;
    int QueryState(int) override { return 0; }
    // The printer import's last failure: 0 with a caption and a text, 1 when there is none to tell.
    int CheckFailure(CKwString& aTitle, CKwString& aText) override;
    int SetSubConference() override { return 0; }
    int SetSubConfState(int) override { return 0; }
    // Only the own user's name (its node id compared) is taken.
    int UpdateUserName(DWORD aNode, const CKwString& aName) override;

    void GetDocumentList(std::vector<CDVDocumentRecord>& aDocuments) override;
    void TransferDocuments(const std::vector<DWORD>& aDocIDs, const _TConInfo& aMainConf, const CSessionKey& aMainKey,
                           const _TConInfo& aSubConf, const CSessionKey& aSubKey) override;
    int OpenDocument(DWORD aReserved, DWORD aType) override;
    int ShareWhiteboard() override;
    // The view synchronisation of the shown document (1; other types send nothing).
    int DocumentCommand(DWORD aType) override;
    int SetSyncMode(DWORD aFlag, DWORD) override;
    int CaptureScreen() override;
    int SetCaptureWindow(HWND aWindow, DWORD* aHide) override;
    int SetFrameWindow(HWND aWindow) override;

private:
    CDsApplication* m_pApplication;
};
