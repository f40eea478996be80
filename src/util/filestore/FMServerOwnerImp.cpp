#include "FMServerOwnerImp.h"

#include "FileStore.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwUtils.h"

namespace {

// Takes out the first entry of aNode; true when there was one.
bool RemoveFirst(std::vector<CKwAutoPtr<ISDUser>>& aOwners, ISDUser* aNode)
{
    for (auto it = aOwners.begin(); it != aOwners.end(); ++it) {
        if (it->Get() == aNode) {
            aOwners.erase(it);
            return true;
        }
    }
    return false;
}

} // namespace

#define KW_SERVING_OWNER_TRACE(str)                                                                       \
    KW_INFO_TRACE_THIS("CFMServerOwnerImp::SetOwner, pubs=" << m_pubs.size() << ",nets=" << m_nets.size() \
                                                            << ",owner=" << aNode->GetNodeID() << str)

void CFMServerOwnerImp::SetOwner(ISDUser* aNode, BOOL aOwns)
{
    KW_ASSERTE_RETURN_VOID(aNode);
    const LONGLONG start = GetTickCountEx();
    const BOOL isP2P = aNode->IsP2P() ? 1 : 0;
    const DWORD ip = aNode->GetExtIP();
    if (aOwns) {
        if (isP2P) {
            ++m_wP2PCount;
        }
        if (aNode->IsPublicAddress()) {
            m_pubs.push_back(aNode);
            KW_SERVING_OWNER_TRACE(" pub ownIP=" << ip << ",isp2p=" << isP2P);
        } else {
            Owners& net = m_nets[ip];
            net.push_back(aNode);
            KW_SERVING_OWNER_TRACE(",isp2p=" << isP2P << " net own,IP=" << ip << " :" << net.size());
        }
    } else {
        // More removals than additions leave the count at 0 rather than wrapping round.
        if (isP2P && m_wP2PCount > 0) {
            --m_wP2PCount;
        }
        if (aNode->IsPublicAddress()) {
            RemoveFirst(m_pubs, aNode);
            KW_SERVING_OWNER_TRACE(" pub noown,IP=" << ip << ",isp2p=" << isP2P);
        } else {
            auto net = m_nets.find(ip);
            if (net != m_nets.end()) {
                RemoveFirst(net->second, aNode);
                if (!net->second.empty()) {
                    KW_SERVING_OWNER_TRACE(",isp2p=" << isP2P << " net noown,IP=" << ip << " :" << net->second.size());
                } else {
                    m_nets.erase(net);
                    KW_SERVING_OWNER_TRACE(",isp2p=" << isP2P << " net noown,IP=" << ip << " :0 remove");
                }
            }
        }
    }
    CFileStore::AddOwnerTime(GetTickCountEx() - start);
}

ISDUser* CFMServerOwnerImp::GetOwner()
{
    const Owners* owners = NULL;
    if (!m_pubs.empty()) {
        owners = &m_pubs;
    } else if (!m_nets.empty()) {
        owners = &m_nets.begin()->second;
    }
    if (owners == NULL || owners->empty()) {
        return NULL;
    }
    const LONGLONG start = GetTickCountEx();
    ISDUser* owner = (*owners)[CFileStore::Instance()->Random(static_cast<DWORD>(owners->size()))].Get();
    CFileStore::AddChooseTime(GetTickCountEx() - start);
    return owner;
}

BOOL CFMServerOwnerImp::IsP2PNode(ISDUser* aNode) const
{
    return aNode != NULL && aNode->IsP2P() && m_wP2PCount > 0;
}

WORD CFMServerOwnerImp::Fill(const Owners& aOwners, WORD aWanted, SDDataAddressItem* aItems)
{
    if (aWanted == 0 || aOwners.empty()) {
        return 0;
    }
    const LONGLONG start = GetTickCountEx();
    const size_t size = aOwners.size();
    const size_t first = CFileStore::Instance()->Random(static_cast<DWORD>(size));
    WORD filled = 0;
    for (size_t i = 0; i < size && filled < aWanted; ++i) {
        ISDUser* node = aOwners[(first + i) % size].Get();
        if (node == NULL || !node->IsP2P()) {
            continue;
        }
        SDDataAddressItem& item = aItems[filled++];
        static_cast<TransportAddress&>(item) = node->GetAddress();
        item.m_authed = node->IsAuthed();
        item.m_nodeID = node->GetNodeID();
    }
    CFileStore::AddChooseTime(GetTickCountEx() - start);
    return filled;
}

int CFMServerOwnerImp::GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems,
                                         WORD aStart)
{
    ISDUser* requester = aRetrieve.m_userNode.Get();
    if (requester == NULL) {
        KwAssertFailed(__FILE__, __LINE__, "retrieve.m_userNode.Get()");
        return KW_ERROR_INVALID_ARG;
    }
    if (aItems == NULL) {
        aCount = 0;
        return KW_OK;
    }
    const WORD wanted = aCount;
    WORD filled = 0;
    if (!requester->IsPublicAddress()) {
        auto net = m_nets.find(requester->GetExtIP());
        if (net != m_nets.end()) {
            filled = Fill(net->second, wanted, aItems + aStart);
        }
    }
    if (filled < wanted) {
        filled = static_cast<WORD>(filled + Fill(m_pubs, static_cast<WORD>(wanted - filled), aItems + aStart + filled));
    }
    aCount = filled;
    return KW_OK;
}

int CFMServerOwnerImp::CheckRetrieve(const FMRetrieve& aRetrieve, BOOL aComplete, const CFMOwnerBase& aFile) const
{
    ISDUser* node = aRetrieve.m_userNode.Get();
    if (aRetrieve.m_priority > 1 && node != NULL && (aFile.IsP2PNode(node) || IsP2PNode(node))) {
        return 2;
    }
    return aComplete ? 1 : 0;
}
