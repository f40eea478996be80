#include "CAsClipboardWatcher.h"

#include <cstring>

#include "CAsMgrBase.h"
#include "KwLog.h"
#include "KwUserClipboard.h"
#include "KwUserWindows.h"

namespace {

constexpr char kClassName[] = "KwAsClipboardWatcher";
constexpr size_t kMostText = 32768;

void RegisterWatcherClass(WNDPROC aProc)
{
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = aProc;
    wc.lpszClassName = kClassName;
    RegisterClassExA(&wc);
}

} // namespace

CAsClipboardWatcher::CAsClipboardWatcher(CAsMgrBase& aMgr) : m_Mgr(aMgr)
{
    RegisterWatcherClass(&CAsClipboardWatcher::WindowProc);
    m_hWnd = CreateWindowExA(0, kClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
    if (m_hWnd == nullptr)
        KW_ERROR_TRACE("CAsClipboardWatcher, no window");
}

CAsClipboardWatcher::~CAsClipboardWatcher()
{
    if (m_hWnd != nullptr)
        DestroyWindow(m_hWnd);
}

LRESULT CALLBACK CAsClipboardWatcher::WindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* self = reinterpret_cast<CAsClipboardWatcher*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
    switch (aMessage) {
    case WM_CREATE: {
        self = static_cast<CAsClipboardWatcher*>(reinterpret_cast<const CREATESTRUCTA*>(aLParam)->lpCreateParams);
        SetWindowLongPtrA(aWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = aWindow;
        // Joining the chain brings a notice at once: what was copied before control began stays here.
        self->m_bOwnChange = true;
        self->m_hNext = SetClipboardViewer(aWindow);
        self->m_bOwnChange = false;
        return 0;
    }
    case WM_DESTROY:
        if (self != nullptr) {
            ChangeClipboardChain(aWindow, self->m_hNext);
            self->m_hNext = nullptr;
            self->m_hWnd = nullptr;
        }
        return 0;
    case WM_CHANGECBCHAIN:
        if (self != nullptr) {
            if (reinterpret_cast<HWND>(aWParam) == self->m_hNext)
                self->m_hNext = reinterpret_cast<HWND>(aLParam);
            else if (self->m_hNext != nullptr)
                SendMessageA(self->m_hNext, aMessage, aWParam, aLParam);
        }
        return 0;
    case WM_DRAWCLIPBOARD:
        if (self != nullptr) {
            if (self->m_hNext != nullptr)
                SendMessageA(self->m_hNext, aMessage, 0, 0);
            if (!self->m_bOwnChange)
                self->SendLocalText();
            self->m_bOwnChange = false;
        }
        return 0;
    default:
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
}

void CAsClipboardWatcher::SendLocalText()
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(m_hWnd))
        return;
    std::string text;
    HANDLE data = GetClipboardData(CF_TEXT);
    const char* bytes = data != nullptr ? static_cast<const char*>(GlobalLock(data)) : nullptr;
    if (bytes != nullptr) {
        const size_t size = GlobalSize(data);
        text.assign(bytes, strnlen(bytes, size));
        GlobalUnlock(data);
    }
    CloseClipboard();
    if (text.empty() || text.size() > kMostText)
        return;
    CAsUnit unit;
    unit.m_Type = AS_UNIT_CLIPBOARD;
    unit.m_Format = CF_TEXT;
    unit.m_Bytes = text;
    if (m_Mgr.SendUnit(m_Mgr.GetPartnerSid(), unit, DATA_PRIORITY_HIGH) != 0)
        KW_WARNING_TRACE("CAsClipboardWatcher::SendLocalText, not sent, len=" << static_cast<unsigned>(text.size()));
}

void CAsClipboardWatcher::Write(BYTE aFormat, const std::string& aText)
{
    if (m_hWnd == nullptr || !OpenClipboard(m_hWnd))
        return;
    m_bOwnChange = true;
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, aText.size() + 1);
    char* bytes = memory != nullptr ? static_cast<char*>(GlobalLock(memory)) : nullptr;
    if (bytes != nullptr) {
        std::memcpy(bytes, aText.data(), aText.size());
        bytes[aText.size()] = '\0';
        GlobalUnlock(memory);
        SetClipboardData(aFormat, memory);
    } else if (memory != nullptr) {
        GlobalFree(memory);
    }
    CloseClipboard();
}
