#pragma once
// The window library's ActiveX host class "AtlAxWin": a window of the class makes, as it is created, the control
// its window text names (a class id in registry form, "{...}", or a programmatic identifier registered here) from
// the registered classes (KwPlatformComClasses.h), hands it the window to show itself in, and releases it with the
// window. A text that names no control leaves the window without one.
#include "KwPlatformComClasses.h"

constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// What a hosted control is told of its host.
class IKwHostedControl : public IUnknown
{
public:
    // The window the control shows itself in; NULL when the window goes.
    virtual HRESULT SetHostWindow(HWND aHost) = 0;
};
KW_PLATFORM_EXPORT extern const IID IID_IKwHostedControl;

extern "C" {
// Registers the class (once): TRUE.
KW_PLATFORM_EXPORT BOOL AtlAxWinInit();
// The control of a host window, with a reference of the caller's: S_OK; E_POINTER, or E_FAIL when it hosts none.
KW_PLATFORM_EXPORT HRESULT AtlAxGetControl(HWND aHost, IUnknown** aControl);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}": S_OK; CO_E_CLASSSTRING for any other text.
KW_PLATFORM_EXPORT HRESULT CLSIDFromString(LPCOLESTR aText, CLSID* aClass);
// A registered programmatic identifier (any case), or a class id in registry form: S_OK; CO_E_CLASSSTRING.
KW_PLATFORM_EXPORT HRESULT CLSIDFromProgID(LPCOLESTR aProgId, CLSID* aClass);
}

// Names a registered class (registering a name again replaces its class). Any thread.
KW_PLATFORM_EXPORT void KwPlatformRegisterProgId(const char* aProgId, REFCLSID aClass);
