// Fuzz target: one received chat unit into the chat session, its first bytes choosing the sender and that sender's
// role and privilege in the attendee list. What reaches the window decodes as the window decodes it; a unit the
// sender had no right to never reaches it.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "CChatSession.h"
#include "ChatDataPdu.h"

namespace {

class CFuzzView : public IChatView
{
public:
    void OnChatData(const CQuenSID&, DWORD aLength, const char* aData) override
    {
        CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
        CChatDataPdu pdu;
        pdu.Decode(block);
        m_shown = true;
    }
    void OnRosterUpdate(WORD, const CUpdateSessRoster*) override {}
    void ResetTargets(bool) override {}
    bool m_shown = false;
};

class CFuzzHost : public IContainerBase
{
public:
    int QueryInterface(int, void** aOut) override
    {
        *aOut = nullptr;
        return 0;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD, CQuenRosterInfo& aInfo) override
    {
        if (!m_known)
            return -1;
        aInfo = m_info;
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 1;
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
    bool m_known = false;
    CQuenRosterInfo m_info;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 6 || aSize > 0x20000)
        return 0;
    CFuzzView view;
    CFuzzHost host;
    CChatSession session;
    session.SetView(&view);
    session.SetContainer(&host);
    session.Own().SetUserId(CQuenSID(0x01000100));
    const DWORD sender = aData[0] & 1 ? 0x01000100u : 0x01000200u;
    host.m_known = (aData[1] & 1) != 0;
    const DWORD role = DWORD(aData[2]) << 24;
    const DWORD privilege = DWORD(aData[3]) << 16;
    host.m_info = CQuenRosterInfo(CQuenSID(sender), CCmUserID(), "", role, privilege, "");
    const char* unit = reinterpret_cast<const char*>(aData + 4);
    const DWORD length = DWORD(aSize - 4);
    session.OnReceiveData(CQuenSID(sender), CQuenSID(0x01600002), DATA_Priority(1), 2, length, unit);
    const bool allowed = !host.m_known || ChatHasRight(role, privilege, unit[0] != 0);
    if (view.m_shown && (sender == 0x01000100u || !allowed))
        abort();
    session.SetView(nullptr);
    return 0;
}
