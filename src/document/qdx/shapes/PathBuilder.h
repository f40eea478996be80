#pragma once
// CPPTAutoShapeRender turns auto-shape geometry (formula and path strings of the geometry table) and freeform node
// lists into captured drawing-layer paths, one QDXPathInfo per bracket. A plain value made on the stack for one
// draw, used by one thread.
#include <vector>

#include "KwGdiTypes.h"

// Paint flags of a path info.
constexpr BYTE kQDXPaintFillStroke = 0;
constexpr BYTE kQDXPaintStrokeOnly = 1;
constexpr BYTE kQDXPaintFillOnly = 2;
constexpr BYTE kQDXPaintFreeformClose = 3;

// One captured path: points in pixels of the shape box and their PT_ types, as GetPath gives them (curves kept).
// The arrays are QDXAlloc memory owned by the record.
struct QDXPathInfo
{
    POINT* points;
    BYTE* types;
    int count;
    BYTE paint;
    BYTE shade;
};

// The DC's path copied into new QDXAlloc arrays (the caller frees both) and dropped from the DC: 1, or 0 (logged)
// for a null DC, an empty path or no memory, with both out arrays null.
int GetPathFromDC(HDC aDc, POINT** aPoints, BYTE** aTypes, int* aCount);

// A path info freed with its arrays; null is ignored.
void QDXFreePathInfo(QDXPathInfo* aInfo);

class CPPTAutoShapeRender
{
public:
    CPPTAutoShapeRender() = default;
    ~CPPTAutoShapeRender();
    CPPTAutoShapeRender(const CPPTAutoShapeRender&) = delete;
    CPPTAutoShapeRender& operator=(const CPPTAutoShapeRender&) = delete;

    void SetFlip(int aHorizontal, int aVertical);
    // Kept for the renderer; the builder does not read them.
    void SetFormats(void* aFill, void* aLine, void* aShadow, void* aEffect, int aWidth, int aHeight);

    // aResults: aCount doubles, zeroed by the caller.
    void EvaluateFormulas(const char* const* aFormulas, int aCount, int aWidth, int aHeight, const double* aAdjusts,
                          int aAdjustCount, double* aResults);
    void EvaluateFormula(const char* aFormula, int aWidth, int aHeight, const double* aAdjusts, int aAdjustCount,
                         int aIndex, double* aResults);
    // False for a null DC; otherwise the path infos are made afresh from every command in turn.
    bool CreatePathInfo(HDC aDc, const char* const* aPaths, int aPathCount, int aWidth, int aHeight,
                        const double* aAdjusts, int aAdjustCount, const double* aResults, int aResultCount);
    // The freeform's nodes (logical units of aDc) with one node type each.
    bool CreateFreeformPathInfo(HDC aDc, WORD aCount, const POINT* aPoints, const BYTE* aCommands);
    // False for an empty command; changes nothing then.
    bool ExecutePathCommand(HDC aDc, const char* aCommand, int aWidth, int aHeight, const double* aAdjusts,
                            int aAdjustCount, const double* aResults, int aResultCount);

    // Null when aIndex is out of range.
    QDXPathInfo* GetPathInfo(int aIndex) const;
    // A deep copy the caller frees with QDXFreePathInfo, or null.
    QDXPathInfo* ClonePathInfo(int aIndex) const;
    void ClearPathInfos();
    int GetPathInfoCount() const { return int(m_pathInfos.size()); }

    void* GetFillDesc() const { return m_fill; }
    void* GetLineDesc() const { return m_line; }
    void* GetShadowDesc() const { return m_shadow; }
    void* GetEffectDesc() const { return m_effect; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

private:
    enum Axis
    {
        kAxisX,
        kAxisY,
        kAxisRelX,
        kAxisRelY,
        kAxisAngle
    };
    double PathCoordinate(const char* aToken, double aValue, double aDimension, Axis aAxis) const;
    void MakePathInfo(HDC aDc, BYTE aPaint, BYTE aShade);
    void Quadrant(HDC aDc, int aX2, int aY2, bool aVertical);
    void FittedArc(HDC aDc, double aStart, double aEnd, int aLeft, int aTop, int aRight, int aBottom);

    bool m_pathOpen = false;
    POINT m_current{0, 0};
    bool m_noFill = false;
    bool m_noStroke = false;
    int m_shade = 100;
    int m_flipH = 0;
    int m_flipV = 0;
    std::vector<QDXPathInfo*> m_pathInfos;
    void* m_fill = nullptr;
    void* m_line = nullptr;
    void* m_shadow = nullptr;
    void* m_effect = nullptr;
    int m_width = 0;
    int m_height = 0;
};
