/*
 * Gives the annotation objects their identity and the field helpers that their records are built
 * from. A derived Serialize writes this head first and then its own fields, and Deserialize must
 * read them back in the same order, since the fields carry no tags. SerializeToBuffer runs the
 * whole chain through the virtual Serialize.
 */
#include "objects/AtnObject.h"

#include "ZMMemArchive.h"
#include "internal/AnnotationMgrImpl.h"

namespace {

// A function-local static is initialised at the first call, so start-up order between source files
// does not matter.
DWORD& SerialCounter()
{
    static DWORD counter = CAtnObject::kFirstSerial;
    return counter;
}

} // namespace

DWORD CAtnObject::NextSerial()
{
    // The old value is returned: the first object gets 100, the next 101.
    return SerialCounter()++;
}

int CAtnObject::SerializeToBuffer(std::string& aBuffer)
{
    CZMMemArchive archive(4096);
    Serialize(archive);
    DWORD size = archive.GetArchiveSize();
    if (size == 0) {
        return FALSE;
    }
    // Appends, so records can follow one another in a single buffer; what the caller already had
    // there is kept.
    aBuffer.append(reinterpret_cast<const char*>(archive.GetBuffer()), size);
    return TRUE;
}

int CAtnObject::Serialize(CZMArchive& aArchive)
{
    WriteU32(aArchive, m_dwType);
    WriteU32(aArchive, m_dwOwnerNodeId);
    WriteU32(aArchive, m_dwSerial);
    return TRUE;
}

int CAtnObject::Deserialize(CZMArchive& aArchive)
{
    // The type in the record replaces the one set by the constructor.
    ReadU32(aArchive, m_dwType);
    ReadU32(aArchive, m_dwOwnerNodeId);
    ReadU32(aArchive, m_dwSerial);
    return TRUE;
}

int CAtnObject::InitObjectID(IAnnotationMgr* aMgr)
{
    if (aMgr == nullptr) {
        return FALSE;
    }
    // The cast is unchecked, so aMgr has to be a CAnnotationMgrImpl.
    m_dwOwnerNodeId = static_cast<CAnnotationMgrImpl*>(aMgr)->GetNodeID();
    m_dwSerial = NextSerial();
    return TRUE;
}

int CAtnObject::HitTest(int, int)
{
    return FALSE;
}

RECT CAtnObject::CalcObjectRect()
{
    return RECT{0, 0, 0, 0};
}

void CAtnObject::WriteU32(CZMArchive& aArchive, DWORD aValue)
{
    // aValue is the function's own copy, so swapping it in place does not touch the caller's
    // value.
    aArchive.Swap(&aValue, sizeof(aValue));
    aArchive.Write(reinterpret_cast<const BYTE*>(&aValue), sizeof(aValue));
}

void CAtnObject::WriteU16(CZMArchive& aArchive, WORD aValue)
{
    aArchive.Swap(&aValue, sizeof(aValue));
    aArchive.Write(reinterpret_cast<const BYTE*>(&aValue), sizeof(aValue));
}

void CAtnObject::WriteU8(CZMArchive& aArchive, BYTE aValue)
{
    aArchive.Write(&aValue, 1);
}

// Takes three bytes, red first, and drops the top byte of the COLORREF; a colour written with
// WriteU32 takes four, so the two forms cannot be mixed.
void CAtnObject::WriteRgb(CZMArchive& aArchive, COLORREF aColor)
{
    WriteU8(aArchive, GetRValue(aColor));
    WriteU8(aArchive, GetGValue(aColor));
    WriteU8(aArchive, GetBValue(aColor));
}

void CAtnObject::ReadU32(CZMArchive& aArchive, DWORD& aValue)
{
    aArchive.Read(reinterpret_cast<BYTE*>(&aValue), sizeof(aValue));
    // Swapped only after the bytes have arrived, the reverse of WriteU32.
    aArchive.Swap(&aValue, sizeof(aValue));
}

void CAtnObject::ReadI32(CZMArchive& aArchive, LONG& aValue)
{
    aArchive.Read(reinterpret_cast<BYTE*>(&aValue), sizeof(aValue));
    aArchive.Swap(&aValue, sizeof(aValue));
}

void CAtnObject::ReadU16(CZMArchive& aArchive, WORD& aValue)
{
    aArchive.Read(reinterpret_cast<BYTE*>(&aValue), sizeof(aValue));
    aArchive.Swap(&aValue, sizeof(aValue));
}

void CAtnObject::ReadU8(CZMArchive& aArchive, BYTE& aValue)
{
    aArchive.Read(&aValue, 1);
}

void CAtnObject::ReadRgb(CZMArchive& aArchive, COLORREF& aColor)
{
    // Starting from the present channels lets a short read keep the rest: RGB(10, 20, 30) with
    // only a byte 99 left becomes RGB(99, 20, 30).
    BYTE red = GetRValue(aColor);
    BYTE green = GetGValue(aColor);
    BYTE blue = GetBValue(aColor);
    ReadU8(aArchive, red);
    ReadU8(aArchive, green);
    ReadU8(aArchive, blue);
    aColor = RGB(red, green, blue);
}

void CAtnObject::WriteRect(CZMArchive& aArchive, const RECT& aRect)
{
    WriteI32(aArchive, aRect.left);
    WriteI32(aArchive, aRect.top);
    WriteI32(aArchive, aRect.right);
    WriteI32(aArchive, aRect.bottom);
}

void CAtnObject::ReadRect(CZMArchive& aArchive, RECT& aRect)
{
    ReadI32(aArchive, aRect.left);
    ReadI32(aArchive, aRect.top);
    ReadI32(aArchive, aRect.right);
    ReadI32(aArchive, aRect.bottom);
}

DWORD CAtnObject::Remaining(CZMArchive& aArchive)
{
    return aArchive.GetRemaining();
}
