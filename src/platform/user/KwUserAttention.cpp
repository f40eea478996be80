/*
 * Keeps, for the whole process, which top-level windows are asking for the user's attention.
 * FlashWindow adds or removes a window's entry and reports a change of the asking state through
 * KwUserPresentChanged; the two query functions read the entry, and KwUserForgetAttention drops
 * it. All access goes through one mutex, which is released before any report.
 */
#include <map>
#include <mutex>

#include "KwUserInput.h"
#include "KwUserWindows.h"
#include "internal/KwUserInternal.h"

namespace {

struct CKwAttention
{
    bool m_Asked = false; // attention asked for and not yet withdrawn
    bool m_Flashed = false; // the caption shows the other look
};

struct CKwAttentionTable
{
    std::mutex m_Mutex;
    std::map<HWND, CKwAttention> m_Windows; // top-level windows that asked, by handle
};

CKwAttentionTable& Table()
{
    // Never destroyed: windows may still go while static destructors run at exit.
    static CKwAttentionTable* table = new CKwAttentionTable;
    return *table;
}

} // namespace

BOOL FlashWindow(HWND aWindow, BOOL aInvert)
{
    if (!IsWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // Entries are stored under the root, so a child's call marks its top-level window. The query
    // functions look up the handle exactly as given.
    HWND root = KwUserRoot(aWindow);
    const BOOL wasActive = GetActiveWindow() == root ? TRUE : FALSE;
    bool changed;
    {
        CKwAttentionTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        auto it = table.m_Windows.find(root);
        const bool asked = it != table.m_Windows.end() && it->second.m_Asked;
        if (aInvert) {
            CKwAttention& state = table.m_Windows[root];
            state.m_Asked = true;
            state.m_Flashed = !state.m_Flashed;
        } else if (it != table.m_Windows.end()) {
            table.m_Windows.erase(it);
        }
        // Only a switch between asking and not asking counts. TRUE, TRUE, FALSE reports the first
        // and third call; the second only turns m_Flashed back to false.
        changed = asked != (aInvert != FALSE);
    }
    // Called without the lock, because the mutex is not recursive and a query of this table from
    // inside the call would deadlock.
    if (changed) {
        KwUserPresentChanged(root);
    }
    return wasActive;
}

bool KwPlatformWindowAttention(HWND aWindow)
{
    CKwAttentionTable& table = Table();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    auto it = table.m_Windows.find(aWindow);
    return it != table.m_Windows.end() && it->second.m_Asked;
}

bool KwPlatformWindowFlashed(HWND aWindow)
{
    CKwAttentionTable& table = Table();
    std::lock_guard<std::mutex> lock(table.m_Mutex);
    auto it = table.m_Windows.find(aWindow);
    return it != table.m_Windows.end() && it->second.m_Flashed;
}

void KwUserForgetAttention(HWND aWindow, bool aPresent)
{
    bool had;
    {
        CKwAttentionTable& table = Table();
        std::lock_guard<std::mutex> lock(table.m_Mutex);
        had = table.m_Windows.erase(aWindow) != 0;
    }
    if (had && aPresent) {
        KwUserPresentChanged(aWindow);
    }
}
