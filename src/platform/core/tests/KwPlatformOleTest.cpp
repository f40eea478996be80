/*
 * Drives the platform's safe arrays, variants, COM start counts and class table through their
 * Win32-style calls and compares the returned codes and outputs with fixed expectations. The tests
 * share no fixture: each array made here is destroyed directly or through its variant, and the COM
 * counts are checked on a thread of their own. The last test follows one path from registration
 * through name lookup and creation to release, with a small IDispatch double as the server. It
 * unregisters the class at its end, because the class table outlives a single test.
 */
#include <gtest/gtest.h>

#include <limits>
#include <thread>

#include "KwPlatformAxHost.h"
#include "KwPlatformOle.h"

namespace {

constexpr LONG kLongMin = std::numeric_limits<LONG>::min();
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();

struct SafeArrayTypeCase
{
    VARTYPE m_type;
    UINT m_size; // 0: the type is refused
};

// The whole type word counts: VT_R4 is accepted, while the same type with VT_BYREF added is
// refused rather than stripped of its flag.
const SafeArrayTypeCase kTypeCases[] = {
    {VT_I2, 2},   {VT_I4, 4},       {VT_R4, 4},      {VT_R8, 8},    {VT_BOOL, 2},
    {VT_BSTR, 0}, {VT_DISPATCH, 0}, {VT_VARIANT, 0}, {VT_EMPTY, 0}, {VT_R4 | VT_BYREF, 0},
};

} // namespace

TEST(KwPlatformOleTest, SafeArraysAreMadeOfNumberElementsOnly)
{
    for (const SafeArrayTypeCase& test : kTypeCases) {
        SCOPED_TRACE(test.m_type);
        SAFEARRAY* array = SafeArrayCreateVector(test.m_type, 0, 3);
        if (test.m_size == 0) {
            EXPECT_EQ(nullptr, array);
            continue;
        }
        ASSERT_NE(nullptr, array);
        EXPECT_EQ(1u, SafeArrayGetDim(array));
        EXPECT_EQ(test.m_size, SafeArrayGetElemsize(array));
        // Starts as VT_EMPTY, which no accepted row has, so a call that returns S_OK without
        // writing the type still fails the comparison.
        VARTYPE type = VT_EMPTY;
        EXPECT_EQ(S_OK, SafeArrayGetVartype(array, &type));
        EXPECT_EQ(test.m_type, type);
        // Made zeroed: a reader of a short answer sees zeros, not leftovers.
        char* data = nullptr;
        ASSERT_EQ(S_OK, SafeArrayAccessData(array, reinterpret_cast<void**>(&data)));
        // Walks the bytes of all three elements, for example 6 for VT_I2 and 24 for VT_R8.
        for (UINT i = 0; i < 3 * test.m_size; ++i)
            EXPECT_EQ(0, data[i]);
        EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));
        EXPECT_EQ(S_OK, SafeArrayDestroy(array));
    }
}

TEST(KwPlatformOleTest, SafeArrayElementsAreReachedOnlyWithinTheirBounds)
{
    // A lower bound of 1 keeps index and offset apart: indices 1 to 4 must land in data[0] to
    // data[3].
    SAFEARRAY* array = SafeArrayCreateVector(VT_R4, 1, 4);
    ASSERT_NE(nullptr, array);
    LONG lower = 0;
    LONG upper = 0;
    EXPECT_EQ(S_OK, SafeArrayGetLBound(array, 1, &lower));
    EXPECT_EQ(S_OK, SafeArrayGetUBound(array, 1, &upper));
    EXPECT_EQ(1, lower);
    EXPECT_EQ(4, upper);
    // Dimensions count from 1, so for this one-dimensional array both 2 and 0 are bad.
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetLBound(array, 2, &lower));
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetUBound(array, 0, &upper));

    // Stores 1.5, 3.0, 4.5 and 6.0. The index goes by address because these calls take an array
    // with one index per dimension.
    for (LONG i = 1; i <= 4; ++i) {
        float value = 1.5f * static_cast<float>(i);
        EXPECT_EQ(S_OK, SafeArrayPutElement(array, &i, &value));
    }
    float* data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(array, reinterpret_cast<void**>(&data)));
    EXPECT_FLOAT_EQ(1.5f, data[0]);
    EXPECT_FLOAT_EQ(6.0f, data[3]);
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(array));

    // Outside the bounds nothing is read or written, down to the extreme indices.
    const LONG outside[] = {0, 5, -1, kLongMin, kLongMax};
    // 0 and 5 sit right beside the bounds. The extremes catch arithmetic that overflows: kLongMin
    // minus the lower bound 1 does not fit a LONG.
    for (LONG index : outside) {
        SCOPED_TRACE(index);
        // 9.0 is none of the stored values, so finding it unchanged shows that the refused read
        // wrote nothing.
        float value = 9.0f;
        EXPECT_EQ(DISP_E_BADINDEX, SafeArrayPutElement(array, &index, &value));
        EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(array, &index, &value));
        EXPECT_FLOAT_EQ(9.0f, value);
    }
    // Index 3 holds 1.5 * 3 = 4.5, still intact after the refused writes.
    LONG index = 3;
    float value = 0;
    EXPECT_EQ(S_OK, SafeArrayGetElement(array, &index, &value));
    EXPECT_FLOAT_EQ(4.5f, value);
    EXPECT_EQ(E_INVALIDARG, SafeArrayGetElement(nullptr, &index, &value));
    EXPECT_EQ(S_OK, SafeArrayDestroy(array));

    // Empty: the upper bound is one below the lower; no element is reachable.
    SAFEARRAY* empty = SafeArrayCreateVector(VT_R8, 0, 0);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(S_OK, SafeArrayGetUBound(empty, 1, &upper));
    EXPECT_EQ(-1, upper);
    // Index 0 equals the lower bound but is above the upper bound of -1, so even the first index
    // is refused.
    index = 0;
    double number = 0;
    EXPECT_EQ(DISP_E_BADINDEX, SafeArrayGetElement(empty, &index, &number));
    EXPECT_EQ(S_OK, SafeArrayDestroy(empty));

    // Bounds whose last index would not fit a LONG are refused.
    EXPECT_EQ(nullptr, SafeArrayCreateVector(VT_R8, kLongMax, 2));
    // The last index is lower + count - 1. One element gives kLongMax itself, which fits; two
    // would need kLongMax + 1.
    SAFEARRAY* last = SafeArrayCreateVector(VT_R8, kLongMax, 1);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(S_OK, SafeArrayGetUBound(last, 1, &upper));
    EXPECT_EQ(kLongMax, upper);
    EXPECT_EQ(S_OK, SafeArrayDestroy(last));
}

