/*
 * Provides the typed and string layer of an archive over virtual byte operations that move nothing
 * here. A derived class supplies storage and position; with the base alone, a typed write or read
 * latches the failure.
 */
#include "ZMArchive.h"

namespace {

// Counted strings of this length or more are refused.
constexpr DWORD kZMStringRefused = 0x7FFF;

} // namespace

int CZMArchive::Swap(void*, int)
{
    return 0;
}

DWORD CZMArchive::Write(const BYTE*, DWORD)
{
    return 0;
}

DWORD CZMArchive::Read(BYTE*, DWORD)
{
    return 0;
}

LONG CZMArchive::Seek(CVTSeekType, LONG)
{
    return 0;
}

LONG CZMArchive::Tell() const
{
    return 0;
}

DWORD CZMArchive::GetArchiveSize() const
{
    return 0;
}

CZMObject* CZMArchive::ReadObject()
{
    return NULL;
}

int CZMArchive::WriteObject(CZMObject*)
{
    return 0;
}

void* CZMArchive::AttachContext(void* aContext)
{
    void* pOld = m_pContext;
    m_pContext = aContext;
    return pOld;
}

DWORD CZMArchive::GetRemaining() const
{
    // The test keeps the unsigned subtraction from wrapping: position 150 with size 100 gives 0.
    const LONG lPos = Tell();
    const DWORD dwSize = GetArchiveSize();
    return (lPos >= 0 && static_cast<DWORD>(lPos) < dwSize) ? dwSize - static_cast<DWORD>(lPos) : 0;
}

CZMArchive& CZMArchive::WriteString(const char* aData, DWORD aLength)
{
    if (aLength >= kZMStringRefused) {
        m_bGood = false;
        return *this;
    }
    *this << static_cast<WORD>(aLength);
    // An empty string is the length alone, so aData may then be null. If the data fails, the
    // length has already been passed to Write.
    if (aLength != 0 && Write(reinterpret_cast<const BYTE*>(aData), aLength) != aLength) {
        m_bGood = false;
    }
    return *this;
}

CZMArchive& CZMArchive::operator<<(const CKwString& aStr)
{
    // Clamped before narrowing: a size of 0x100000005 would otherwise become 5 and pass the limit
    // in WriteString.
    const DWORD dwLen = aStr.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(aStr.size());
    return WriteString(aStr.empty() ? "" : aStr.data(), dwLen);
}

CZMArchive& CZMArchive::operator>>(CKwString& aStr)
{
    // Stays 0 when Read delivers nothing, so aStr is then left alone.
    WORD wLen = 0;
    *this >> wLen;
    if (wLen == 0) {
        return *this;
    }
    if (wLen >= kZMStringRefused) {
        m_bGood = false;
        return *this;
    }
    // Zero-filled to the length first, so that a string cut short ends in zeros (at most 32766 bytes).
    CKwString str(wLen, '\0');
    if (Read(reinterpret_cast<BYTE*>(str.data()), wLen) != wLen) {
        m_bGood = false;
    }
    aStr.swap(str);
    return *this;
}
