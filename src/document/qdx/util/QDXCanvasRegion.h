#pragma once
// The outline of what a canvas holds as a set of pixels: y-x banded boxes over the X client library's regions
// (no display connection), with 16-bit coordinates; anything beyond that range is clamped to it.
#include <cstdint>
#include <vector>

struct _XRegion;

struct QDXRegionRect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    bool operator==(const QDXRegionRect&) const = default;
};

class QDXRegion
{
public:
    QDXRegion();
    QDXRegion(int aLeft, int aTop, int aRight, int aBottom);
    QDXRegion(const QDXRegion& aOther);
    QDXRegion& operator=(const QDXRegion& aOther);
    ~QDXRegion();

    void Clear();
    // An empty rectangle leaves the region empty.
    void SetRect(int aLeft, int aTop, int aRight, int aBottom);
    void Union(const QDXRegion& aOther);
    QDXRegion operator+(const QDXRegion& aOther) const;
    bool IsEmpty() const;
    QDXRegionRect GetBounds() const;
    // Replaces the region with rows of runs, each one pixel high, given row by row from the top and left to right
    // inside a row, without overlaps: the banded form is built in one pass, rows with the same runs as the row
    // above joining its band, as the unions of the runs one by one would leave them.
    void SetFromRows(const std::vector<QDXRegionRect>& aRuns);
    // The boxes in the region's own order (bands top to bottom, left to right inside a band).
    int GetBoxCount() const;
    QDXRegionRect GetBox(int aIndex) const;

private:
    _XRegion* m_pRegion;
};

// Appends the region's boxes band by band: bands from the top when aVerticalForward, from the bottom otherwise;
// inside a band left to right when aHorizontalForward. True when aOut is not empty afterwards.
bool QDXRectListOffsetSweep(const QDXRegion& aRegion, std::vector<QDXRegionRect>& aOut, bool aHorizontalForward,
                            bool aVerticalForward);
