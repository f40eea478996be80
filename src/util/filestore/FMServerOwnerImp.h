#pragma once
// Internal: the serving owner record: owners with a public address (pubs), and owners behind one IPv4 address
// grouped by that address (nets, the lowest address first), each in arrival order; and the count of owners that
// exchange blocks peer to peer (it never goes below 0). A net goes when its last owner leaves.
#include <map>
#include <vector>

#include "FMOwnerBase.h"
#include "KwReferenceControl.h"

class CFMServerOwnerImp : public CFMOwnerBase
{
public:
    CFMServerOwnerImp() : m_wP2PCount(0) {}
    ~CFMServerOwnerImp() override {}

    void SetOwner(ISDUser* aNode, BOOL aOwns) override;
    BOOL HasOwner() const override { return !m_pubs.empty() || !m_nets.empty(); }
    ISDUser* GetOwner() override;
    BOOL IsP2PNode(ISDUser* aNode) const override;
    // A requester behind an address gets the holders behind that address first, then public ones; only nodes that
    // exchange blocks peer to peer are written.
    int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems, WORD aStart) override;
    // 2 redirect (priority above 1 and peers can serve it); else 1 complete, 0 hold.
    int CheckRetrieve(const FMRetrieve& aRetrieve, BOOL aComplete, const CFMOwnerBase& aFile) const override;

private:
    typedef std::vector<CKwAutoPtr<ISDUser>> Owners;

    // Items from aOwners, starting at a random entry and wrapping, each entry at most once; the number written.
    WORD Fill(const Owners& aOwners, WORD aWanted, SDDataAddressItem* aItems);

    Owners m_pubs;
    WORD m_wP2PCount;
    std::map<DWORD, Owners> m_nets;
};
