#pragma once
// Window places for the viewer's and the bars' tests: a child's rectangle in its parent's client points, and
// rectangles compared with both shown on a mismatch.
#include <gtest/gtest.h>

#include "KwUserWindows.h"

inline RECT AsTestPlaceIn(HWND aWindow)
{
    RECT rect{};
    ::GetWindowRect(aWindow, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(aWindow), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

inline ::testing::AssertionResult AsTestSameRect(const RECT& aGot, const RECT& aWant)
{
    if (aGot.left == aWant.left && aGot.top == aWant.top && aGot.right == aWant.right && aGot.bottom == aWant.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << aGot.left << "," << aGot.top << ")-(" << aGot.right << ","
                                         << aGot.bottom << ") instead of (" << aWant.left << "," << aWant.top << ")-("
                                         << aWant.right << "," << aWant.bottom << ")";
}
