#pragma once
// The outline of a stroked path as a path of its own, for compound lines drawn as region differences and for
// line ends (arrowheads, caps) that pens do not offer. Lives on the caller's stack for one stroke.
#include <vector>

#include "KwGdiTypes.h"

struct QDXPointF
{
    float x, y;
};

struct QDXSegmentF
{
    QDXPointF a, b;
};

// The corners of a segment offset to both sides: left is the side +90 degrees from its direction.
struct QDXOffsetCorners
{
    QDXSegmentF left, right;
};

// The crossing of the line through (a, b)-(c, d) with the line through (e, f)-(g, h); nearly parallel lines give
// the middle of (c, d) and (e, f).
QDXPointF QDXLineIntersection(float aA, float aB, float aC, float aD, float aE, float aF, float aG, float aH);
float QDXDistanceF(const QDXPointF& aFrom, const QDXPointF& aTo);
float QDXDistance(const POINT& aFrom, const POINT& aTo);

class CQDXWidePathBuilder
{
public:
    enum
    {
        kSideFull = 0,
        kSideInner = 1,
        kSideOuter = 2
    };
    enum
    {
        kEndTriangle = 2,
        kEndOpen = 3,
        kEndStealth = 4,
        kEndDiamond = 5,
        kEndOval = 6,
        kEndRoundCap = 17,
        kEndSquareCap = 18
    };

    CQDXWidePathBuilder() = default;
    CQDXWidePathBuilder(const CQDXWidePathBuilder&) = delete;
    CQDXWidePathBuilder& operator=(const CQDXWidePathBuilder&) = delete;

    // aArrowheads: begin style, width code, length code, then the same for the end; null for none. aJoin: 0 round,
    // PS_JOIN_BEVEL, other values miter. Open figures give one ring, closed ones an outer and a reversed inner
    // ring, so that the outline fills by winding.
    bool PathToWidthPath(const POINT* aPoints, const BYTE* aTypes, int aCount, float aPenWidth, int aJoin,
                         const BYTE* aArrowheads, bool aTreatAsClosed, int aSide);
    void SetScale(float aScale) { m_fScale = aScale; }

    const std::vector<POINT>& GetPoints() const { return m_points; }
    const std::vector<BYTE>& GetTypes() const { return m_types; }
    int GetCount() const { return int(m_points.size()); }
    const std::vector<POINT>& GetHeadPoints(bool aEnd) const { return m_head[aEnd].points; }
    const std::vector<BYTE>& GetHeadTypes(bool aEnd) const { return m_head[aEnd].types; }
    bool IsEndReplaced(bool aEnd) const { return m_head[aEnd].replaced; }
    POINT GetReplacement(bool aEnd) const { return m_head[aEnd].replacement; }

    static bool PointOnBothSegments(const QDXSegmentF& aFirst, const QDXSegmentF& aSecond, const QDXPointF& aPoint);
    static QDXOffsetCorners OffsetSegment(float aX1, float aY1, float aX2, float aY2, float aPenWidth);
    static QDXOffsetCorners OffsetSegmentRounded(int aX1, int aY1, int aX2, int aY2, float aPenWidth);
    static QDXSegmentF ExtendSegment(const QDXSegmentF& aSegment, float aBy);
    static QDXSegmentF PerpendicularSegment(const QDXSegmentF& aSegment, float aLength);
    static QDXPointF PointAlongSegment(const QDXSegmentF& aSegment, float aDistance);

    struct Entry
    {
        int x, y;
        BYTE type;
    };
    using Chain = std::vector<Entry>;
    static bool IsWiderThan(const Chain& aFirst, const Chain& aSecond);

private:
    struct Head
    {
        std::vector<POINT> points;
        std::vector<BYTE> types;
        bool replaced = false;
        POINT replacement{};
    };
    struct Figure;

    void AddFigure(const std::vector<POINT>& aPoints, bool aClosed, float aPenWidth, int aJoin, const BYTE* aArrowheads,
                   int aSide);
    static void AddJoin(const QDXSegmentF& aPrevious, const QDXSegmentF& aCurrent, int aJoin, const POINT& aVertex,
                        float aHalfWidth, Chain& aChain);
    void AddLineEnd(Figure& aFigure, bool aEnd, BYTE aStyle, BYTE aWidthCode, BYTE aLengthCode, float aPenWidth);
    void AddRing(const Chain& aChain, bool aReverse);

    std::vector<POINT> m_points;
    std::vector<BYTE> m_types;
    Head m_head[2];
    float m_fScale = 1.0f;
};
