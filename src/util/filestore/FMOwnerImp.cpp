#include "FMOwnerImp.h"

#include "FileStore.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwUtils.h"

void CFMOwnerImp::SetOwner(ISDUser* aNode, BOOL aOwns)
{
    KW_ASSERTE_RETURN_VOID(aNode);
    const LONGLONG start = GetTickCountEx();
    if (aOwns) {
        m_owners.push_back(aNode);
        KW_INFO_TRACE_THIS("CFMOwnerImp::SetOwner, address=" << m_owners.size() << ",owner=" << aNode->GetNodeID()
                                                             << " own");
    } else {
        for (auto it = m_owners.begin(); it != m_owners.end(); ++it) {
            if (it->Get() == aNode) {
                m_owners.erase(it);
                break;
            }
        }
        KW_INFO_TRACE_THIS("CFMOwnerImp::SetOwner, address=" << m_owners.size() << ",owner=" << aNode->GetNodeID()
                                                             << " noown");
    }
    CFileStore::AddOwnerTime(GetTickCountEx() - start);
}

ISDUser* CFMOwnerImp::GetOwner()
{
    if (m_owners.empty()) {
        return NULL;
    }
    const LONGLONG start = GetTickCountEx();
    ISDUser* owner = m_owners[CFileStore::Instance()->Random(static_cast<DWORD>(m_owners.size()))].Get();
    CFileStore::AddChooseTime(GetTickCountEx() - start);
    return owner;
}

int CFMOwnerImp::GetOwnerAddresses(const FMRetrieve&, WORD& aCount, SDDataAddressItem*, WORD)
{
    aCount = 0;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CFMOwnerImp::CheckRetrieve(const FMRetrieve& aRetrieve, BOOL aComplete, const CFMOwnerBase& aFile) const
{
    if (aComplete) {
        return 1;
    }
    ISDUser* node = aRetrieve.m_userNode.Get();
    if (node != NULL && (aFile.IsP2PNode(node) || IsP2PNode(node))) {
        return 2;
    }
    return 3;
}