// SafeArrayAccessData takes a lock that blocks both VariantClear and SafeArrayDestroy. A refused
// clear has to leave the variant whole, so that the same clear can be repeated after the unlock.
TEST(KwPlatformOleTest, AnAccessedArrayOutlivesItsVariantUntilReleased)
{
    VARIANT points;
    VariantInit(&points);
    points.vt = VT_ARRAY | VT_R4;
    points.parray = SafeArrayCreateVector(VT_R4, 0, 8);
    ASSERT_NE(nullptr, points.parray);
    void* data = nullptr;
    ASSERT_EQ(S_OK, SafeArrayAccessData(points.parray, &data));
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, VariantClear(&points));
    // Had the refused clear already set VT_EMPTY, the later clear would no longer find the array
    // and it would leak.
    EXPECT_EQ(VT_ARRAY | VT_R4, points.vt);
    EXPECT_EQ(DISP_E_ARRAYISLOCKED, SafeArrayDestroy(points.parray));
    EXPECT_EQ(S_OK, SafeArrayUnaccessData(points.parray));
    // The lock count is back at zero; one more unlock is an error and must not push the count
    // below it.
    EXPECT_EQ(E_UNEXPECTED, SafeArrayUnaccessData(points.parray));
    // This clear frees the array, so no SafeArrayDestroy follows.
    EXPECT_EQ(S_OK, VariantClear(&points));
    EXPECT_EQ(VT_EMPTY, points.vt);
}

TEST(KwPlatformOleTest, VariantClearLeavesWhatTheCallerOwns)
{
    // By reference: the caller's value, never freed or changed.
    float bound = 12.25f;
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BYREF | VT_R4;
    byRef.pfltVal = &bound;
    *byRef.pfltVal = 30.5f;
    EXPECT_EQ(S_OK, VariantClear(&byRef));
    EXPECT_EQ(VT_EMPTY, byRef.vt);
    EXPECT_FLOAT_EQ(30.5f, bound);

    // An array by reference belongs to the caller as well (ASan reports a free of it).
    SAFEARRAY* owned = SafeArrayCreateVector(VT_R8, 0, 2);
    ASSERT_NE(nullptr, owned);
    VARIANT arrayRef;
    VariantInit(&arrayRef);
    arrayRef.vt = VT_BYREF | VT_ARRAY | VT_R8;
    // With VT_BYREF the variant holds the address of the SAFEARRAY pointer, not the array pointer
    // itself.
    arrayRef.byref = &owned;
    EXPECT_EQ(S_OK, VariantClear(&arrayRef));
    EXPECT_EQ(S_OK, SafeArrayDestroy(owned));

    // The plain values and a missing argument own nothing.
    VARIANT values[3];
    for (VARIANT& value : values)
        VariantInit(&value);
    values[0].vt = VT_I2;
    values[0].iVal = -2;
    values[1].vt = VT_R4;
    values[1].fltVal = 0.5f;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an optional argument that was
    // left out.
    values[2].vt = VT_ERROR;
    values[2].scode = DISP_E_PARAMNOTFOUND;
    for (VARIANT& value : values) {
        EXPECT_EQ(S_OK, VariantClear(&value));
        EXPECT_EQ(VT_EMPTY, value.vt);
    }
}

