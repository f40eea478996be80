#pragma once
// The COM object core: identifiers, IUnknown and IDispatch, system strings (BSTR), variants and
// CoCreateInstance of the script engine (KwPlatformActiveScript.h) and of the registered classes.
//
// BSTR: UTF-16 (char16_t) with its byte length kept in front, NUL-terminated; SysFreeString(NULL) is allowed.
// Interfaces are pure abstract with the Win32 slot order; objects count references themselves.
// All calls may come from any thread; an object is used on the thread that made it.
#include "KwPlatformCom.h"
#include "KwPlatformGuid.h"
#include "KwPlatformTypes.h"

typedef GUID IID;
typedef GUID CLSID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

typedef WCHAR OLECHAR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef OLECHAR* BSTR;
typedef DWORD LCID;
typedef LONG DISPID;
typedef WORD VARTYPE;
typedef SHORT VARIANT_BOOL;

#define VARIANT_TRUE ((VARIANT_BOOL)-1)
#define VARIANT_FALSE ((VARIANT_BOOL)0)
#define LOCALE_SYSTEM_DEFAULT 0x0800u
#define LOCALE_USER_DEFAULT 0x0400u
#define DISPATCH_METHOD 0x1u
#define DISPATCH_PROPERTYGET 0x2u
#define DISPID_UNKNOWN (-1)
#define CLSCTX_INPROC_SERVER 0x1u

enum VARENUM
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    // Added to a type: the variant points at the caller's value (an argument the callee may write).
    VT_BYREF = 0x4000
};

class IUnknown;
class IDispatch;

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        LONG lVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        // VT_BYREF | VT_BOOL, VT_BYREF | VT_DISPATCH, VT_BYREF | VT_VARIANT: owned by the caller.
        VARIANT_BOOL* pboolVal;
        IDispatch** ppdispVal;
        VARIANT* pvarVal;
        void* byref;
    };
};
typedef VARIANT VARIANTARG;

// Arguments in reverse order: rgvarg[0] is the last argument.
struct DISPPARAMS
{
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO
{
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    void* pfnDeferredFillIn;
    HRESULT scode;
};

extern "C" {
KW_PLATFORM_EXPORT extern const IID IID_NULL;
KW_PLATFORM_EXPORT extern const IID IID_IUnknown;
KW_PLATFORM_EXPORT extern const IID IID_IDispatch;
}

class IUnknown
{
public:
    virtual HRESULT QueryInterface(REFIID aIid, void** aObject) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    IUnknown() {}
    virtual ~IUnknown() {}
};

class IDispatch : public IUnknown
{
public:
    virtual HRESULT GetTypeInfoCount(UINT* aCount) = 0;
    virtual HRESULT GetTypeInfo(UINT aIndex, LCID aLcid, void** aTypeInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID aIid, LPOLESTR* aNames, UINT aCount, LCID aLcid, DISPID* aIds) = 0;
    virtual HRESULT Invoke(DISPID aId, REFIID aIid, LCID aLcid, WORD aFlags, DISPPARAMS* aParams, VARIANT* aResult,
                           EXCEPINFO* aException, UINT* aArgError) = 0;
};

extern "C" {
// NULL for a NULL text (SysAllocString) or out of memory.
KW_PLATFORM_EXPORT BSTR SysAllocString(const OLECHAR* aText);
KW_PLATFORM_EXPORT BSTR SysAllocStringLen(const OLECHAR* aText, UINT aLength);
KW_PLATFORM_EXPORT void SysFreeString(BSTR aText);
KW_PLATFORM_EXPORT UINT SysStringLen(BSTR aText);
KW_PLATFORM_EXPORT void VariantInit(VARIANT* aVariant);
// Frees what the variant owns (a BSTR, an interface reference; nothing for a VT_BYREF one) and leaves it VT_EMPTY.
KW_PLATFORM_EXPORT HRESULT VariantClear(VARIANT* aVariant);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case digits) and its terminator: 39, the characters written
// with the terminator; 0 when aMax is below 39 or aText is NULL (nothing written).
KW_PLATFORM_EXPORT int StringFromGUID2(REFGUID aGuid, LPOLESTR aText, int aMax);

// CLSCTX_INPROC_SERVER only, no outer object (CLASS_E_NOAGGREGATION). REGDB_E_CLASSNOTREG for every class but
// the script engine's and those registered (KwPlatformComClasses.h). The calling thread need not have started
// COM: an engine lives on its creator's thread.
KW_PLATFORM_EXPORT HRESULT CoCreateInstance(REFCLSID aClass, IUnknown* aOuter, DWORD aContext, REFIID aIid,
                                            void** aObject);
}
