// The library's entry points: an instance is an application object, its handle the object's address.
#include "CDsApplication.h"
#include "CDsComponent.h"
#include "CGdiPlusStarter.h"
#include "ComponentContract.h"
#include "DsDisplayScale.h"
#include "KwGdiDc.h"
#include "KwLog.h"
#include "KwPlatformErrors.h"
#include "KwUserPaint.h"

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    KW_INFO_TRACE("DS Enter:  VTNewInstance(). hWndParent = " << static_cast<const void*>(aParent));
    CDsApplication* app = new (std::nothrow) CDsApplication;
    if (app == nullptr) {
        KW_ERROR_TRACE("DS VTNewInstance(). pApp = NULL, GetLastError() =" << GetLastError());
        return 0;
    }
    app->m_hParentWnd = aParent;
    (void)app->CreateWindows();
    CGdiPlusStarter::AddInstance();
    KW_INFO_TRACE("DS Begin:  VTNewInstance(). hWndParent = " << static_cast<const void*>(aParent)
                                                              << ", hComponent = " << static_cast<const void*>(app));
    return reinterpret_cast<DWORD_PTR>(app);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    KW_INFO_TRACE("DS End:  VTDeleteInstance(). hComponent = " << reinterpret_cast<const void*>(aInstance));
    CGdiPlusStarter::ReleaseInstance();
    if (aInstance != 0)
        reinterpret_cast<CDsApplication*>(aInstance)->Destroy();
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    return reinterpret_cast<CDsApplication*>(aInstance)->GetComponent();
}

void DsGetDisplayScale(double* aHorizontal, double* aVertical)
{
    HDC dc = GetDC(nullptr);
    int widthMm = GetDeviceCaps(dc, HORZSIZE);
    int heightMm = GetDeviceCaps(dc, VERTSIZE);
    const int widthPx = GetDeviceCaps(dc, HORZRES);
    const int heightPx = GetDeviceCaps(dc, VERTRES);
    if (widthMm == 0)
        widthMm = 320;
    if (heightMm == 0)
        heightMm = 240;
    const double h = widthPx != 0 ? static_cast<double>(widthMm) / widthPx * 20.0 : 0.0;
    const double v = heightPx != 0 ? static_cast<double>(heightMm) / heightPx * 20.0 : 0.0;
    if (aHorizontal != nullptr)
        *aHorizontal = h > 0.0 ? h : 1.0;
    if (aVertical != nullptr)
        *aVertical = v > 0.0 ? v : 1.0;
    ReleaseDC(nullptr, dc);
}
