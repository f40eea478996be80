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
#define DISPATCH_PROPERTYPUT 0x4u
#define DISPID_UNKNOWN (-1)
// The name of the value argument of a property put (DISPPARAMS::rgdispidNamedArgs).
#define DISPID_PROPERTYPUT (-3)
#define CLSCTX_INPROC_SERVER 0x1u
#define CLSCTX_LOCAL_SERVER 0x4u
#define CLSCTX_REMOTE_SERVER 0x10u

enum VARENUM
{
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    // An optional argument left out: scode DISP_E_PARAMNOTFOUND.
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    // Added to an element type: a SAFEARRAY of it (parray), owned by the variant.
    VT_ARRAY = 0x2000,
    // Added to a type: the variant points at the caller's value (an argument the callee may write).
    VT_BYREF = 0x4000
};

class IUnknown;
class IDispatch;

struct SAFEARRAYBOUND
{
    ULONG cElements;
    LONG lLbound;
};

// One dimension only here (SafeArrayCreateVector); the elements follow Win32's layout in pvData.
struct SAFEARRAY
{
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

struct VARIANT
{
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union
    {
        SHORT iVal;
        LONG lVal;
        float fltVal;
        double dblVal;
        HRESULT scode;
        SAFEARRAY* parray;
        VARIANT_BOOL boolVal;
        BSTR bstrVal;
        IUnknown* punkVal;
        IDispatch* pdispVal;
        // VT_BYREF | VT_BOOL, VT_BYREF | VT_R4, VT_BYREF | VT_DISPATCH, VT_BYREF | VT_VARIANT: owned by the caller.
        VARIANT_BOOL* pboolVal;
        float* pfltVal;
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
// Frees what the variant owns (a BSTR, an interface reference, an array; nothing for a VT_BYREF one) and leaves it
// VT_EMPTY. DISP_E_ARRAYISLOCKED (variant untouched) for an array still accessed.
KW_PLATFORM_EXPORT HRESULT VariantClear(VARIANT* aVariant);

// Safe arrays of one dimension, of VT_I2, VT_I4, VT_R4, VT_R8 or VT_BOOL elements, zeroed: NULL for any other
// type or out of memory.
KW_PLATFORM_EXPORT SAFEARRAY* SafeArrayCreateVector(VARTYPE aType, LONG aLowerBound, ULONG aCount);
// E_INVALIDARG for NULL; DISP_E_ARRAYISLOCKED while accessed (nothing freed).
KW_PLATFORM_EXPORT HRESULT SafeArrayDestroy(SAFEARRAY* aArray);
// The number of dimensions; 0 for NULL.
KW_PLATFORM_EXPORT UINT SafeArrayGetDim(SAFEARRAY* aArray);
KW_PLATFORM_EXPORT UINT SafeArrayGetElemsize(SAFEARRAY* aArray);
// The element type the array was made with: S_OK; E_INVALIDARG.
KW_PLATFORM_EXPORT HRESULT SafeArrayGetVartype(SAFEARRAY* aArray, VARTYPE* aType);
// Dimension 1 only (DISP_E_BADINDEX for any other). An empty array's upper bound is its lower bound less one.
KW_PLATFORM_EXPORT HRESULT SafeArrayGetLBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound);
KW_PLATFORM_EXPORT HRESULT SafeArrayGetUBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound);
// One element copied out of or into the array at aIndices[0]: DISP_E_BADINDEX outside the bounds.
KW_PLATFORM_EXPORT HRESULT SafeArrayGetElement(SAFEARRAY* aArray, LONG* aIndices, void* aValue);
KW_PLATFORM_EXPORT HRESULT SafeArrayPutElement(SAFEARRAY* aArray, LONG* aIndices, void* aValue);
// The element block, locked until the matching unaccess; E_UNEXPECTED for an unaccess with no access left.
KW_PLATFORM_EXPORT HRESULT SafeArrayAccessData(SAFEARRAY* aArray, void** aData);
KW_PLATFORM_EXPORT HRESULT SafeArrayUnaccessData(SAFEARRAY* aArray);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case digits) and its terminator: 39, the characters written
// with the terminator; 0 when aMax is below 39 or aText is NULL (nothing written).
KW_PLATFORM_EXPORT int StringFromGUID2(REFGUID aGuid, LPOLESTR aText, int aMax);

// Served in-process only: a context without CLSCTX_INPROC_SERVER finds nothing. No outer object (CLASS_E_NOAGGREGATION). REGDB_E_CLASSNOTREG for every class but
// the script engine's and those registered (KwPlatformComClasses.h). The calling thread need not have started
// COM: an engine lives on its creator's thread.
KW_PLATFORM_EXPORT HRESULT CoCreateInstance(REFCLSID aClass, IUnknown* aOuter, DWORD aContext, REFIID aIid,
                                            void** aObject);
}
