#include "KwPlatformOle.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "KwPlatformComClasses.h"
#include "internal/KwPlatformOleInternal.h"

extern "C" {
const IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

namespace {

// The byte length sits in the 4 bytes in front of the text, as Win32 keeps it; the block is 8-aligned.
struct KwBstrHeader
{
    UINT m_padding;
    UINT m_byteLength;
};

} // namespace

BSTR SysAllocStringLen(const OLECHAR* aText, UINT aLength)
{
    size_t bytes = sizeof(KwBstrHeader) + (static_cast<size_t>(aLength) + 1) * sizeof(OLECHAR);
    KwBstrHeader* header = static_cast<KwBstrHeader*>(std::malloc(bytes));
    if (!header)
        return NULL;
    header->m_padding = 0;
    header->m_byteLength = aLength * static_cast<UINT>(sizeof(OLECHAR));
    BSTR text = reinterpret_cast<BSTR>(header + 1);
    if (aText)
        std::memcpy(text, aText, aLength * sizeof(OLECHAR));
    else
        std::memset(text, 0, aLength * sizeof(OLECHAR));
    text[aLength] = 0;
    return text;
}

BSTR SysAllocString(const OLECHAR* aText)
{
    if (!aText)
        return NULL;
    UINT length = 0;
    while (aText[length])
        ++length;
    return SysAllocStringLen(aText, length);
}

void SysFreeString(BSTR aText)
{
    if (aText)
        std::free(reinterpret_cast<KwBstrHeader*>(aText) - 1);
}

UINT SysStringLen(BSTR aText)
{
    if (!aText)
        return 0;
    return (reinterpret_cast<KwBstrHeader*>(aText) - 1)->m_byteLength / static_cast<UINT>(sizeof(OLECHAR));
}

void VariantInit(VARIANT* aVariant)
{
    if (!aVariant)
        return;
    std::memset(aVariant, 0, sizeof(*aVariant));
    aVariant->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* aVariant)
{
    if (!aVariant)
        return E_INVALIDARG;
    switch (aVariant->vt) {
    case VT_BSTR:
        SysFreeString(aVariant->bstrVal);
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (aVariant->punkVal)
            aVariant->punkVal->Release();
        break;
    default:
        break;
    }
    VariantInit(aVariant);
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID aClass, IUnknown* aOuter, DWORD aContext, REFIID aIid, void** aObject)
{
    if (!aObject)
        return E_POINTER;
    *aObject = NULL;
    if (aOuter)
        return CLASS_E_NOAGGREGATION;
    if (!(aContext & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    IUnknown* object = NULL;
    HRESULT hr;
    if (KwPlatformClassMaker maker = KwPlatformFindClass(aClass))
        hr = maker(&object);
    else
        hr = KwPlatformCreateScriptEngine(aClass, object);
    if (FAILED(hr))
        return hr;
    hr = object->QueryInterface(aIid, aObject);
    object->Release();
    return hr;
}