// A fresh thread starts with both counts at zero, whatever the thread that runs the tests has done
// before.
TEST(KwPlatformOleTest, OleStartsAreCountedPerThreadAndEndTheComStartToo)
{
    std::thread worker([] {
        EXPECT_EQ(0u, KwPlatformComInitCount());
        // The importer's pairing: COM started with CoInitialize, ended with OleUninitialize.
        EXPECT_EQ(S_OK, CoInitialize(nullptr));
        // No OLE start precedes this, yet the call takes one off the COM count and leaves the OLE
        // count at zero.
        OleUninitialize();
        EXPECT_EQ(0u, KwPlatformComInitCount());
        EXPECT_EQ(0u, KwPlatformOleInitCount());

        EXPECT_EQ(S_OK, OleInitialize(nullptr));
        // S_FALSE means COM was already started on this thread. It still counts as a start and
        // needs its own end, hence 2 for COM against 1 for OLE.
        EXPECT_EQ(S_FALSE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        EXPECT_EQ(1u, KwPlatformOleInitCount());
        EXPECT_EQ(2u, KwPlatformComInitCount());
        std::thread other([] {
            EXPECT_EQ(0u, KwPlatformComInitCount());
            EXPECT_EQ(0u, KwPlatformOleInitCount());
            EXPECT_EQ(E_INVALIDARG, OleInitialize(reinterpret_cast<void*>(1)));
            EXPECT_EQ(0u, KwPlatformOleInitCount());
        });
        // Joined before the worker ends anything, so the inner thread saw its zeros while the
        // worker's counts stood at 1 and 2.
        other.join();
        // Takes one off each count: OLE goes from 1 to 0, COM from 2 to 1.
        OleUninitialize();
        EXPECT_EQ(0u, KwPlatformOleInitCount());
        EXPECT_EQ(1u, KwPlatformComInitCount());
        CoUninitialize();
        // Ends with nothing left to end change nothing.
        OleUninitialize();
        CoUninitialize();
        EXPECT_EQ(0u, KwPlatformComInitCount());
        EXPECT_EQ(0u, KwPlatformOleInitCount());
    });
    worker.join();
}

namespace {

const CLSID kAppClass = {0x5A1B2C3D, 0x0101, 0x0202, {9, 8, 7, 6, 5, 4, 3, 2}};

// Minimal server object for the creation test. It is born with one reference, which belongs to its
// creator, and deletes itself when the last one goes, so it may only live on the heap.
class CAppDouble : public IDispatch
{
public:
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aIid != IID_IUnknown && aIid != IID_IDispatch) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = static_cast<IDispatch*>(this);
        // The pointer handed out carries a reference of its own, which the caller has to release.
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The count is copied first, because m_refs is gone once the object has deleted itself.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* aCount) override
    {
        *aCount = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

private:
    ULONG m_refs = 1;
};

// Factory given to KwPlatformRegisterClass. It passes the object's first reference on to whoever
// called it.
HRESULT MakeApp(IUnknown** aObject)
{
    *aObject = new CAppDouble;
    return S_OK;
}

} // namespace

TEST(KwPlatformOleTest, AProgramNameLeadsToAnInProcessServerWhateverContextsAreOffered)
{
    KwPlatformRegisterClass(kAppClass, MakeApp);
    KwPlatformRegisterProgId("Kw.TestApp.12", kAppClass);
    CLSID found = {};
    // The name was registered in mixed case and is asked for in lower case as UTF-16, so the
    // lookup has to ignore case and convert.
    ASSERT_EQ(S_OK, CLSIDFromProgID(u"kw.testapp.12", &found));
    EXPECT_TRUE(found == kAppClass);

    struct ContextCase
    {
        DWORD m_context;
        HRESULT m_result;
    };
    // The in-process bit alone decides: further contexts beside it do no harm, and without it the
    // registered class is reported as not registered.
    const ContextCase cases[] = {
        {CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, S_OK},
        {CLSCTX_INPROC_SERVER, S_OK},
        {CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
        {CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const ContextCase& test : cases) {
        SCOPED_TRACE(test.m_context);
        void* object = nullptr;
        EXPECT_EQ(test.m_result, CoCreateInstance(found, nullptr, test.m_context, IID_IDispatch, &object));
        EXPECT_EQ(test.m_result == S_OK, object != nullptr);
        if (object) {
            // A result of 0 shows that the caller got exactly one reference and that creation kept
            // none for itself.
            EXPECT_EQ(0u, static_cast<IDispatch*>(object)->Release());
        }
    }
    EXPECT_TRUE(KwPlatformUnregisterClass(kAppClass));
}
