// Fuzz target: one received co-browsing message into a co-browsing window, its first byte choosing the sender (the
// presenter, an attendee, this node). The tab set keeps 1 to 10 tabs with one active, and only the presenter's
// messages change it. Addresses are held to about:blank and a closed loopback port, so that nothing leaves the
// machine.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CCoBrowseComp.h"
#include "KwFuzzCheck.h"
#include "KwPlatformRegistry.h"
#include "KwTestSessionClient.h"
#include "KwThreadManager.h"
#include "KwUserWindows.h"
#include "KwWebUrl.h"

namespace {

constexpr DWORD kPresenter = 0x100;
constexpr DWORD kAttendee = 0x200;
constexpr DWORD kSelf = 0x300;

class CFuzzHost : public IContainerBase
{
public:
    int QueryInterface(int, void** aOut) override
    {
        *aOut = nullptr;
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aNode, CQuenRosterInfo& aInfo) override
    {
        const DWORD node = aNode & 0xFFFFFF00u;
        if (node != kPresenter && node != kAttendee && node != kSelf)
            return -1;
        aInfo = CQuenRosterInfo(CQuenSID(node), CCmUserID(), CKwString(),
                                node == kPresenter ? 0x40000000u : 0x10000000u, 0, CKwString());
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 3;
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
};

struct CFuzzWindow
{
    CFuzzHost host;
    CKwTestSessionClient session;
    HWND parent = nullptr;
    CCoBrowseComp* component = nullptr;

    CFuzzWindow()
    {
        CKwThreadManager::Instance();
        char folder[] = "/tmp/kwcb-fuzz-XXXXXX";
        if (mkdtemp(folder) != nullptr)
            KwPlatformRegistryUseFile(std::string(folder) + "/registry.txt");
        parent = CreateWindowExA(0, "STATIC", "host", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                                 nullptr);
        component = new CCoBrowseComp(parent);
        component->CreateOver();
        CoBrowseSetModuleOwner(component);
        CQuenRosterInfo own(CQuenSID(kSelf), CCmUserID(), CKwString(), 0x10000000u, 0, CKwString());
        component->SetUserInfo(&own);
        component->Initialize(&host, 11);
        component->Attach(&session);
    }
};

CFuzzWindow& Window()
{
    static CFuzzWindow* s_window = new CFuzzWindow;
    return *s_window;
}

// An address the harness lets through: nothing but about:blank and a port no one listens on.
bool Harmless(const CKwString& aUrl)
{
    return aUrl.empty() || !KwWebUrlAllowedA(aUrl) || aUrl == "about:blank" ||
           aUrl.rfind("http://127.0.0.1:9/", 0) == 0;
}

void Pump()
{
    MSG message{};
    for (int i = 0; i < 200 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    CFuzzWindow& w = Window();
    const char* bytes = reinterpret_cast<const char*>(aData + 1);
    const DWORD length = static_cast<DWORD>(aSize - 1);
    CCoBrowseMessage message;
    if (CoBrowseDecode(bytes, length, message) == 0 && !Harmless(message.m_url))
        return 0;
    const DWORD senders[] = {kPresenter, kAttendee, kSelf};
    const DWORD sender = senders[aData[0] % 3];
    const int before = w.component->TabCount();
    w.component->OnReceiveData(CQuenSID(sender), CQuenSID(1), DATA_PRIORITY_HIGH, 1, length, bytes);
    Pump();
    const int after = w.component->TabCount();
    KwFuzzCheck(after >= 1 && after <= kCoBrowseMaxTabs && w.component->ActiveTab() != nullptr);
    KwFuzzCheck(sender == kPresenter || after == before);
    return 0;
}
