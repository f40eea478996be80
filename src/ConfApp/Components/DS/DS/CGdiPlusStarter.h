#pragma once
// GDI+ runs from the first component instance made on a system of version code above 6 until the last one goes.
// User-interface thread.
#include "KwPlatformTypes.h"

class CGdiPlusStarter
{
public:
    static void AddInstance();
    // The count left.
    static int ReleaseInstance();
    static bool IsRunning() { return s_nToken != 0; }

private:
    static int s_nCount;
    static ULONG_PTR s_nToken;
};
