#pragma once
// Internal: the owner record of a cached file or block: the nodes known to hold it, one reference each. Two kinds:
// CFMOwnerImp (client mode) and CFMServerOwnerImp (serving mode). Thread: the caller's.
#include "IFileStore.h"
#include "KwPlatformTypes.h"
#include "SDInterface.h"

class CFMOwnerBase
{
public:
    virtual ~CFMOwnerBase() {}

    virtual void SetOwner(ISDUser* aNode, BOOL aOwns) = 0;
    virtual BOOL HasOwner() const = 0;
    // A random owner of this record; NULL when there is none. No reference is added.
    virtual ISDUser* GetOwner() = 0;
    // The node exchanges blocks peer to peer and this record counts peer-to-peer owners.
    virtual BOOL IsP2PNode(ISDUser* aNode) const = 0;
    // Up to aCount items, written from aItems[aStart] on; aCount becomes the number written.
    virtual int GetOwnerAddresses(const FMRetrieve& aRetrieve, WORD& aCount, SDDataAddressItem* aItems,
                                  WORD aStart) = 0;
    // How a block with this record can serve aRetrieve (the file's record is aFile).
    virtual int CheckRetrieve(const FMRetrieve& aRetrieve, BOOL aComplete, const CFMOwnerBase& aFile) const = 0;

protected:
    CFMOwnerBase() {}
    CFMOwnerBase(const CFMOwnerBase&) = delete;
    CFMOwnerBase& operator=(const CFMOwnerBase&) = delete;
};
