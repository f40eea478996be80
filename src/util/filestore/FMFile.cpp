#include "FMFile.h"

#include "FMBlock.h"
#include "FMBlockEvents.h"
#include "FileStore.h"
#include "FileStoreDefs.h"
#include "KwDebug.h"
#include "KwLog.h"

namespace {

// The record of a plain file: it holds nobody.
class CFMNoOwners : public CFMOwnerBase
{
public:
    void SetOwner(ISDUser*, BOOL) override {}
    BOOL HasOwner() const override { return FALSE; }
    ISDUser* GetOwner() override { return NULL; }
    BOOL IsP2PNode(ISDUser*) const override { return FALSE; }
    int GetOwnerAddresses(const FMRetrieve&, WORD& aCount, SDDataAddressItem*, WORD) override
    {
        aCount = 0;
        return KW_OK;
    }
    int CheckRetrieve(const FMRetrieve&, BOOL aComplete, const CFMOwnerBase&) const override
    {
        return aComplete ? 1 : 3;
    }
};

} // namespace

CFMFile::CFMFile(const FMFileID& aId, CFMOwnerBase* aOwners)
    : m_id(aId), m_position(0), m_bMemory(FALSE), m_owners(aOwners != NULL ? aOwners : new CFMNoOwners())
{
    KW_INFO_TRACE_THIS("CFMFile::CFMFile, fileID=" << FMFileIDToString(m_id));
    CFileStore::CountFile(true);
    if (m_id == FMFileID_None) {
        KwAssertFailed(__FILE__, __LINE__, "FMFileID_None != fileID");
    }
    CKwString name = CFileStore::Instance()->GetDataDir() + FMFileIDToString(m_id) + ".cce";
    m_diskFile = new (std::nothrow) CDiskFile(name);
    if (m_diskFile.Get() == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "m_diskFile.Get()");
    }
}

CFMFile::~CFMFile()
{
    KW_INFO_TRACE_THIS("CFMFile::~CFMFile, fileID=" << FMFileIDToString(m_id));
    CFileStore::CountFile(false);
}

void CFMFile::OnReferenceDestroy()
{
    CFileStore::DeleteOnCallerThread(this);
}

int CFMFile::CheckValid()
{
    if (!(m_id2blocks.size() < cmax_check_blocks)) {
        KwAssertFailed(__FILE__, __LINE__, "m_id2blocks.size() < cmax_check_blocks");
        return 0;
    }
    if (!(m_lstblocks.size() < cmax_check_blocks)) {
        KwAssertFailed(__FILE__, __LINE__, "m_lstblocks.size() < cmax_check_blocks");
        return 0;
    }
    if (!m_diskFile.Get()) {
        KwAssertFailed(__FILE__, __LINE__, "m_diskFile.Get()");
        return 0;
    }
    if (!(m_position.load() < cmax_filea_data_len)) {
        KwAssertFailed(__FILE__, __LINE__, "m_position < cmax_filea_data_len");
        return 0;
    }
    return 1;
}

int CFMFile::GetBlock(IFMBlock*& aBlock, DWORD aBlockID, BOOL aCreate)
{
    auto found = m_id2blocks.find(aBlockID);
    if (found != m_id2blocks.end()) {
        aBlock = found->second.Get();
        aBlock->AddReference();
        return KW_OK;
    }
    if (!aCreate) {
        return KW_ERROR_NOT_FOUND;
    }
    CheckValid();
    if (m_id2blocks.size() >= cmax_check_blocks) {
        return KW_ERROR_INVALID_ARG;
    }
    CFMBlock* block = new (std::nothrow) CFMBlock(this, aBlockID, CFileStore::Instance()->NewOwnerRecord());
    if (block == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "block.Get()");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    m_id2blocks[aBlockID] = block;
    m_lstblocks.push_back(CKwComAutoPtr<IFMBlock>(block));
    aBlock = block;
    aBlock->AddReference();
    return KW_OK;
}

int CFMFile::RemoveBlock(DWORD aBlockID, IFMBlock*& aBlock)
{
    KW_INFO_TRACE_THIS("CFMFile::RemoveBlock, fileID=" << FMFileIDToString(m_id) << ",blockID=" << aBlockID);
    aBlock = NULL;
    auto found = m_id2blocks.find(aBlockID);
    if (found == m_id2blocks.end()) {
        return KW_OK;
    }
    CFMBlock* block = found->second.Get();
    aBlock = block;
    aBlock->AddReference();
    m_id2blocks.erase(found);
    m_lstblocks.remove_if([block](const CKwComAutoPtr<IFMBlock>& aEntry) { return aEntry.Get() == block; });
    return KW_OK;
}

void CFMFile::CancelRetrieve(ISDUser* aNode, BOOL aDropOwner)
{
    for (auto& entry : m_lstblocks) {
        entry->CancelRetrieve(aNode);
        if (aDropOwner) {
            entry->SetOwner(aNode, FALSE);
        }
    }
}

void CFMFile::SetOwner(ISDUser* aNode, BOOL aOwns)
{
    m_owners->SetOwner(aNode, aOwns);
}

BOOL CFMFile::HasOwner() const
{
    return m_owners->HasOwner();
}

ISDUser* CFMFile::GetOwner()
{
    return m_owners->GetOwner();
}

BOOL CFMFile::IsP2PNode(ISDUser* aNode) const
{
    return m_owners->IsP2PNode(aNode);
}

int CFMFile::GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems, WORD aStart)
{
    return m_owners->GetOwnerAddresses(aRetrieve, aCount, aItems, aStart);
}

const CFMOwnerBase& CFMFile::GetOwnerRecord() const
{
    return *m_owners;
}

void CFMFile::Close(BOOL aWait)
{
    m_id2blocks.clear();
    m_lstblocks.clear();
    if (m_diskFile.Get() != NULL) {
        int rv =
            CFileStore::Instance()->PostToReadwr(new (std::nothrow) CFMDiskFileRemoveEvent(m_diskFile.Get()), aWait);
        if (KW_FAILED(rv))
            KW_WARNING_TRACE_THIS("CFMFile::Close, the disk file's removal was not posted. rv=" << rv);
    }
}

void CFMFile::FreeIdleMemory()
{
    if (!m_bMemory) {
        return;
    }
    m_bMemory = FALSE;
    for (auto& entry : m_id2blocks) {
        if (entry.second->FreeMemory()) {
            m_bMemory = TRUE;
        }
    }
}

int CFMFile::TakePlace(DWORD aLength, ULONGLONG& aPlace)
{
    ULONGLONG place = m_position.load();
    if (place + aLength > cmax_filea_data_len) {
        KW_ERROR_TRACE_THIS("CFMFile::TakePlace, cache file full. fileID=" << FMFileIDToString(m_id) << ",pos=" << place
                                                                           << ",len=" << aLength);
        return KW_ERROR_UNEXPECTED;
    }
    m_position.store(place + aLength);
    aPlace = place;
    return KW_OK;
}
