#include "KwPlatformOle.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "KwPlatformComClasses.h"
#include "KwPlatformConnectionPoints.h"
#include "internal/KwPlatformOleInternal.h"

extern "C" {
const IID IID_NULL = {0x00000000, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IConnectionPointContainer = {
    0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPoint = {0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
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

int StringFromGUID2(REFGUID aGuid, LPOLESTR aText, int aMax)
{
    if (aText == NULL || aMax < 39)
        return 0;
    static const char digits[] = "0123456789ABCDEF";
    unsigned char bytes[16];
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<unsigned char>(aGuid.Data1 >> (24 - 8 * i));
    bytes[4] = static_cast<unsigned char>(aGuid.Data2 >> 8);
    bytes[5] = static_cast<unsigned char>(aGuid.Data2);
    bytes[6] = static_cast<unsigned char>(aGuid.Data3 >> 8);
    bytes[7] = static_cast<unsigned char>(aGuid.Data3);
    std::memcpy(bytes + 8, aGuid.Data4, 8);
    int at = 0;
    aText[at++] = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            aText[at++] = u'-';
        aText[at++] = static_cast<OLECHAR>(digits[bytes[i] >> 4]);
        aText[at++] = static_cast<OLECHAR>(digits[bytes[i] & 15]);
    }
    aText[at++] = u'}';
    aText[at++] = 0;
    return at;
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
