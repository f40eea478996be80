// Fuzz target: messages from a peer through the peer handler. The first byte picks the user: one that has not
// authenticated (anything but the authentication exchange must leave it untouched), or one authenticated in a group
// that holds a file with two complete blocks (pulls, pieces, refusals and aborts run against the store). The rest is
// split into messages at 0xFE 0xFD markers. Whatever arrives, nothing crashes, a block the node held stays as it was,
// and a pull never makes the store create a block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "IFileStore.h"
#include "KwFuzzMessage.h"
#include "KwThreadManager.h"
#include "SDGroup.h"
#include "SDServer.h"
#include "SDUser.h"

namespace {

void Check(bool aOk)
{
    if (!aOk)
        __builtin_trap();
}

class CSink : public ISDOnSend
{
public:
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    int SendData(CKwMessageBlock& aData) override
    {
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return 0;
    }
    int GetOption(DWORD, void* aValue) override
    {
        *static_cast<TransportAddress*>(aValue) = TransportAddress("127.0.0.9", 1, 2);
        return 0;
    }
};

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
CSink g_sink;

std::string BlockBytes(DWORD aBlockID)
{
    IFMBlock* raw = nullptr;
    if (IFileStore::Instance()->GetFileBlock(raw, g_file, aBlockID, FALSE) != 0 || !raw)
        return "";
    CKwMessageBlock* data = nullptr;
    std::string bytes;
    if (raw->IsComplete() && raw->ReadData(0, raw->GetBlockLen(), data) == 0 && data) {
        bytes = data->FlattenChained();
        data->DestroyChained();
    }
    raw->ReleaseReference();
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The store's cache folder inside the fuzz run's own folder.
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
        setenv("KW_CACHE_DRIVES", cwd, 1);
    CKwThreadManager::Instance();
    IFileStore::Instance()->Initialize("", 1, FALSE);
    g_server = new CServer();
    CoCreateFMFileID(g_file);
    for (DWORD id = 1; id <= 2; ++id) {
        IFMBlock* raw = nullptr;
        Check(IFileStore::Instance()->GetFileBlock(raw, g_file, id, TRUE) == 0);
        CKwMessageBlock mb((DWORD)g_bytes.size(), g_bytes.data(), CKwMessageBlock::DONT_DELETE, (DWORD)g_bytes.size());
        Check(raw->WriteData((DWORD)g_bytes.size(), 0, mb) == 0);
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
        Check(user->GetFiles().empty() && user->GetDataQueueLength() == 0);
    Check(BlockBytes(1) == g_bytes && BlockBytes(2) == g_bytes);
    IFMBlock* raw = nullptr;
    Check(IFileStore::Instance()->GetFileBlock(raw, g_file, 5, FALSE) != 0);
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
