#pragma once
// The copy-data rectangle reports of outside programs: text records of 20 characters, four fields of 5 (a
// decimal number in the first 4, leading blanks allowed, then a separator) giving left, top, right and bottom.
// At most 1024 characters are read, so at most 51 records.
#include <cstddef>
#include <vector>

#include "KwGdiTypes.h"

constexpr unsigned long KW_MIRROR_COPYDATA_TAG = 112233;
constexpr size_t KW_MIRROR_COPYDATA_MAX = 1024;

// Appends the records' rectangles as read (not clipped); how many it appended.
int KwMirrorParseCopyData(const void* aData, size_t aSize, std::vector<RECT>& aRects);
