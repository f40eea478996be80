#pragma once
// Child controls of the conference windows in classes of their own names over a standard control's class, so a
// window's pieces can be found by class. UI thread.
#include "KwPlatformTypes.h"

// A visible child of aParent in class aName, registered on first use as a copy of aBase; null when aBase is unknown.
HWND KwConfCreateSuperclassChild(HWND aParent, const char* aName, const char* aBase, UINT aId);
