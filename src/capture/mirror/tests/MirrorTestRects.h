#pragma once
// Rectangle comparison for the capture tests.
#include "KwGdiTypes.h"

inline bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
