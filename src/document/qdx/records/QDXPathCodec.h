#pragma once
// The compact point form of path records: a type byte per point marked with its coordinate encoding, run-length
// coded as (count, byte) pairs, and 0 to 4 coordinate bytes per point.
#include <cstdint>
#include <vector>

#include "KwPlatformTypes.h"
#include "util/QDXGeometry.h"

struct QDXPathCode
{
    std::vector<BYTE> m_runs; // (count, marked type byte) pairs
    std::vector<BYTE> m_coordinates;
};

void QDXEncodePathPoints(const QDXPoint* aPoints, const BYTE* aTypes, int aCount, QDXPathCode* aOut);
// False when the runs do not cover exactly aCount points or the coordinate bytes run short; aPoints and aTypes
// hold aCount entries.
bool QDXDecodePathPoints(const BYTE* aRuns, DWORD aRunLength, const BYTE* aCoordinates, DWORD aCoordinateLength,
                         int aCount, QDXPoint* aPoints, BYTE* aTypes, DWORD* aCoordinatesUsed);
// The coordinate bytes that the runs call for; -1 when they do not cover exactly aCount points.
int64_t QDXPathCoordinateLength(const BYTE* aRuns, DWORD aRunLength, int aCount);
