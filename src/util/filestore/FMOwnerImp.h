#pragma once
// Internal: the client owner record: the owners in arrival order (one node may stand in it more than once). It
// never counts peer-to-peer owners, so its peer-to-peer test is always false and it offers no address lists.
#include <vector>

#include "FMOwnerBase.h"
#include "KwReferenceControl.h"

class CFMOwnerImp : public CFMOwnerBase
{
public:
    CFMOwnerImp() {}
    ~CFMOwnerImp() override {}

    void SetOwner(ISDUser* aNode, BOOL aOwns) override;
    BOOL HasOwner() const override { return !m_owners.empty(); }
    ISDUser* GetOwner() override;
    BOOL IsP2PNode(ISDUser*) const override { return FALSE; }
    // 10004: client mode has no address lists (aCount becomes 0).
    int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems, WORD aStart) override;
    // 1 complete; 2 peers can serve it; 3 neither.
    int CheckRetrieve(const FMRetrieve& aRetrieve, BOOL aComplete, const CFMOwnerBase& aFile) const override;

private:
    std::vector<CKwAutoPtr<ISDUser>> m_owners;
};
