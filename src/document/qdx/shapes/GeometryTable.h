#pragma once
// The auto-shape geometry table: for each supported shape type, how its adjust values scale, the formulas that turn
// them into pixel lengths and the path commands that draw its outline (language of CPPTAutoShapeRender). Static,
// read-only data; every call may come from any thread.

// Adjust reference codes: the box dimension an adjust value is a fraction of.
constexpr int kQDXAdjustWidth = 0;
constexpr int kQDXAdjustHeight = 1;
constexpr int kQDXAdjustMin = 2;
constexpr int kQDXAdjustMax = 3;
constexpr int kQDXAdjustOne = 4;

// Stored adjust values are the automation adjustment value times this.
constexpr double kQDXAdjustScale = 10000000.0;

// For a type with a row: writes pointers into the static table (never freed), logs the row's name when it has
// one, returns 1. For any other type: logs "GetPPTAutoShapeRenderInfo(). AUTOSHAPE_NOT_IMPLEMENTED", leaves the
// outputs untouched and returns 0.
int GetPPTAutoShapeRenderInfo(int aType, int* aAdjustCount, const int** aAdjustReferences, int* aFormulaCount,
                              const char* const** aFormulas, int* aPathCount, const char* const** aPaths);

int QDXAdjustReference(int aCode, int aWidth, int aHeight);
// The adjust values as the formulas see them (#i): reference dimension x stored value / 10,000,000, with width and
// height the box in pixels, each taken as at least 1.
void QDXScaleAutoShapeAdjusts(const int* aReferences, const int* aStored, int aCount, int aWidth, int aHeight,
                              double* aOut);

// Whether the importers bring a shape of this type in as a native auto shape.
bool QDXIsClosedAutoShapeType(int aType);

// What a freshly inserted shape of the type carries, as stored values (fractions or degrees times 10,000,000),
// and the range each value may take. 0 (nothing written) for a type without a row.
int QDXAutoShapeDefaultAdjusts(int aType, int* aValues, int aMaximum);
int QDXAutoShapeAdjustRanges(int aType, int* aLowest, int* aHighest, int aMaximum);

// Pins every stored value outside its row's range to the nearest end and logs each one
// ("QDXPinAutoShapeAdjusts(). Type:%d Adjust:%d Value:%d out of range"). Returns how many were pinned, or -1 (logged)
// for a type without a row or a count that is not the row's.
int QDXPinAutoShapeAdjusts(int aType, int* aValues, int aCount);

// Every type that has a row, in increasing order; for tests and sheets of all shapes.
int QDXAutoShapeTypes(const int** aTypes);
