#pragma once
// What the shared-data fuzz targets stand on: a real block store whose cache lives in the run's own folder, a channel
// that swallows what is sent, and a block's bytes read back for the targets' "stays as it was" checks.
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "IFileStore.h"
#include "KwThreadManager.h"
#include "SDPdu.h"

class CSdFuzzChannel : public ISDOnSend
{
public:
    explicit CSdFuzzChannel(const char* aPeerHost) : m_peerHost(aPeerHost) {}
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    int SendData(CKwMessageBlock& aData) override
    {
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return 0;
    }
    int GetOption(DWORD, void* aValue) override
    {
        *static_cast<TransportAddress*>(aValue) = TransportAddress(m_peerHost, 1, 2);
        return 0;
    }

private:
    const char* m_peerHost;
};

inline void SdFuzzStartStore()
{
    char cwd[4096];
    if (getcwd(cwd, sizeof(cwd)))
        setenv("KW_CACHE_DRIVES", cwd, 1);
    CKwThreadManager::Instance();
    IFileStore::Instance()->Initialize("", 1, FALSE);
}

// The bytes of a complete block of the file, or "" when the store has none.
inline std::string SdFuzzBlockBytes(const FMFileID& aFile, DWORD aBlockID)
{
    IFMBlock* raw = nullptr;
    if (IFileStore::Instance()->GetFileBlock(raw, aFile, aBlockID, FALSE) != 0 || !raw)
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
