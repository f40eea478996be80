#include "KwPlatformOle.h"

#include <cstddef>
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

// The element type rides in front of the array, where Win32 keeps it too.
struct KwSafeArrayBlock
{
    VARTYPE m_type;
    SAFEARRAY m_array;
};

KwSafeArrayBlock* BlockOf(SAFEARRAY* aArray)
{
    return reinterpret_cast<KwSafeArrayBlock*>(reinterpret_cast<char*>(aArray) - offsetof(KwSafeArrayBlock, m_array));
}

ULONG ElementSize(VARTYPE aType)
{
    switch (aType) {
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
        return 8;
    default:
        return 0;
    }
}

// The byte offset of the element at aIndex, or false outside the bounds (no overflow on extreme indices).
bool ElementOffset(const SAFEARRAY* aArray, LONG aIndex, size_t& aOffset)
{
    long long at = static_cast<long long>(aIndex) - aArray->rgsabound[0].lLbound;
    if (at < 0 || at >= static_cast<long long>(aArray->rgsabound[0].cElements))
        return false;
    aOffset = static_cast<size_t>(at) * aArray->cbElements;
    return true;
}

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
    if ((aVariant->vt & VT_ARRAY) && !(aVariant->vt & VT_BYREF)) {
        if (aVariant->parray) {
            HRESULT hr = SafeArrayDestroy(aVariant->parray);
            if (FAILED(hr))
                return hr;
        }
        VariantInit(aVariant);
        return S_OK;
    }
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

SAFEARRAY* SafeArrayCreateVector(VARTYPE aType, LONG aLowerBound, ULONG aCount)
{
    ULONG size = ElementSize(aType);
    if (size == 0)
        return NULL;
    // The last index must stay within a LONG.
    if (aCount > 0 && static_cast<long long>(aLowerBound) + aCount - 1 > 0x7FFFFFFFLL)
        return NULL;
    KwSafeArrayBlock* block = static_cast<KwSafeArrayBlock*>(std::calloc(1, sizeof(KwSafeArrayBlock)));
    if (!block)
        return NULL;
    void* data = std::calloc(aCount == 0 ? 1 : aCount, size);
    if (!data) {
        std::free(block);
        return NULL;
    }
    block->m_type = aType;
    block->m_array.cDims = 1;
    block->m_array.cbElements = size;
    block->m_array.pvData = data;
    block->m_array.rgsabound[0].cElements = aCount;
    block->m_array.rgsabound[0].lLbound = aLowerBound;
    return &block->m_array;
}

HRESULT SafeArrayDestroy(SAFEARRAY* aArray)
{
    if (!aArray)
        return E_INVALIDARG;
    if (aArray->cLocks > 0)
        return DISP_E_ARRAYISLOCKED;
    std::free(aArray->pvData);
    std::free(BlockOf(aArray));
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* aArray)
{
    return aArray ? aArray->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* aArray)
{
    return aArray ? aArray->cbElements : 0;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* aArray, VARTYPE* aType)
{
    if (!aArray || !aType)
        return E_INVALIDARG;
    *aType = BlockOf(aArray)->m_type;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound)
{
    if (!aArray || !aBound)
        return E_INVALIDARG;
    if (aDim != 1)
        return DISP_E_BADINDEX;
    *aBound = aArray->rgsabound[0].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* aArray, UINT aDim, LONG* aBound)
{
    if (!aArray || !aBound)
        return E_INVALIDARG;
    if (aDim != 1)
        return DISP_E_BADINDEX;
    *aBound = static_cast<LONG>(static_cast<long long>(aArray->rgsabound[0].lLbound) +
                                static_cast<long long>(aArray->rgsabound[0].cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* aArray, LONG* aIndices, void* aValue)
{
    if (!aArray || !aIndices || !aValue)
        return E_INVALIDARG;
    size_t offset = 0;
    if (!ElementOffset(aArray, aIndices[0], offset))
        return DISP_E_BADINDEX;
    std::memcpy(aValue, static_cast<const char*>(aArray->pvData) + offset, aArray->cbElements);
    return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* aArray, LONG* aIndices, void* aValue)
{
    if (!aArray || !aIndices || !aValue)
        return E_INVALIDARG;
    size_t offset = 0;
    if (!ElementOffset(aArray, aIndices[0], offset))
        return DISP_E_BADINDEX;
    std::memcpy(static_cast<char*>(aArray->pvData) + offset, aValue, aArray->cbElements);
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* aArray, void** aData)
{
    if (!aArray || !aData)
        return E_INVALIDARG;
    ++aArray->cLocks;
    *aData = aArray->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* aArray)
{
    if (!aArray)
        return E_INVALIDARG;
    if (aArray->cLocks == 0)
        return E_UNEXPECTED;
    --aArray->cLocks;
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
