/*
 * Checks the class registry behind CoCreateInstance: a maker function is registered under a class
 * ID, creates the object on request, and can be replaced or removed. CComCounted counts its live
 * instances in g_countedAlive, which shows whether a creation, successful or refused, leaves an
 * object behind. The steps of the test build on each other, since the registration lasts from one
 * to the next.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "KwPlatformComClasses.h"

namespace {

const CLSID kTestClass = {0x1234ABCD, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
const IID kTestOtherIid = {0x1234ABCE, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};

std::atomic<int> g_countedAlive{0};

class CComCounted : public IUnknown
{
public:
    // The count of one set in m_refs belongs to whoever called the maker.
    CComCounted() { ++g_countedAlive; }
    ~CComCounted() override { --g_countedAlive; }
    HRESULT QueryInterface(REFIID aIid, void** aObject) override
    {
        if (aIid != IID_IUnknown) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // Kept in a local because m_refs is gone after the delete.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    ULONG m_refs = 1;
};

HRESULT MakeCounted(IUnknown** aObject)
{
    *aObject = new CComCounted;
    return S_OK;
}

HRESULT MakeNothing(IUnknown** aObject)
{
    *aObject = nullptr;
    return E_OUTOFMEMORY;
}

} // namespace

TEST(KwPlatformComClassesTest, RegisteredClassesAreMadeByCoCreateInstanceUntilUnregistered)
{
    // Not null at first, so the check below proves that a failed call clears it.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_EQ(nullptr, object);

    KwPlatformRegisterClass(kTestClass, MakeCounted);
    ASSERT_EQ(S_OK, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(1, g_countedAlive.load());
    // A result of 0 means the caller held the sole reference; the maker's own was not left over.
    EXPECT_EQ(0u, static_cast<IUnknown*>(object)->Release());
    EXPECT_EQ(0, g_countedAlive.load());

    // An interface the object lacks: the object made for the question is let go again.
    EXPECT_EQ(E_NOINTERFACE, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, kTestOtherIid, &object));
    EXPECT_EQ(nullptr, object);
    EXPECT_EQ(0, g_countedAlive.load());

    // Registering again replaces the maker; its failure is the answer.
    KwPlatformRegisterClass(kTestClass, MakeNothing);
    EXPECT_EQ(E_OUTOFMEMORY, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
    EXPECT_TRUE(KwPlatformUnregisterClass(kTestClass));
    // The second removal finds nothing and says so.
    EXPECT_FALSE(KwPlatformUnregisterClass(kTestClass));
    EXPECT_EQ(nullptr, KwPlatformFindClass(kTestClass));
    EXPECT_EQ(REGDB_E_CLASSNOTREG, CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object));
}
