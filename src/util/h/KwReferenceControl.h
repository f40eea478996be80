#pragma once
// Reference counting. IKwReferenceControl is the first two slots of every shared object's interface.
// CKwReferenceControlT counts: with CKwMutexThread by interlocked operations (objects shared between threads),
// with CKwMutexNullSingleThread by plain arithmetic (objects of one thread: every reference is taken and dropped
// on that thread). A new object has count 0; its creator takes the first reference. When a release brings the
// count to 0, OnReferenceDestroy runs once on the releasing thread; its default deletes the object.
#include "KwDebug.h"
#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"
#include "KwUtilClasses.h"

class IKwReferenceControl
{
public:
    // The new count.
    virtual DWORD AddReference() = 0;
    // The count left; the object may be gone when it is 0.
    virtual DWORD ReleaseReference() = 0;
    virtual ~IKwReferenceControl() {}

protected:
    IKwReferenceControl() {}
};

// Thread-safe count (any policy but CKwMutexNullSingleThread).
template <class MutexType>
class CKwReferenceControlT
{
public:
    CKwReferenceControlT() : m_Atomic(0) {}
    virtual ~CKwReferenceControlT() {}

    DWORD AddReference() { return (DWORD)InterlockedIncrement(&m_Atomic); }
    DWORD ReleaseReference()
    {
        LONG lCount = InterlockedDecrement(&m_Atomic);
        if (lCount == 0)
            OnReferenceDestroy();
        return (DWORD)lCount;
    }
    DWORD GetReference() const { return (DWORD)m_Atomic; }

protected:
    virtual void OnReferenceDestroy() { delete this; }

    volatile LONG m_Atomic;
};

// Single-thread count.
template <>
class CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    CKwReferenceControlT() : m_nReference(0) {}
    virtual ~CKwReferenceControlT() {}

    DWORD AddReference()
    {
        KW_ASSERT_OWNER_THREAD(m_Est);
        return (DWORD)++m_nReference;
    }
    DWORD ReleaseReference()
    {
        KW_ASSERT_OWNER_THREAD(m_Est);
        // A release without a reference would delete the object twice.
        KW_ASSERTE_RETURN(m_nReference > 0, 0);
        int nCount = --m_nReference;
        if (nCount == 0)
            OnReferenceDestroy();
        return (DWORD)nCount;
    }
    DWORD GetReference() const { return (DWORD)m_nReference; }

protected:
    virtual void OnReferenceDestroy() { delete this; }

    CKwEnsureSingleThread m_Est;
    int m_nReference;
};

// Counted pointer: holds one reference to its object. Assigning another object takes a reference on the new
// one first, then releases the old one. Dereferencing an empty pointer is an assertion and yields NULL.
template <class T>
class CKwAutoPtr
{
public:
    CKwAutoPtr(T* aPtr = NULL) : m_pRawPtr(aPtr)
    {
        if (m_pRawPtr)
            m_pRawPtr->AddReference();
    }
    CKwAutoPtr(const CKwAutoPtr& aOther) : m_pRawPtr(aOther.m_pRawPtr)
    {
        if (m_pRawPtr)
            m_pRawPtr->AddReference();
    }
    ~CKwAutoPtr()
    {
        if (m_pRawPtr)
            m_pRawPtr->ReleaseReference();
    }

    CKwAutoPtr& operator=(const CKwAutoPtr& aOther) { return (*this = aOther.m_pRawPtr); }
    CKwAutoPtr& operator=(T* aPtr)
    {
        if (m_pRawPtr == aPtr)
            return *this;
        if (aPtr)
            aPtr->AddReference();
        T* pOld = m_pRawPtr;
        m_pRawPtr = aPtr;
        if (pOld)
            pOld->ReleaseReference();
        return *this;
    }

    T* operator->() const
    {
        KW_ASSERTE(m_pRawPtr);
        return m_pRawPtr;
    }
    T& operator*() const
    {
        KW_ASSERTE(m_pRawPtr);
        return *m_pRawPtr;
    }
    operator T*() const { return m_pRawPtr; }
    T* Get() const { return m_pRawPtr; }

    // For an out-parameter that receives a pointer holding one reference for the caller: releases what is
    // held and hands out the slot; the reference that arrives is kept.
    T*& ParaOut()
    {
        if (m_pRawPtr) {
            m_pRawPtr->ReleaseReference();
            m_pRawPtr = NULL;
        }
        return m_pRawPtr;
    }
    T* ParaIn() const { return m_pRawPtr; }

private:
    T* m_pRawPtr;
};

// The same for objects counted with interlocked operations.
template <class T>
class CKwComAutoPtr : public CKwAutoPtr<T>
{
public:
    CKwComAutoPtr(T* aPtr = NULL) : CKwAutoPtr<T>(aPtr) {}
    CKwComAutoPtr& operator=(T* aPtr)
    {
        CKwAutoPtr<T>::operator=(aPtr);
        return *this;
    }
};
