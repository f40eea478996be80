#pragma once
// Forwards to a child tracker what lies inside its clip region; a copy whose source leaves the clip becomes, for
// that part, a change.
#include "UpdateTracker.h"

class KW_MIRROR_EXPORT CClippedUpdateTracker : public CUpdateTracker
{
public:
    // aChild must outlive this tracker.
    CClippedUpdateTracker(CUpdateTracker& aChild, const CRegion& aClip);

    void AddChanged(const CRegion& aRegion) override;
    void AddCached(const CRegion& aRegion) override;
    void AddCopied(const CRegion& aRegion, const POINT& aOffset) override;
    void SetClipRegion(const CRegion& aRegion);

private:
    CUpdateTracker& m_Child;
    CRegion m_Clip;
};
