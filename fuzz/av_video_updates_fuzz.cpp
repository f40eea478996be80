// Resource values and channel records as the video session reports them to the video component: each piece a
// selector byte, then a resource update (kind, type, value, owner) or a channel update (kind, channel, owner,
// channel type, flags, the cause's id, a name of up to 15 bytes), or a role change of the local user. A fresh
// enrolled component (a local camera, a remote one viewed) takes each input, so that every run starts alike.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "AVVideoEnrolled.h"
#include "KwPlatformClock.h"

namespace {

using CVideo = CAVEnrolledVideo<>;
constexpr DWORD kOther = 0x01200302;
constexpr DWORD kLocalCamera = 0x01200511;
constexpr DWORD kRemoteCamera = 0x01200305;

// Ids a peer might name: the local node, the host, another participant, the gateway's none, and any.
DWORD PickId(uint8_t aByte, DWORD aAny)
{
    const DWORD ids[] = {kLocalCamera, kRemoteCamera, kLocalCamera + 1, 0x01200205, CVideo::kLocal, kOther, 0, aAny};
    return ids[aByte % 8];
}

DWORD Word(const uint8_t* aData)
{
    return static_cast<DWORD>(aData[0]) | (static_cast<DWORD>(aData[1]) << 8) | (static_cast<DWORD>(aData[2]) << 16) |
           (static_cast<DWORD>(aData[3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("KW_QUENAV_INI", "quenav.ini", 1);
    KwPlatformClockSetSpeed(100000.0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CVideo video({}, {{reinterpret_cast<HWND>(static_cast<uintptr_t>(0x51)), kOther}});
    video.AddChannel(kLocalCamera, CVideo::kLocal, 0);
    video.AddChannel(kRemoteCamera, kOther, 0);
    CVideoComponent& component = *video.m_component;
    size_t at = 0;
    while (at < aSize) {
        const uint8_t selector = aData[at++];
        if (selector % 3 == 0 && at + 10 <= aSize) {
            // kind, type, value, owner
            const auto kind = static_cast<CUpdateType>(aData[at] % 4);
            const DWORD type = 20 + aData[at + 1] % 8;
            const DWORD value =
                aData[at + 1] & 0x80 ? Word(aData + at + 2) : PickId(aData[at + 2], Word(aData + at + 2));
            CUpdateResource update(CQuenResource(static_cast<RESOURCE_TYPE>(type), CKwString(), value), kind);
            update.m_Resource.Reset(update.m_Resource.GetType(), CKwString(), value, Word(aData + at + 6), 0);
            component.OnUpdateResource(1, &update);
            at += 10;
        } else if (selector % 3 == 1 && at + 9 <= aSize) {
            // kind, channel, owner, type, flags, cause, name length, name
            const auto kind = static_cast<CUpdateType>(aData[at] % 6);
            const DWORD channel = PickId(aData[at + 1], Word(aData + at + 2));
            const DWORD owner = PickId(aData[at + 6] >> 3, channel);
            const BYTE type = aData[at + 6] & 1 ? 5 : aData[at + 7];
            const DWORD flags = aData[at + 7];
            const DWORD cause = PickId(aData[at + 8], owner + 1);
            at += 9;
            size_t length = 0;
            if (at < aSize) {
                length = aData[at++] % 16;
                length = std::min(length, aSize - at);
            }
            CUpdateChannel update(CQuenChannel(CQuenSID(channel), CQuenSID(owner), type,
                                               CKwString(reinterpret_cast<const char*>(aData + at), length), flags),
                                  kind);
            update.m_Id = CQuenSID(cause);
            component.OnChannelUpdate(1, &update);
            at += length;
        } else if (selector % 3 == 2 && at + 1 <= aSize) {
            const DWORD roles[] = {ROLE_HOST, ROLE_ATTENDEE, ROLE_PRESENTOR, ROLE_ASSISTANT | ROLE_ATTENDEE};
            const DWORD role = roles[aData[at] % 4];
            component.SetUserRole(aData[at] & 4 ? CVideo::kLocal : CVideo::kHost, component.GetMyRosterInfo().GetRole(),
                                  role);
            ++at;
        } else {
            break;
        }
    }
    return 0;
}
