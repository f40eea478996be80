// Conference messages of any bytes reaching a controller with a small roster: the texts of the layout request and
// answer, the roll call and the synchronisation words (types 1, 2, 10, 12, 13) from a host or an attendee, and the
// same bytes as a unit of their own. Nothing may crash, leak or read outside the bytes.
#include <cstdint>

#include "ConfManage.h"
#include "KwMessageBlock.h"
#include "QuenConfMsg.h"

namespace {

constexpr DWORD kSelf = 0x100;
constexpr DWORD kHost = 0x200;
constexpr DWORD kAttendee = 0x300;

CConfManage& Manage()
{
    static CConfManage* manage = [] {
        auto* m = new CConfManage;
        m->m_ConfCreateInfo.m_UserInfo =
            CQuenRosterInfo(CQuenSID(kSelf), CCmUserID(1, 1), "m\0", KW_ROLE_PRESENTOR, 0, "");
        m->m_ConfVLManage.AddVisitorList(m->m_ConfCreateInfo.m_UserInfo, nullptr);
        m->m_ConfVLManage.AddVisitorList(CQuenRosterInfo(CQuenSID(kHost), CCmUserID(1, 2), "h\0", KW_ROLE_HOST, 0, ""),
                                         nullptr);
        m->m_ConfVLManage.AddVisitorList(
            CQuenRosterInfo(CQuenSID(kAttendee), CCmUserID(1, 3), "a\0", KW_ROLE_ATTENDEE, 0, ""), nullptr);
        m->m_AllUserChannelID = CQuenSID(0x400);
        return m;
    }();
    return *manage;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1) {
        return 0;
    }
    static const BYTE kTypes[] = {1, 2, 10, 12, 13};
    CConfManage& manage = Manage();
    const CQuenSID sender((aData[0] & 0x80) != 0 ? kHost : kAttendee);
    const CKwString text(reinterpret_cast<const char*>(aData + 1), aSize - 1);
    BYTE type = kTypes[aData[0] % 5];
    const CQuenConfMsg unit(type, aData[0], text);
    CKwMessageBlock block(unit.GetLength());
    if (unit.Encode(block) == 0) {
        const CKwString bytes = block.FlattenChained();
        manage.OnReceiveData(CQuenSID(kSelf), sender, static_cast<DATA_Priority>(1), 1,
                             static_cast<DWORD>(bytes.size()), bytes.data());
    }
    manage.OnReceiveData(CQuenSID(kSelf), sender, static_cast<DATA_Priority>(1), 1, static_cast<DWORD>(aSize - 1),
                         reinterpret_cast<const char*>(aData + 1));
    return 0;
}
