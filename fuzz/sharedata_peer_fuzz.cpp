// Fuzz target: messages from a peer through the peer handler. The first byte picks the user: one that has not
// authenticated (anything but the authentication exchange must leave it untouched), or one authenticated in a group
// that holds a file with two complete blocks (pulls, pieces, refusals and aborts run against the store). The rest is
// split into messages at 0xFE 0xFD markers. Whatever arrives, nothing crashes, a block the node held stays as it was,
// and a pull never makes the store create a block.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "KwFuzzMessage.h"
#include "SharedDataFuzz.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDUser.h"

namespace {

class CServer : public CSDServer
{
public:
    int CreateUser(IKwTransport*, CSDUser*&) override { return KW_ERROR_NOT_IMPLEMENTED; }
    int CreateGroupForPeer(const CSDGroupInfo&, CSDGroup*&) override { return KW_ERROR_NOT_IMPLEMENTED; }
};

class CGroup : public CSDGroup
{
public:
    CGroup()
    {
        m_gpInfo = CSDGroupInfo("fuzz", 0, "fuzz", TRUE);
        m_bInfoSet = TRUE;
    }
};

FMFileID g_file;
std::string g_bytes(9000, 'h');
CServer* g_server = nullptr;
CSdFuzzChannel g_sink("127.0.0.9");

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SdFuzzStartStore();
    g_server = new CServer();
    CoCreateFMFileID(g_file);
    for (DWORD id = 1; id <= 2; ++id) {
        IFMBlock* raw = nullptr;
        KwFuzzCheck(IFileStore::Instance()->GetFileBlock(raw, g_file, id, TRUE) == 0);
        CKwMessageBlock mb((DWORD)g_bytes.size(), g_bytes.data(), CKwMessageBlock::DONT_DELETE, (DWORD)g_bytes.size());
        KwFuzzCheck(raw->WriteData((DWORD)g_bytes.size(), 0, mb) == 0);
        raw->ReleaseReference();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x10000)
        return 0;
    const bool authed = (aData[0] & 1) != 0;
    CKwAutoPtr<CGroup> group(new CGroup());
    tagFileInfo info;
    info.fileHandle = 7;
    info.fileID = g_file;
    group->OnUpdateFileInfo(SDFileInfoList{info}, nullptr);
    CKwAutoPtr<CSDUser> user(new CSDUser(&g_sink));
    if (authed) {
        user->SetGroup(group.Get());
        user->SetAuthed(TRUE);
        group->OnUserJoin(user.Get());
        user->SendDataPullRqst(7, 3, 2); // an open pull the peer may answer
    }
    size_t start = 1;
    for (size_t i = 1; i <= aSize; ++i) {
        if (i == aSize || (i + 1 < aSize && aData[i] == 0xFE && aData[i + 1] == 0xFD)) {
            if (i > start) {
                CKwFuzzMessage message(aData + start, i - start);
                user->OnReceive(*message, nullptr);
            }
            start = i + 2;
            ++i;
        }
    }
    if (!authed)
        KwFuzzCheck(user->GetFiles().empty() && user->GetDataQueueLength() == 0);
    KwFuzzCheck(SdFuzzBlockBytes(g_file, 1) == g_bytes && SdFuzzBlockBytes(g_file, 2) == g_bytes);
    IFMBlock* raw = nullptr;
    KwFuzzCheck(IFileStore::Instance()->GetFileBlock(raw, g_file, 5, FALSE) != 0);
    user->Destory();
    group->Destory();
    g_server->StopAll();
    // Blocks a peer's pieces created for the open pull go again.
    IFMBlock* removed = nullptr;
    IFileStore::Instance()->RemoveBlock(g_file, 3, removed);
    if (removed)
        removed->ReleaseReference();
    return 0;
}
