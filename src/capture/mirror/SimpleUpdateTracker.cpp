#include "SimpleUpdateTracker.h"

namespace {

// The copied rectangles in an order that never reads a pixel the same copy wrote before.
void ListCopied(const CRegion& aRegion, const POINT& aOffset, std::vector<RECT>& aList)
{
    aRegion.GetRects(aList, aOffset.x <= 0, aOffset.y <= 0);
}

} // namespace

CSimpleUpdateTracker::CSimpleUpdateTracker(BOOL aCopyEnabled) : m_CopyEnabled(aCopyEnabled) {}

CSimpleUpdateTracker::~CSimpleUpdateTracker() = default;

void CSimpleUpdateTracker::AddChanged(const CRegion& aRegion)
{
    m_Changed.UnionWith(aRegion);
}

void CSimpleUpdateTracker::AddCached(const CRegion& aRegion)
{
    m_Cached.UnionWith(aRegion);
}

void CSimpleUpdateTracker::AddCopied(const CRegion& aRegion, const POINT& aOffset)
{
    if (!m_CopyEnabled) {
        AddChanged(aRegion);
        return;
    }
    // Copies by another offset than the one kept cannot be merged: they count as changes.
    if (m_Copied.IsEmpty()) {
        m_CopyOffset = aOffset;
    }
    if (aOffset.x != m_CopyOffset.x || aOffset.y != m_CopyOffset.y) {
        AddChanged(aRegion);
        return;
    }
    m_Copied.UnionWith(aRegion);
}

void CSimpleUpdateTracker::EnableCopyRect(BOOL aEnable)
{
    m_CopyEnabled = aEnable;
}

void CSimpleUpdateTracker::FlushUpdate(CUpdateTracker& aTracker, const CRegion& aClip)
{
    const CRegion copied = m_Copied.Intersect(aClip);
    const CRegion changed = m_Changed.Intersect(aClip);
    const CRegion cached = m_Cached.Intersect(aClip);
    m_Copied.SubtractWith(aClip);
    m_Changed.SubtractWith(aClip);
    m_Cached.SubtractWith(aClip);
    if (!copied.IsEmpty()) {
        aTracker.AddCopied(copied, m_CopyOffset);
    }
    if (!changed.IsEmpty()) {
        aTracker.AddChanged(changed);
    }
    if (!cached.IsEmpty()) {
        aTracker.AddCached(cached);
    }
}

void CSimpleUpdateTracker::FlushUpdate(UpdateInfo& aInfo, const CRegion& aClip)
{
    m_Copied.SubtractWith(m_Changed);
    aInfo.m_Cached.clear();
    aInfo.m_Copied.clear();
    aInfo.m_Changed.clear();
    const CRegion changed = m_Changed.Intersect(aClip);
    const CRegion copied = m_Copied.Intersect(aClip);
    const CRegion cached = m_Cached.Intersect(aClip);
    m_Changed.SubtractWith(aClip);
    m_Copied.SubtractWith(aClip);
    m_Cached.SubtractWith(aClip);
    changed.GetRects(aInfo.m_Changed, TRUE, TRUE);
    cached.GetRects(aInfo.m_Cached, TRUE, TRUE);
    ListCopied(copied, m_CopyOffset, aInfo.m_Copied);
    aInfo.m_CopyDelta = m_CopyOffset;
}

void CSimpleUpdateTracker::CopyTo(CUpdateTracker& aTracker) const
{
    if (!m_Copied.IsEmpty()) {
        aTracker.AddCopied(m_Copied, m_CopyOffset);
    }
    if (!m_Changed.IsEmpty()) {
        aTracker.AddChanged(m_Changed);
    }
    if (!m_Cached.IsEmpty()) {
        aTracker.AddCached(m_Cached);
    }
}

void CSimpleUpdateTracker::GetUpdate(UpdateInfo& aInfo) const
{
    aInfo.m_Cached.clear();
    aInfo.m_Copied.clear();
    aInfo.m_Changed.clear();
    aInfo.m_CopyDelta = m_CopyOffset;
    ListCopied(m_Copied.Subtract(m_Changed), m_CopyOffset, aInfo.m_Copied);
    m_Changed.GetRects(aInfo.m_Changed, TRUE, TRUE);
    m_Cached.GetRects(aInfo.m_Cached, TRUE, TRUE);
}

const CRegion* CSimpleUpdateTracker::GetChangedRegion() const
{
    return &m_Changed;
}

const CRegion* CSimpleUpdateTracker::GetCachedRegion() const
{
    return &m_Cached;
}

const CRegion* CSimpleUpdateTracker::GetCopiedRegion() const
{
    return &m_Copied;
}

BOOL CSimpleUpdateTracker::IsEmpty() const
{
    return m_Changed.IsEmpty() && m_Cached.IsEmpty() && m_Copied.IsEmpty();
}

void CSimpleUpdateTracker::Clear()
{
    m_Changed.Clear();
    m_Cached.Clear();
    m_Copied.Clear();
}
