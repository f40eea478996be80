/*
 * Copies an existing window class under a new name when that name is not registered yet, then
 * creates a child window of it.
 */
#include "ConfSuperclass.h"

#include "KwUserWindows.h"

HWND KwConfCreateSuperclassChild(HWND aParent, const char* aName, const char* aBase, UINT aId)
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof(existing);
    if (!::GetClassInfoExA(nullptr, aName, &existing)) {
        WNDCLASSEXA base{};
        base.cbSize = sizeof(base);
        if (!::GetClassInfoExA(nullptr, aBase, &base)) {
            return nullptr;
        }
        // Only the name and instance change, so the copy keeps the base class's window procedure.
        base.lpszClassName = aName;
        base.hInstance = nullptr;
        if (::RegisterClassExA(&base) == 0) {
            return nullptr;
        }
    }
    return ::CreateWindowExA(0, aName, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, aParent,
                             reinterpret_cast<HMENU>(static_cast<UINT_PTR>(aId)), nullptr, nullptr);
}
