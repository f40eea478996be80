/*
 * Hosts COM controls in windows. Creating a window of the registered class resolves its text to a
 * class id, creates the object and keeps it in a map by window until WM_NCDESTROY. Names come from
 * a second map, so a name must be registered before a window that uses it is created. One mutex
 * guards both maps and is let go before a control is created, notified or released.
 */
#include "KwPlatformAxHost.h"

#include <cctype>
#include <map>
#include <mutex>
#include <string>

#include "KwPlatformErrors.h"
#include "KwPlatformGuid.h"
#include "KwPlatformMsgQueue.h"

const IID IID_IKwHostedControl = {0x6B1E5C42, 0x3D2A, 0x4F7E, {0x9A, 0x51, 0x2C, 0x7D, 0x11, 0xB0, 0x48, 0xE3}};

namespace {

// Not recursive: code that holds it must not call ClassOfName or AtlAxGetControl, which lock it
// again.
std::mutex g_lock;
std::map<std::string, CLSID>& ProgIds()
{
    // Built on first use, so a registration made while another source file's statics are
    // initialised finds it ready.
    static std::map<std::string, CLSID> names;
    return names;
}
// The control of each host window, with the host's reference.
std::map<HWND, IUnknown*>& Controls()
{
    static std::map<HWND, IUnknown*> controls;
    return controls;
}

std::string Lower(const std::string& aText)
{
    std::string lower = aText;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// Writes aClass only after the whole text has parsed; a failure leaves the caller's value alone.
bool ParseClassId(const std::string& aText, CLSID* aClass)
{
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (aText.size() != 38 || aText[0] != '{' || aText[37] != '}')
        return false;
    unsigned char bytes[16];
    size_t at = 1;
    for (int i = 0; i < 16; ++i) {
        // Dashes fall between whole bytes, so testing before each byte is enough: four bytes from
        // index 1 end at 9, two more after the dash end at 14.
        if (at == 9 || at == 14 || at == 19 || at == 24) {
            if (aText[at] != '-')
                return false;
            ++at;
        }
        int value = 0;
        for (int k = 0; k < 2; ++k) {
            const char c = aText[at++];
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return false;
            // For "7F" the value goes from 7 to 7 * 16 + 15 = 127.
            value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
        }
        bytes[i] = static_cast<unsigned char>(value);
    }
    // The text gives the highest byte first, so shifts build the fields whatever the machine's
    // byte order.
    aClass->Data1 = (static_cast<DWORD>(bytes[0]) << 24) | (static_cast<DWORD>(bytes[1]) << 16) |
                    (static_cast<DWORD>(bytes[2]) << 8) | bytes[3];
    aClass->Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    aClass->Data3 = static_cast<WORD>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        aClass->Data4[i] = bytes[8 + i];
    return true;
}

// Null gives an empty text, and each unit outside ASCII becomes '?'.
std::string Narrow(LPCOLESTR aText)
{
    std::string text;
    for (; aText != nullptr && *aText != 0; ++aText)
        text.push_back(*aText < 0x80 ? static_cast<char>(*aText) : '?');
    return text;
}

// The registry form is tried first, without the lock; only other texts are looked up as names.
bool ClassOfName(const std::string& aName, CLSID* aClass)
{
    if (ParseClassId(aName, aClass))
        return true;
    std::lock_guard<std::mutex> lock(g_lock);
    const auto found = ProgIds().find(Lower(aName));
    if (found == ProgIds().end())
        return false;
    *aClass = found->second;
    return true;
}

LRESULT CALLBACK HostProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_CREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(aLParam);
        CLSID control{};
        IUnknown* object = nullptr;
        if (create != nullptr && create->lpszName != nullptr && ClassOfName(create->lpszName, &control) &&
            CoCreateInstance(control, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void**>(&object)) ==
                S_OK) {
            {
                // The reference from CoCreateInstance passes to the map. Storing it before
                // SetHostWindow lets the control already be found through AtlAxGetControl during
                // that call.
                std::lock_guard<std::mutex> lock(g_lock);
                Controls()[aWindow] = object;
            }
            IKwHostedControl* hosted = nullptr;
            if (object->QueryInterface(IID_IKwHostedControl, reinterpret_cast<void**>(&hosted)) == S_OK) {
                hosted->SetHostWindow(aWindow);
                hosted->Release();
            }
        }
        return 0;
    }
    if (aMessage == WM_NCDESTROY) {
        IUnknown* object = nullptr;
        {
            // Once the entry is gone AtlAxGetControl fails for this window, and the host's
            // reference is held by object alone until the release below.
            std::lock_guard<std::mutex> lock(g_lock);
            const auto found = Controls().find(aWindow);
            if (found != Controls().end()) {
                object = found->second;
                Controls().erase(found);
            }
        }
        if (object != nullptr) {
            IKwHostedControl* hosted = nullptr;
            if (object->QueryInterface(IID_IKwHostedControl, reinterpret_cast<void**>(&hosted)) == S_OK) {
                hosted->SetHostWindow(nullptr);
                hosted->Release();
            }
            object->Release();
        }
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

} // namespace

BOOL AtlAxWinInit()
{
    // The initialiser runs once even when threads call together, so later calls register nothing.
    static const bool registered = [] {
        WNDCLASSA host = {};
        host.lpfnWndProc = &HostProc;
        host.lpszClassName = "AtlAxWin";
        return RegisterClassA(&host) != 0;
    }();
    (void)registered;
    return TRUE;
}

HRESULT AtlAxGetControl(HWND aHost, IUnknown** aControl)
{
    if (aControl == nullptr)
        return E_POINTER;
    *aControl = nullptr;
    // AddRef happens under the lock; otherwise a window destroyed on another thread could release
    // the control between the lookup and the AddRef.
    std::lock_guard<std::mutex> lock(g_lock);
    const auto found = Controls().find(aHost);
    if (found == Controls().end())
        return E_FAIL;
    *aControl = found->second;
    (*aControl)->AddRef();
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR aText, CLSID* aClass)
{
    if (aClass == nullptr)
        return E_POINTER;
    return ParseClassId(Narrow(aText), aClass) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(LPCOLESTR aProgId, CLSID* aClass)
{
    if (aClass == nullptr)
        return E_POINTER;
    return ClassOfName(Narrow(aProgId), aClass) ? S_OK : CO_E_CLASSSTRING;
}

void KwPlatformRegisterProgId(const char* aProgId, REFCLSID aClass)
{
    if (aProgId == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    // Stored in lower case to match the lookup in ClassOfName.
    ProgIds()[Lower(aProgId)] = aClass;
}
