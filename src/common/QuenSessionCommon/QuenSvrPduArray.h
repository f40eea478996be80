#pragma once
// The counted array of a list unit: a 16-bit count on the wire, then the entries in their own encoding.
// A unit built for sending refers to the caller's array (which must outlive it) and never frees it; a
// decoded unit allocates its own array, owns it and frees it with the entries. A copy of an owning array owns
// a copy of the entries; a copy of a borrowing one borrows the same caller array. Thread: the unit's.
#include <new>

#include "KwDebug.h"
#include "KwError.h"
#include "KwPlatformTypes.h"

template <class T>
class CQuenSvrPduArrayT
{
public:
    CQuenSvrPduArrayT() : m_wCount(0), m_pEntries(NULL), m_bOwned(false) {}
    CQuenSvrPduArrayT(WORD aCount, T* aEntries) : m_wCount(aCount), m_pEntries(aEntries), m_bOwned(false) {}
    CQuenSvrPduArrayT(const CQuenSvrPduArrayT& aOther) : m_wCount(0), m_pEntries(NULL), m_bOwned(false)
    {
        CopyFrom(aOther);
    }
    CQuenSvrPduArrayT& operator=(const CQuenSvrPduArrayT& aOther)
    {
        if (this != &aOther) {
            Free();
            CopyFrom(aOther);
        }
        return *this;
    }
    ~CQuenSvrPduArrayT() { Free(); }

    WORD GetCount() const { return m_wCount; }
    T* GetEntries() const { return m_pEntries; }
    bool IsOwned() const { return m_bOwned; }

    // The count (2) and the entries' own lengths.
    DWORD GetLength() const
    {
        DWORD len = 2;
        if (m_pEntries) {
            for (WORD i = 0; i < m_wCount; ++i) {
                len += m_pEntries[i].GetLength();
            }
        }
        return len;
    }

    template <class Writer>
    void Encode(Writer& aWriter) const
    {
        aWriter.Put(m_wCount);
        if (m_wCount != 0 && m_pEntries == NULL) {
            KW_ASSERTE(m_pEntries);
            aWriter.Fail(KW_ERROR_FAILURE);
            return;
        }
        for (WORD i = 0; i < m_wCount; ++i) {
            aWriter.PutRecord(m_pEntries[i]);
        }
    }

    // Reads the count and the entries. A count that the rest of the message cannot hold at aMinEntry bytes per
    // entry is refused before anything is allocated; a failed allocation logs the assertion aArrayName and
    // fails the reader with 10007.
    template <class Reader>
    void Decode(Reader& aReader, DWORD aMinEntry, const char* aArrayName, const char* aWhere, const void* aThis)
    {
        Free();
        m_bOwned = true;
        WORD count = 0;
        aReader.Get(count);
        if (!aReader.IsGood() || count == 0) {
            return;
        }
        if (!aReader.CheckCount(count, aMinEntry, aWhere, aThis)) {
            return;
        }
        T* pEntries = new (std::nothrow) T[count];
        if (pEntries == NULL) {
            KwAssertFailed(__FILE__, __LINE__, aArrayName);
            aReader.Fail(KW_ERROR_OUT_OF_MEMORY);
            return;
        }
        m_pEntries = pEntries;
        m_wCount = count;
        for (WORD i = 0; i < count && aReader.IsGood(); ++i) {
            aReader.GetRecord(pEntries[i]);
        }
    }

    void Free()
    {
        if (m_bOwned) {
            delete[] m_pEntries;
        }
        m_pEntries = NULL;
        m_wCount = 0;
        m_bOwned = false;
    }

private:
    void CopyFrom(const CQuenSvrPduArrayT& aOther)
    {
        m_wCount = aOther.m_wCount;
        m_bOwned = aOther.m_bOwned;
        if (aOther.m_bOwned && aOther.m_pEntries) {
            m_pEntries = new T[aOther.m_wCount];
            for (WORD i = 0; i < aOther.m_wCount; ++i) {
                m_pEntries[i] = aOther.m_pEntries[i];
            }
        } else {
            m_pEntries = aOther.m_pEntries;
        }
    }

    WORD m_wCount;
    T* m_pEntries;
    bool m_bOwned;
};
