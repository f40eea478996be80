#pragma once
// What one capture round found: areas that changed, areas served from a cache, and areas copied from elsewhere on
// the screen by an offset. The operations' order is the layout the capture library's client relies on.
#include <vector>

#include "KwGdiTypes.h"
#include "KwMirrorDriverExport.h"
#include "Region.h"

// The lists that GetUpdate and FlushUpdate fill.
struct UpdateInfo
{
    std::vector<RECT> m_Cached;
    std::vector<RECT> m_Copied;
    POINT m_CopyDelta = {0, 0};
    std::vector<RECT> m_Changed;
};

class KW_MIRROR_EXPORT CUpdateTracker
{
public:
    virtual ~CUpdateTracker() = default;
    virtual void AddChanged(const CRegion& aRegion) = 0;
    virtual void AddCached(const CRegion& aRegion) = 0;
    virtual void AddCopied(const CRegion& aRegion, const POINT& aOffset) = 0;

protected:
    CUpdateTracker() = default;
};
