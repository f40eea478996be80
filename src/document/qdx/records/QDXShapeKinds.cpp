/*
 * Writes and reads the bodies of the small shape kinds. Each SerializeFromArchive starts with the
 * shared base fields, through ReadBase or its parent class, then takes the kind's own fields in
 * the order WriteKindBody puts them out, so the two must change together. The kinds with lists
 * reset their count to zero and return false when a list can't be read.
 */
#include "records/QDXShapeKinds.h"

#include "util/QDXTrace.h"

CQDXShapePicture::~CQDXShapePicture()
{
    QDXTrace("CQDXShapePicture::~CQDXShapePicture(). ID:%d", int(m_head.id));
}

// The body has a fixed size: 3 lead bytes, 6 words, 3 trail bytes and the picture id make 22
// bytes.
void CQDXShapePicture::WriteKindBody(CQDXArchive& aArchive)
{
    aArchive.WriteBytes(m_block.lead, 3);
    for (WORD value : m_block.values)
        aArchive.WriteWord(value);
    aArchive.WriteBytes(m_block.trail, 3).WriteDWord(m_block.pictureId);
}

bool CQDXShapePicture::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    aArchive.ReadBytes(m_block.lead, 3);
    for (WORD& value : m_block.values)
        aArchive.ReadWord(value);
    aArchive.ReadBytes(m_block.trail, 3).ReadDWord(m_block.pictureId);
    return true;
}

void CQDXShapeMedia::WriteKindBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_mediaKind);
    // The reader tests the same two kinds; a value written but not read back would shift
    // everything after it.
    if (m_mediaKind == 1 || m_mediaKind == 2)
        aArchive.WriteDWord(m_mediaValue);
}

bool CQDXShapeMedia::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    aArchive.ReadByte(m_mediaKind);
    if (m_mediaKind == 1 || m_mediaKind == 2)
        aArchive.ReadDWord(m_mediaValue);
    return true;
}

void CQDXShapeAutoBoxedShape::WriteKindBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_autoType).WriteByte(m_adjustCount);
}

bool CQDXShapeAutoBoxedShape::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    aArchive.ReadByte(m_autoType).ReadByte(m_adjustCount);
    return true;
}

// The values always fill the count (zeros for what the buffer lacks), so the record reads back whole.
void CQDXShapeAutoShape::WriteKindBody(CQDXArchive& aArchive)
{
    CQDXShapeAutoBoxedShape::WriteKindBody(aArchive);
    m_values.WriteTo(aArchive, DWORD(m_adjustCount) * 4);
}

bool CQDXShapeAutoShape::SerializeFromArchive(CQDXArchive& aArchive)
{
    CQDXShapeAutoBoxedShape::SerializeFromArchive(aArchive);
    if (m_values.ReadList(aArchive, m_adjustCount, 4, "shape adjust values"))
        return true;
    // A count left standing would make WriteKindBody write that many zeros as if they were real
    // values.
    m_adjustCount = 0;
    return false;
}

void CQDXShapeAutoFreeform::SetPathData(BYTE* aPoints, DWORD aPointBytes, BYTE* aCommands, DWORD aCommandBytes)
{
    m_points.Take(aPoints, aPointBytes);
    m_commands.Take(aCommands, aCommandBytes);
}

void CQDXShapeAutoFreeform::WriteKindBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_autoType).WriteWord(m_nCount);
    // A point takes 8 bytes and a command 1, so a count of 3 gives 24 bytes, then 3.
    m_points.WriteTo(aArchive, DWORD(m_nCount) * 8);
    m_commands.WriteTo(aArchive, m_nCount);
}

bool CQDXShapeAutoFreeform::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    aArchive.ReadByte(m_autoType).ReadWord(m_nCount);
    // Freed up front because a failed point read skips the commands' ReadList, which would leave
    // commands of an earlier load behind.
    m_commands.Free();
    if (m_points.ReadList(aArchive, m_nCount, 8, "shape points") &&
        m_commands.ReadList(aArchive, m_nCount, 1, "shape commands"))
        return true;
    // The points may have been read in full before the commands failed.
    m_points.Free();
    m_nCount = 0;
    return false;
}

void CQDXShapeAutoPolyline::WriteKindBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_autoType).WriteWord(m_nCount);
    m_points.WriteTo(aArchive, DWORD(m_nCount) * 8);
}

bool CQDXShapeAutoPolyline::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    aArchive.ReadByte(m_autoType).ReadWord(m_nCount);
    if (m_points.ReadList(aArchive, m_nCount, 8, "shape points"))
        return true;
    m_nCount = 0;
    return false;
}
