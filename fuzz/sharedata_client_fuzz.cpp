// Fuzz target: what a client group's server sends, through OnSDServerData, with the retrieve pump run after each
// message. The group is admitted by the server, knows one file, has a block in flight to the server and two
// retrieves pending. The input is split into messages at 0xFE 0xFD markers. Holder announcements (18) are left out:
// they make the group connect to the addresses they name, and a fuzz run must not reach out. Whatever arrives,
// nothing crashes and the block this node shared stays as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "KwFuzzMessage.h"
#include "SharedDataFuzz.h"
#include "SDCliGroup.h"
#include "SDPdu.h"

namespace {

class CSinks : public ISDGroupSink, public ISDFileServiceSink
{
public:
    void OnSDServerConnection(const CKwString&, int) override {}
    void OnSendShareDataConfirm(const CQuenSID&, DWORD, DWORD, int) override {}
    void OnRetrieveShareDataConfirm(const CQuenSID&, DWORD, DWORD, DWORD aLength, const char* aData) override
    {
        KwFuzzCheck(aData || aLength == 0);
    }
};

const CQuenSID kNode(CQuenSID::SID_TYPE_2, 1, 11, 0, 0);
const DWORD kHandle = 7;
CSdFuzzChannel g_channel("127.0.0.1");
CSinks g_sinks;
FMFileID g_file;
std::string g_bytes(9000, 's');

void Say(ISDGroup* aGroup, const CSDPduBase& aPdu)
{
    CKwMessageBlock mb(aPdu.GetLength());
    KwFuzzCheck(aPdu.Encode(mb) == 0);
    aGroup->OnSDServerData(mb);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SdFuzzStartStore();
    CoCreateFMFileID(g_file);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x10000)
        return 0;
    CKwAutoPtr<CSDCliGroup> group(new CSDCliGroup(CSDGroupInfo("fuzz", 0, "fuzz", TRUE), &g_sinks));
    group->SetNodeID(kNode);
    group->Register(&g_sinks);
    group->RegisterSDServer(&g_channel);
    Say(group.Get(), CSDNodeAuthRspn(SDServerNodeID, "fuzz", 0, TransportAddress("127.0.0.1", 0, 2)));
    tagFileInfo info;
    info.fileHandle = kHandle;
    info.fileID = g_file;
    Say(group.Get(), CSDFileInfoUpdate(SDServerNodeID, SDFileInfoList{info}));
    KwFuzzCheck(group->ShareBlock(kNode, kHandle, 1, (DWORD)g_bytes.size(), g_bytes.data(), 2, TRUE) == 0);
    group->RetrieveBlock(kNode, kHandle, 2, 0);
    group->RetrieveBlock(kNode, kHandle, 3, 2);
    group->OnTimer(100);
    size_t start = 0;
    for (size_t i = 0; i <= aSize; ++i) {
        if (i == aSize || (i + 1 < aSize && aData[i] == 0xFE && aData[i + 1] == 0xFD)) {
            if (i > start) {
                CKwFuzzMessage message(aData + start, i - start);
                WORD type = 0;
                CSDPduBase::PeekType(*message, type);
                if (type != SD_PDU_DATA_INFO_NOTIFY)
                    group->OnSDServerData(*message);
                group->OnTimer(100);
            }
            start = i + 2;
            ++i;
        }
    }
    KwFuzzCheck(SdFuzzBlockBytes(g_file, 1) == g_bytes);
    group->RegisterSDServer(nullptr);
    group->Destory();
    group = nullptr;
    // Blocks the server's pieces filled for the two retrieves go again; the shared one is rewritten by the next run.
    for (DWORD id = 2; id <= 3; ++id) {
        IFMBlock* removed = nullptr;
        IFileStore::Instance()->RemoveBlock(g_file, id, removed);
        if (removed)
            removed->ReleaseReference();
    }
    return 0;
}
