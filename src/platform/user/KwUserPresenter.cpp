#include "KwUserPresenter.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "internal/KwUserInternal.h"

namespace {

std::atomic<const KwPlatformPresenter*> g_Registered{nullptr};
std::atomic<const KwPlatformPresenter*> g_On{nullptr};

bool Wanted()
{
    const char* mode = std::getenv("KW_DISPLAY");
    if (mode != nullptr && std::strcmp(mode, "x11") == 0)
        return true;
    if (mode != nullptr && std::strcmp(mode, "headless") == 0)
        return false;
    const char* display = std::getenv("DISPLAY");
    return std::getenv("KW_TEST_BIN_DIR") == nullptr && display != nullptr && display[0] != 0;
}

void Load()
{
    if (!Wanted())
        return;
    if (g_Registered.load() == nullptr) {
        // Never unloaded: its table must stay.
        if (dlopen("libkwx11.so", RTLD_NOW | RTLD_GLOBAL) == nullptr) {
            const char* why = dlerror();
            KwUserNote(std::string("no presenter (") + (why != nullptr ? why : "libkwx11.so") + "): headless");
            return;
        }
    }
    const KwPlatformPresenter* presenter = g_Registered.load();
    if (presenter == nullptr) {
        KwUserNote("libkwx11.so registered no presenter: headless");
        return;
    }
    if (presenter->m_Open())
        g_On.store(presenter);
}

} // namespace

void KwPlatformSetPresenter(const KwPlatformPresenter* aPresenter)
{
    g_Registered.store(aPresenter);
}

const KwPlatformPresenter* KwPlatformPresenterOn()
{
    static std::once_flag once;
    std::call_once(once, Load);
    return g_On.load();
}

void KwUserPresentChanged(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd)
        return;
    {
        std::lock_guard<std::mutex> lock(KwPlatformWindowMutex());
        if (wnd->m_Parent != nullptr || wnd->m_MessageOnly)
            return;
    }
    KwUserScreenChanged(aWindow);
    if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
        presenter->m_Changed(aWindow);
}

void KwUserPresentPainted(HWND aTopLevel, const RECT& aRect)
{
    if (aRect.right <= aRect.left || aRect.bottom <= aRect.top)
        return;
    KwUserScreenPainted(aTopLevel, aRect);
    if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
        presenter->m_Painted(aTopLevel, aRect);
}

bool KwUserScreenWanted()
{
    if (!Wanted())
        return false;
    KwPlatformPresenterOn();
    return true;
}

HBITMAP KwUserPresentSurface(HWND aTopLevel, int aWidth, int aHeight)
{
    const KwPlatformPresenter* presenter = KwPlatformPresenterOn();
    return presenter != nullptr ? presenter->m_NewSurface(aTopLevel, aWidth, aHeight) : nullptr;
}

void KwUserPresentDrawing(HWND aTopLevel)
{
    if (const KwPlatformPresenter* presenter = KwPlatformPresenterOn())
        presenter->m_Drawing(aTopLevel);
}
