#include "ClippedUpdateTracker.h"

CClippedUpdateTracker::CClippedUpdateTracker(CUpdateTracker& aChild, const CRegion& aClip)
    : m_Child(aChild), m_Clip(aClip)
{}

void CClippedUpdateTracker::AddChanged(const CRegion& aRegion)
{
    m_Child.AddChanged(aRegion.Intersect(m_Clip));
}

void CClippedUpdateTracker::AddCached(const CRegion& aRegion)
{
    m_Child.AddCached(aRegion.Intersect(m_Clip));
}

void CClippedUpdateTracker::AddCopied(const CRegion& aRegion, const POINT& aOffset)
{
    const CRegion clipped = aRegion.Intersect(m_Clip);
    if (clipped.IsEmpty()) {
        return;
    }
    // The part whose source lies inside the clip as well.
    CRegion part(clipped);
    part.Translate(-aOffset.x, -aOffset.y);
    part.IntersectWith(m_Clip);
    part.Translate(aOffset.x, aOffset.y);
    if (!part.IsEmpty()) {
        m_Child.AddCopied(part, aOffset);
    }
    // Only what lies inside the clip goes on, as a change where the source was outside.
    const CRegion rest = clipped.Subtract(part);
    if (!rest.IsEmpty()) {
        m_Child.AddChanged(rest);
    }
}

void CClippedUpdateTracker::SetClipRegion(const CRegion& aRegion)
{
    m_Clip = aRegion;
}
