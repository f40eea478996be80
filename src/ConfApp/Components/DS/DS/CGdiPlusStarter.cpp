/*
 * Keeps one GDI+ session for its callers by counting instances: AddInstance starts it and stores
 * the token, and the ReleaseInstance that brings the count to zero shuts it down.
 */
#include "CGdiPlusStarter.h"

#include "DsDrawFunctions.h"
#include "KwGdiPlus.h"

int CGdiPlusStarter::s_nCount = 0;
ULONG_PTR CGdiPlusStarter::s_nToken = 0;

void CGdiPlusStarter::AddInstance()
{
    ++s_nCount;
    // A failed startup leaves the token 0, so the next instance added tries again.
    if (s_nToken == 0 && GetOSVersionCode() > 6) {
        Gdiplus::GdiplusStartupInput input;
        ULONG_PTR token = 0;
        if (GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok)
            s_nToken = token;
    }
}

int CGdiPlusStarter::ReleaseInstance()
{
    --s_nCount;
    if (s_nToken != 0 && s_nCount <= 0 && GetOSVersionCode() > 6) {
        GdiplusShutdown(s_nToken);
        s_nToken = 0;
        s_nCount = 0;
    }
    return s_nCount;
}
