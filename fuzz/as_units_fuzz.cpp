// Fuzz target: the sharing manager's receive path. The input is a run of units, each a source byte (0 the own
// user, 1 the server, 2 a presenter, 3 a participant, 4 the audience), a 16-bit length and the bytes, handed to
// ProcReceiveData as the session would. Whatever comes, the manager stays in one of its three work modes, keeps its
// pending comments bounded, and sends only units it can write.
#include <cstddef>
#include <cstdint>
#include <map>

#include "CAsMgr.h"
#include "KwFuzzCheck.h"
#include "KwTestSessionClient.h"

namespace {

constexpr DWORD kOwn = 0x01000200;
const DWORD kSources[] = {kOwn, 0x01000001, 0x01000100, 0x01000300, 0x01000400};

class CFuzzContainer : public IContainerBase
{
public:
    int QueryInterface(int, void** aOut) override
    {
        *aOut = nullptr;
        return 1;
    }
    void Reserved(DWORD) override {}
    int GetUserInfo(DWORD aId, CQuenRosterInfo& aInfo) override
    {
        const std::map<DWORD, DWORD> roles = {{0x01000100, AS_ROLE_PRESENTER}, {0x01000400, AS_ROLE_AUDIENCE}};
        auto it = roles.find(aId);
        aInfo.SetRole(it != roles.end() ? it->second : 0);
        return 0;
    }
    int GetUserName(DWORD, CKwString&) override { return 1; }
    int GetUserCount(int& aCount, DWORD) override
    {
        aCount = 0;
        return 0;
    }
    int OnComponentNotify(int, void*) override { return 0; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CKwTestSessionClient session;
    CFuzzContainer container;
    {
        CAsMgr mgr;
        CQuenRosterInfo me;
        me.SetUserId(CQuenSID(kOwn));
        mgr.SetUserInfo(&me);
        mgr.Initialize(nullptr, &container, 9);
        mgr.Attach(&session);
        mgr.OnEnrollConfirm(0, CQuenSID(kOwn), CQuenSID(kSources[1]), CQuenSID(kSources[1]));
        size_t at = 0;
        while (at + 3 <= aSize) {
            const DWORD source = kSources[aData[at] % 5];
            const size_t length = static_cast<size_t>(aData[at + 1]) | static_cast<size_t>(aData[at + 2]) << 8;
            at += 3;
            const size_t n = length < aSize - at ? length : aSize - at;
            mgr.ProcReceiveData(CQuenSID(source), 1, static_cast<DWORD>(n), reinterpret_cast<const char*>(aData + at));
            at += n;
            const int mode = mgr.GetWorkMode();
            KwFuzzCheck(mode == AS_MODE_SHARE || mode == AS_MODE_BROWSE || mode == AS_MODE_NONE);
            KwFuzzCheck(mgr.GetPendingComments().size() <= 4096);
        }
        mgr.Detach(0);
    }
    for (const CKwTestSessionClient::Sent& sent : session.SentData()) {
        CAsUnit unit;
        KwFuzzCheck(AsReadUnit(sent.m_bytes.data(), static_cast<DWORD>(sent.m_bytes.size()), unit) == 0);
    }
    return 0;
}
