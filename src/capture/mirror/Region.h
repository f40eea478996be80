#pragma once
// A set of screen pixels kept as non-overlapping rectangles in y-x bands (bands top-down, rectangles of a band left
// to right), over the X client library's region functions; no display is needed. Coordinates inside a region are
// signed 16-bit: every rectangle is clamped to that range before it enters, so nothing wraps. Rectangles are
// (left, top, right, bottom) with right and bottom exclusive. Not thread-safe: one owner at a time.
#include <cstddef>
#include <vector>

#include "KwGdiTypes.h"
#include "KwMirrorDriverExport.h"

struct _XRegion;

class KW_MIRROR_EXPORT CRegion
{
public:
    CRegion();
    explicit CRegion(const RECT& aRect);
    CRegion(const CRegion& aOther);
    CRegion& operator=(const CRegion& aOther);
    ~CRegion();

    // Empties the region, its bounding box included.
    void Clear();
    // Makes the region exactly aRect (empty for an empty rectangle).
    void Reset(const RECT& aRect);
    void Translate(int aDx, int aDy);
    // Unites one rectangle in; an empty one changes nothing.
    void AddRect(const RECT& aRect);
    // Makes the region the union of aCount rectangles. In a region's own order (bands top-down, the rectangles of
    // a band left to right and apart, as GetRects(TRUE, TRUE) lists them) they are taken in one pass; in any other
    // order they are united in pairs.
    void SetRects(const RECT* aRects, size_t aCount);

    void IntersectWith(const CRegion& aOther);
    void UnionWith(const CRegion& aOther);
    void SubtractWith(const CRegion& aOther);
    CRegion Intersect(const CRegion& aOther) const;
    CRegion Union(const CRegion& aOther) const;
    CRegion Subtract(const CRegion& aOther) const;

    bool IsEmpty() const;
    // (0, 0, 0, 0) for an empty region.
    RECT GetBoundingRect() const;
    int GetRectCount() const;
    // Appends the rectangles in the order the flags ask: (1, 1) top-down left to right, (0, 0) bottom-up right to
    // left, (1, 0) bottom-up left to right, (0, 1) top-down right to left. TRUE when it appended any.
    BOOL GetRects(std::vector<RECT>& aList, BOOL aLeftToRight, BOOL aTopDown) const;

private:
    _XRegion* m_Region;
};
