#pragma once
// The tracker that keeps a round's three regions. With copy support off (the only way the capture runs) a copied
// area counts as changed, so the copied region stays empty. A copy copies the regions, the offset and the flag.
#include "UpdateTracker.h"

class KW_MIRROR_EXPORT CSimpleUpdateTracker : public CUpdateTracker
{
public:
    explicit CSimpleUpdateTracker(BOOL aCopyEnabled = FALSE);
    CSimpleUpdateTracker(const CSimpleUpdateTracker&) = default;
    CSimpleUpdateTracker& operator=(const CSimpleUpdateTracker&) = default;
    ~CSimpleUpdateTracker() override;

    void AddChanged(const CRegion& aRegion) override;
    void AddCached(const CRegion& aRegion) override;
    void AddCopied(const CRegion& aRegion, const POINT& aOffset) override;
    virtual void EnableCopyRect(BOOL aEnable);
    // Moves the parts inside aClip to aTracker (each region only when not empty).
    virtual void FlushUpdate(CUpdateTracker& aTracker, const CRegion& aClip);
    // Moves the parts inside aClip into the record's lists.
    virtual void FlushUpdate(UpdateInfo& aInfo, const CRegion& aClip);
    // Hands everything to aTracker and keeps it.
    virtual void CopyTo(CUpdateTracker& aTracker) const;
    virtual void GetUpdate(UpdateInfo& aInfo) const;
    virtual const CRegion* GetChangedRegion() const;
    virtual const CRegion* GetCachedRegion() const;
    virtual const CRegion* GetCopiedRegion() const;
    virtual BOOL IsEmpty() const;
    virtual void Clear();

private:
    CRegion m_Changed;
    CRegion m_Cached;
    CRegion m_Copied;
    POINT m_CopyOffset = {0, 0};
    BOOL m_CopyEnabled;
};
