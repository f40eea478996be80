// Fuzz target: the shared-data confirms a viewer's file manager receives while it downloads a Flash movie: the
// input as records (kind, handle, block id, 16-bit length, bytes): retrieval confirms, send confirms and timer ticks
// in any order.
#include <cstdint>

#include "MediaPlayerFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    CMPFuzzComponent component;
    CMPShareFilePdu share;
    share.m_handle = 9;
    share.m_blockCount = 3;
    share.m_path = MPPathBytes(u"C:\\owner\\movie.swf");
    share.m_fileSize = 130000;
    share.m_action = 1;
    share.m_ownerId = CMPFuzzComponent::kOwnerSid;
    std::string unit;
    MPEncode(share, unit);
    component.Receive(unit.data(), static_cast<DWORD>(unit.size()));
    CFileMgr* files = component.m_session.FileMgr();
    if (files == nullptr)
        return 0;
    for (size_t at = 0; at + 5 <= aSize;) {
        const uint8_t kind = aData[at];
        const DWORD handle = aData[at + 1] & 1 ? 9 : aData[at + 1];
        const DWORD block = 100 + aData[at + 2] % 8;
        size_t length = aData[at + 3] | (aData[at + 4] << 8);
        at += 5;
        if (length > aSize - at)
            length = aSize - at;
        const char* bytes = reinterpret_cast<const char*>(aData + at);
        switch (kind % 3) {
        case 0:
            files->OnRetrieveShareDataConfirm(handle, block, static_cast<DWORD>(length), length ? bytes : nullptr);
            break;
        case 1:
            files->OnSendShareDataConfirm(handle, block, length & 1);
            break;
        default:
            files->OnTimer(nullptr);
            break;
        }
        files->GetDownLoadFileRatio(u"C:\\owner\\movie.swf");
        at += length;
    }
    return 0;
}
