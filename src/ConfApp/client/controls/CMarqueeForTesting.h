#pragma once
// The marquee's shared banner, which nothing in the client fills: set for the marquee's tests only.
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"

void KwMarqueeSetBannerForTesting(HWND aTarget, RECT aRect, int aOffset, int aStep, int aTextWidth, int aLoops);
// The banner's offset and remaining loops; its state (0 none, 1 running, 2 finished).
int KwMarqueeBannerOffsetForTesting();
int KwMarqueeBannerLoopsForTesting();
int KwMarqueeBannerStateForTesting();
