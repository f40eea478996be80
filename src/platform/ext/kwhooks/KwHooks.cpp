#include "KwHooks.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "KwUserScreenSource.h"

namespace {

struct CKwHookTarget
{
    DWORD m_ThreadId;
    UINT m_Draw;
    UINT m_Copy;
    UINT m_Mouse;
};

std::mutex g_Mutex;
std::vector<std::unique_ptr<CKwHookTarget>> g_Targets;

LONG Clamp16(LONG aValue)
{
    return std::min<LONG>(std::max<LONG>(aValue, -32768), 32767);
}

void Notice(void* aContext, const RECT* aRect, HCURSOR aCursor)
{
    const CKwHookTarget* target = static_cast<const CKwHookTarget*>(aContext);
    if (aRect == nullptr) {
        PostThreadMessageA(target->m_ThreadId, target->m_Mouse, reinterpret_cast<WPARAM>(aCursor), 0);
        return;
    }
    // Packed as 16-bit values: clamped so that a far rectangle never wraps onto the screen.
    const LONG left = Clamp16(aRect->left), top = Clamp16(aRect->top);
    const LONG right = Clamp16(aRect->right), bottom = Clamp16(aRect->bottom);
    if (right <= left || bottom <= top)
        return;
    const WPARAM w = (static_cast<DWORD>(top & 0xFFFF) << 16) | static_cast<DWORD>(left & 0xFFFF);
    const LPARAM l =
        static_cast<LPARAM>((static_cast<DWORD>(bottom & 0xFFFF) << 16) | static_cast<DWORD>(right & 0xFFFF));
    PostThreadMessageA(target->m_ThreadId, target->m_Draw, w, l);
}

} // namespace

int SetHooks(DWORD aThreadId, UINT aDrawMessage, UINT aCopyMessage, UINT aMouseMessage)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    for (const auto& t : g_Targets) {
        if (t->m_ThreadId == aThreadId)
            return 0;
    }
    auto target = std::make_unique<CKwHookTarget>(CKwHookTarget{aThreadId, aDrawMessage, aCopyMessage, aMouseMessage});
    if (!KwPlatformScreen()->m_Watch(&Notice, target.get()))
        return 0;
    g_Targets.push_back(std::move(target));
    return 1;
}

int UnSetHooks(DWORD aThreadId)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    auto it = std::find_if(g_Targets.begin(), g_Targets.end(),
                           [&](const std::unique_ptr<CKwHookTarget>& t) { return t->m_ThreadId == aThreadId; });
    if (it == g_Targets.end())
        return 0;
    // Returns once no notice of this target is still running, so the target may go.
    KwPlatformScreen()->m_Watch(nullptr, it->get());
    g_Targets.erase(it);
    return 1;
}
