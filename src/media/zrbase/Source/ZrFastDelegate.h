#pragma once
// A callable made of an object and one of its member functions, taking no argument. Empty when both parts are
// null; copying copies both parts. Calling an empty delegate is a caller bug (it returns 0).
#include <cstring>
#include <type_traits>

#include "KwPlatformTypes.h"

template <typename R>
class FastDelegate0T
{
public:
    FastDelegate0T() = default;

    template <typename X>
    FastDelegate0T(X* aObject, R (X::*aMethod)())
    {
        static_assert(sizeof(aMethod) <= sizeof(m_method), "member pointer larger than the delegate's slot");
        if (aObject == nullptr || aMethod == nullptr)
            return;
        m_pObject = aObject;
        std::memcpy(m_method, &aMethod, sizeof(aMethod));
        m_pfnStub = &Stub<X>;
    }

    bool empty() const { return m_pfnStub == nullptr; }
    explicit operator bool() const { return !empty(); }
    void clear() { *this = FastDelegate0T(); }
    bool operator==(const FastDelegate0T& aOther) const
    {
        return m_pObject == aOther.m_pObject && m_pfnStub == aOther.m_pfnStub &&
               std::memcmp(m_method, aOther.m_method, sizeof(m_method)) == 0;
    }

    R operator()() const { return m_pfnStub != nullptr ? m_pfnStub(m_pObject, m_method) : R(); }

private:
    template <typename X>
    static R Stub(void* aObject, const unsigned char* aMethod)
    {
        R (X::*method)();
        std::memcpy(&method, aMethod, sizeof(method));
        return (static_cast<X*>(aObject)->*method)();
    }

    void* m_pObject = nullptr;
    R (*m_pfnStub)(void*, const unsigned char*) = nullptr;
    alignas(void*) unsigned char m_method[2 * sizeof(void*)] = {};
};

typedef FastDelegate0T<DWORD> FastDelegate0;

template <typename X>
FastDelegate0 MakeDelegate(X* aObject, DWORD (X::*aMethod)())
{
    return FastDelegate0(aObject, aMethod);
}
