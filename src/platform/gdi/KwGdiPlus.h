#pragma once
// The start and stop of GDI+ as a counted token: what callers rely on is that it runs between a start and its
// stop. No GDI+ drawing is offered; its callers draw with plain GDI instead.
#include "KwGdiTypes.h"

namespace Gdiplus {

enum Status
{
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    GdiplusNotInitialized = 18
};

struct GdiplusStartupInput
{
    UINT GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};

struct GdiplusStartupOutput
{
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

} // namespace Gdiplus

extern "C" {
// A fresh token (never 0) for version 1; InvalidParameter without a token or input, or for another version.
KW_GDI_EXPORT Gdiplus::Status GdiplusStartup(ULONG_PTR* aToken, const Gdiplus::GdiplusStartupInput* aInput,
                                             Gdiplus::GdiplusStartupOutput* aOutput);
// Ends the start of that token; an unknown token is ignored.
KW_GDI_EXPORT void GdiplusShutdown(ULONG_PTR aToken);
// How many starts have not been stopped yet (for tests).
KW_GDI_EXPORT int KwPlatformGdiplusStarts();
}
