// One more library that carries the skinned menus' sources, for the test that the copies keep apart. Built twice,
// with UN_PROBE naming the copy.
#include "UNMenuSkinForTesting.h"
#include "UNTrackPopupMenu.h"

#define UN_PROBE_JOIN2(a, b) a##b
#define UN_PROBE_JOIN(a, b) UN_PROBE_JOIN2(a, b)
#define UN_PROBE_EXPORT extern "C" __attribute__((visibility("default")))

// This carrier's version classifier: Windows XP, so that its menus are skinned.
int GetOSVersionCode()
{
    return 7;
}

UN_PROBE_EXPORT int UN_PROBE_JOIN(UN_PROBE, _Track)(HMENU aMenu, int aX, int aY, HWND aOwner)
{
    return UNTrackPopupMenu(aMenu, TPM_RETURNCMD, aX, aY, aOwner, nullptr);
}

UN_PROBE_EXPORT HHOOK UN_PROBE_JOIN(UN_PROBE, _Hook)()
{
    return UNMenuSkinHook();
}
