/*
 * Looks up the geometry of an auto shape by its type number and serves its adjust values. The rows
 * are constant and are reached through an index built at compile time, so a lookup needs neither a
 * search nor a lock. The renderer takes formulas and paths from a row and has the stored adjusts
 * scaled to pixels, while the default, range and pin functions work on the stored values before
 * any scaling.
 */
#include "shapes/GeometryTable.h"

#include <algorithm>
#include <array>

#include "util/QDXTrace.h"

namespace {

// One type's geometry. The four adjust arrays run in parallel and must each hold adjustCount
// entries, since the functions below read that many from them.
struct QDXGeometryRow
{
    int type;
    const char* name; // logged when the row is served; null for most
    int adjustCount;
    const int* references;
    const int* defaults;
    const int* lowest;
    const int* highest;
    int formulaCount;
    const char* const* formulas;
    int pathCount;
    const char* const* paths;
};

#include "shapes/GeometryRows.inc"

// The highest type number the index can hold. A row with a higher type needs this raised; until
// then the index doesn't compile, because the write would fall outside the array during constant
// evaluation.
constexpr int kLastType = 213;

// Type number to row position (-1: no row), so that a lookup is one index.
constexpr std::array<short, kLastType + 1> MakeIndex()
{
    std::array<short, kLastType + 1> index{};
    for (short& slot : index)
        slot = -1;
    // If two rows had the same type, the later one would win.
    for (size_t i = 0; i < sizeof(kRows) / sizeof(kRows[0]); ++i)
        index[size_t(kRows[i].type)] = short(i);
    return index;
}
constexpr std::array<short, kLastType + 1> kIndex = MakeIndex();

// Returns null for a negative type, one above kLastType or one without a row. The range is tested
// first because the type is used as an array index.
const QDXGeometryRow* FindRow(int aType)
{
    if (aType < 0 || aType > kLastType || kIndex[size_t(aType)] < 0)
        return nullptr;
    return &kRows[kIndex[size_t(aType)]];
}

} // namespace

int GetPPTAutoShapeRenderInfo(int aType, int* aAdjustCount, const int** aAdjustReferences, int* aFormulaCount,
                              const char* const** aFormulas, int* aPathCount, const char* const** aPaths)
{
    const QDXGeometryRow* row = FindRow(aType);
    if (row == nullptr) {
        QDXTrace("GetPPTAutoShapeRenderInfo(). AUTOSHAPE_NOT_IMPLEMENTED");
        return 0;
    }
    if (row->name != nullptr)
        QDXTrace("%s", row->name);
    *aAdjustCount = row->adjustCount;
    *aAdjustReferences = row->references;
    *aFormulaCount = row->formulaCount;
    *aFormulas = row->formulas;
    *aPathCount = row->pathCount;
    *aPaths = row->paths;
    return 1;
}

// A code that isn't listed counts as width. kQDXAdjustOne makes the value independent of the box,
// as an angle needs: a stored 450000000 comes out as 45 whatever the size.
int QDXAdjustReference(int aCode, int aWidth, int aHeight)
{
    switch (aCode) {
    case kQDXAdjustHeight:
        return aHeight;
    case kQDXAdjustMin:
        return std::min(aWidth, aHeight);
    case kQDXAdjustMax:
        return std::max(aWidth, aHeight);
    case kQDXAdjustOne:
        return 1;
    default:
        return aWidth;
    }
}

// In a box of 200 by 100 with the smaller side as reference, a stored 2500000 becomes 100 x 0.25 =
// 25 pixels. aOut needs room for aCount values.
void QDXScaleAutoShapeAdjusts(const int* aReferences, const int* aStored, int aCount, int aWidth, int aHeight,
                              double* aOut)
{
    const int width = std::max(aWidth, 1), height = std::max(aHeight, 1);
    for (int i = 0; i < aCount; ++i)
        aOut[i] = double(QDXAdjustReference(aReferences[i], width, height)) * (double(aStored[i]) / kQDXAdjustScale);
}

// Decided by number alone, without the table, so a type below 202 that isn't listed gives true
// even if it has no row.
bool QDXIsClosedAutoShapeType(int aType)
{
    switch (aType) {
    case 19:
    case 20:
    case 25:
    case 41:
    case 42:
    case 45:
    case 46:
    case 47:
    case 48:
    case 60:
    case 99:
    case 100:
    case 105:
    case 106:
    case 107:
    case 108:
    case 160:
    case 166:
    case 179:
        return false;
    default:
        return aType < 202;
    }
}

int QDXAutoShapeDefaultAdjusts(int aType, int* aValues, int aMaximum)
{
    const QDXGeometryRow* row = FindRow(aType);
    if (row == nullptr || aValues == nullptr)
        return 0;
    // Writes no more than the caller has room for; the return value is the number written, which
    // can be smaller than the row's count.
    const int count = std::min(row->adjustCount, aMaximum);
    std::copy(row->defaults, row->defaults + count, aValues);
    return count;
}

int QDXAutoShapeAdjustRanges(int aType, int* aLowest, int* aHighest, int aMaximum)
{
    const QDXGeometryRow* row = FindRow(aType);
    if (row == nullptr || aLowest == nullptr || aHighest == nullptr)
        return 0;
    const int count = std::min(row->adjustCount, aMaximum);
    std::copy(row->lowest, row->lowest + count, aLowest);
    std::copy(row->highest, row->highest + count, aHighest);
    return count;
}

// Everything is checked before the first write, so a result of -1 leaves the values untouched,
// while 0 means that all were already in range.
int QDXPinAutoShapeAdjusts(int aType, int* aValues, int aCount)
{
    const QDXGeometryRow* row = FindRow(aType);
    if (row == nullptr || row->adjustCount != aCount || (aCount > 0 && aValues == nullptr)) {
        QDXTrace("QDXPinAutoShapeAdjusts(). Type:%d Count:%d has no row", aType, aCount);
        return -1;
    }
    int pinned = 0;
    for (int i = 0; i < aCount; ++i) {
        // With a range of 0 to 5000000, a stored 7000000 becomes 5000000 and counts as one pinned
        // value.
        const int value = std::clamp(aValues[i], row->lowest[i], row->highest[i]);
        if (value != aValues[i]) {
            QDXTrace("QDXPinAutoShapeAdjusts(). Type:%d Adjust:%d Value:%d out of range", aType, i, aValues[i]);
            aValues[i] = value;
            ++pinned;
        }
    }
    return pinned;
}

int QDXAutoShapeTypes(const int** aTypes)
{
    *aTypes = kRowTypes;
    return int(sizeof(kRowTypes) / sizeof(kRowTypes[0]));
}
