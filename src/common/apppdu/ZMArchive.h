#pragma once
// The byte archive that the document-sharing units are written into and read from: virtual byte-level
// operations and typed operators over them. Values are stored in the processor's order, which is
// little-endian on every machine this system runs on (Swap leaves the bytes as they are).
//
// Counted strings are a 16-bit length and that many bytes, no terminator; 32767 bytes or more are refused.
// The operators do not return counts. Instead the archive latches a failure the first time a typed value or
// string cannot be read or written whole, or a string is refused; IsGood tells a reader or writer that the
// bytes do not hold what it asked for. The byte format is not affected. Nothing here logs.
//
// Thread: one archive is used by one thread at a time; no locks.
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

// Object serialisation is not offered; the type stays opaque.
class CZMObject;

class QSC_EXPORT CZMArchive
{
public:
    enum CVTSeekType
    {
        ZM_SEEK_BEGIN = 0,
        ZM_SEEK_CURRENT = 1,
        ZM_SEEK_END = 2 // from the archive size
    };

    explicit CZMArchive(int aArchiveType) : m_pContext(NULL), m_nArchiveType(aArchiveType), m_bGood(true) {}
    virtual ~CZMArchive() {}

    // The byte-order hook, applied to every multi-byte value after it is read and before it is written;
    // nothing to do in the wire order. 0.
    virtual int Swap(void* aData, int aSize);
    // Bytes at the current position; the count moved. The base moves none.
    virtual DWORD Write(const BYTE* aData, DWORD aLength);
    virtual DWORD Read(BYTE* aData, DWORD aLength);
    // Moves the position and returns it. The base stays at 0.
    virtual LONG Seek(CVTSeekType aOrigin, LONG aOffset);
    virtual LONG Tell() const;
    // The bytes the archive holds.
    virtual DWORD GetArchiveSize() const;
    // A counted string; 32767 bytes or more writes nothing (and the archive is no longer good).
    virtual CZMArchive& WriteString(const char* aData, DWORD aLength);
    // Not offered: NULL and 0.
    virtual CZMObject* ReadObject();
    virtual int WriteObject(CZMObject* aObject);

    // An opaque pointer for the archive's user; the archive never looks at it. Returns the one replaced.
    void* AttachContext(void* aContext);
    void* GetContext() const { return m_pContext; }
    BYTE GetArchiveType() const { return static_cast<BYTE>(m_nArchiveType); }

    // False once a typed value or string could not be moved whole (see above).
    bool IsGood() const { return m_bGood; }
    // For readers that refuse what they read (a length beyond the data, say).
    void SetFailed() { m_bGood = false; }
    // Bytes between the position and the archive size (0 when the position is at or beyond it).
    DWORD GetRemaining() const;

    CZMArchive& operator<<(BYTE aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(char aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(WORD aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(short aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(UINT aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(int aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(float aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(double aValue) { return PutValue(aValue); }
    CZMArchive& operator<<(const CKwString& aStr);

    CZMArchive& operator>>(BYTE& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(char& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(WORD& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(short& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(UINT& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(int& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(float& aValue) { return GetValue(aValue); }
    CZMArchive& operator>>(double& aValue) { return GetValue(aValue); }
    // A length of 0 leaves aStr as it was, as does a refused one (32767 or more; its bytes stay unread).
    // Otherwise aStr becomes the length's worth of bytes; where the archive ends early the rest are zeros.
    CZMArchive& operator>>(CKwString& aStr);

private:
    template <class T>
    CZMArchive& PutValue(T aValue)
    {
        if constexpr (sizeof(T) > 1) {
            Swap(&aValue, sizeof(T));
        }
        if (Write(reinterpret_cast<const BYTE*>(&aValue), sizeof(T)) != sizeof(T)) {
            m_bGood = false;
        }
        return *this;
    }
    // A short read leaves the bytes that were read in aValue and its former value in the rest.
    template <class T>
    CZMArchive& GetValue(T& aValue)
    {
        if (Read(reinterpret_cast<BYTE*>(&aValue), sizeof(T)) != sizeof(T)) {
            m_bGood = false;
        }
        if constexpr (sizeof(T) > 1) {
            Swap(&aValue, sizeof(T));
        }
        return *this;
    }

    void* m_pContext;
    int m_nArchiveType;
    bool m_bGood;
};
