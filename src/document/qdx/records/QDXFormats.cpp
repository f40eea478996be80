/*
 * Moves the bodies of the shape format records between their in-memory blocks and the archive.
 * Each WriteBody has a ReadBody that takes the same fields in the same order, so a change to one
 * needs the same change in the other. Fill and line bodies vary with their kind byte, which is
 * therefore read before the fields it selects. Gradient stops and arrow heads live in separate
 * buffers owned by the record, while the remaining fields sit in the block.
 */
#include "records/QDXFormats.h"

#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

void CQDXFillFormat::SetData(const QDXFillFormatBlock& aBlock)
{
    CQDXBlockRecord::SetData(aBlock);
    // The base call copied the caller's pointer along with the block. It is cleared because the
    // record does not own that memory; the stops are used from m_stops instead.
    m_block.stops = nullptr;
    m_stops.Free();
    // A stop takes 8 bytes, a DWORD position and four single bytes, so three stops copy 24 bytes.
    // Other kinds leave the buffer empty even if the block names stops.
    if (aBlock.kind == 3 && aBlock.stopCount > 0 && aBlock.stops != nullptr)
        m_stops.Copy(aBlock.stops, aBlock.stopCount * DWORD(sizeof(QDXFillStop)));
}

// Writes the kind and value first, then just the fields that kind uses. Kinds 0 and 5 end after
// those two.
void CQDXFillFormat::WriteBody(CQDXArchive& aArchive)
{
    const QDXFillFormatBlock& b = m_block;
    aArchive.WriteByte(b.kind).WriteFloat(b.value);
    switch (b.kind) {
    case 1:
        aArchive.WriteBytes(b.color, 3).WriteByte(b.transparency);
        break;
    case 2:
        aArchive.WriteByte(b.pattern).WriteBytes(b.foreground, 3).WriteBytes(b.background, 3);
        break;
    case 3: {
        aArchive.WriteByte(b.gradient[0]).WriteByte(b.gradient[1]).WriteByte(b.gradient[2]);
        // The gradient bytes do not go out in index order: the file has 0, 1, 2, 4, 5, then the
        // float, then 3 just before the stop count.
        aArchive.WriteByte(b.gradient[4]).WriteByte(b.gradient[5]).WriteFloat(b.gradientValue);
        aArchive.WriteByte(b.gradient[3]).WriteDWord(b.stopCount);
        // Stops the record does not hold go out as zeros, so the count always matches what follows.
        m_stops.WriteTo(aArchive, b.stopCount * 8);
        break;
    }
    // Texture and picture fills both store nothing more than the id of their picture.
    case 4:
    case 6:
        aArchive.WriteDWord(b.pictureId);
        break;
    default:
        break;
    }
}

bool CQDXFillFormat::ReadBody(CQDXArchive& aArchive)
{
    QDXFillFormatBlock& b = m_block;
    aArchive.ReadByte(b.kind).ReadFloat(b.value);
    // Freed before the switch, so a record read again as another kind does not hold on to the
    // stops of its earlier gradient.
    m_stops.Free();
    switch (b.kind) {
    case 1:
        aArchive.ReadBytes(b.color, 3).ReadByte(b.transparency);
        break;
    case 2:
        aArchive.ReadByte(b.pattern).ReadBytes(b.foreground, 3).ReadBytes(b.background, 3);
        break;
    case 3:
        aArchive.ReadByte(b.gradient[0]).ReadByte(b.gradient[1]).ReadByte(b.gradient[2]);
        aArchive.ReadByte(b.gradient[4]).ReadByte(b.gradient[5]).ReadFloat(b.gradientValue);
        aArchive.ReadByte(b.gradient[3]).ReadDWord(b.stopCount);
        if (!m_stops.ReadList(aArchive, b.stopCount, 8, "fill gradient stops")) {
            // With the count back at zero, a later write of this record announces no stops and
            // stays consistent, even though the read itself is reported as failed.
            b.stopCount = 0;
            return false;
        }
        break;
    case 4:
    case 6:
        aArchive.ReadDWord(b.pictureId);
        break;
    default:
        break;
    }
    return true;
}

// The block comparison runs first, and the cast is reached only when it succeeds. The arrow heads
// need their own test because they are kept outside the block.
bool CQDXStrokeLineFormat::IsEqual(CQDXIDObject* aOther)
{
    return CQDXBlockRecord::IsEqual(aOther) && m_arrows.Equals(static_cast<CQDXStrokeLineFormat*>(aOther)->m_arrows);
}

void CQDXStrokeLineFormat::SetArrowHeads(QDXArrowHeads* aArrows)
{
    // The buffer adopts the pointer without copying, so the caller must not free or reuse it
    // afterwards. The struct is six single bytes, which is the length recorded.
    m_arrows.Take(reinterpret_cast<BYTE*>(aArrows), DWORD(sizeof(QDXArrowHeads)));
}

void CQDXStrokeLineFormat::WriteBody(CQDXArchive& aArchive)
{
    const QDXLineFormatBlock& b = m_block;
    aArchive.WriteByte(b.first).WriteByte(b.kind).WriteByte(b.solidKind).WriteByte(b.style).WriteWord(b.width);
    aArchive.WriteByte(b.value2).WriteByte(b.value1);
    // Pattern lines store a pattern and two colours, solid lines one colour and a transparency.
    // For other kinds nothing stands between value1 and the arrow-head byte.
    if (b.kind == 2)
        aArchive.WriteByte(b.pattern).WriteBytes(b.foreground, 3).WriteBytes(b.background, 3);
    else if (b.kind == 1)
        aArchive.WriteBytes(b.color, 3).WriteByte(b.transparency);
    // A nonzero byte here tells the reader that six more bytes follow; zero ends the body.
    aArchive.WriteByte(b.arrowHeads);
    if (b.arrowHeads == 0)
        return;
    // Starts as zeros, so the six announced bytes are written even when the record holds no arrow
    // heads.
    QDXArrowHeads a{};
    if (const QDXArrowHeads* own = GetArrowHeads())
        a = *own;
    // On file the width comes before the style, while the struct declares the style first, so the
    // struct cannot be written as one block.
    aArchive.WriteByte(a.beginWidth).WriteByte(a.beginStyle).WriteByte(a.beginLength);
    aArchive.WriteByte(a.endWidth).WriteByte(a.endStyle).WriteByte(a.endLength);
}

bool CQDXStrokeLineFormat::ReadBody(CQDXArchive& aArchive)
{
    QDXLineFormatBlock& b = m_block;
    aArchive.ReadByte(b.first).ReadByte(b.kind).ReadByte(b.solidKind).ReadByte(b.style).ReadWord(b.width);
    aArchive.ReadByte(b.value2).ReadByte(b.value1);
    if (b.kind == 2)
        aArchive.ReadByte(b.pattern).ReadBytes(b.foreground, 3).ReadBytes(b.background, 3);
    else if (b.kind == 1)
        aArchive.ReadBytes(b.color, 3).ReadByte(b.transparency);
    aArchive.ReadByte(b.arrowHeads);
    // Done before the early return, so a line read without arrow heads drops the ones it held
    // before.
    m_arrows.Free();
    if (b.arrowHeads == 0)
        return true;
    // Must come from QDXAlloc, since SetArrowHeads hands the memory to a buffer that expects to
    // own such a block.
    auto* a = static_cast<QDXArrowHeads*>(QDXAlloc(sizeof(QDXArrowHeads)));
    if (a == nullptr)
        return false;
    aArchive.ReadByte(a->beginWidth).ReadByte(a->beginStyle).ReadByte(a->beginLength);
    aArchive.ReadByte(a->endWidth).ReadByte(a->endStyle).ReadByte(a->endLength);
    SetArrowHeads(a);
    return true;
}

namespace {
// Writes one action field by field, so the padding between its bytes and DWORDs never reaches the
// file. ReadAction is its exact mirror, and both the click and the over action pass through this
// pair.
void WriteAction(CQDXArchive& aArchive, const QDXActionDescriptor& aAction)
{
    aArchive.WriteByte(aAction.action).WriteDWord(aAction.hyperlinkId).WriteByte(aAction.mode);
    aArchive.WriteDWord(aAction.value).WriteDWord(aAction.word).WriteByte(aAction.flag).WriteDWord(aAction.extra);
}

void ReadAction(CQDXArchive& aArchive, QDXActionDescriptor& aAction)
{
    aArchive.ReadByte(aAction.action).ReadDWord(aAction.hyperlinkId).ReadByte(aAction.mode);
    aArchive.ReadDWord(aAction.value).ReadDWord(aAction.word).ReadByte(aAction.flag).ReadDWord(aAction.extra);
}
} // namespace

void CQDXActionSettings::WriteBody(CQDXArchive& aArchive)
{
    // The two actions carry no tag on file; position alone tells them apart, with click first.
    WriteAction(aArchive, m_block.click);
    WriteAction(aArchive, m_block.over);
}

bool CQDXActionSettings::ReadBody(CQDXArchive& aArchive)
{
    ReadAction(aArchive, m_block.click);
    ReadAction(aArchive, m_block.over);
    return true;
}

// The layout is fixed: no field depends on another, so every record of this kind has the same body
// size. Colour and effect go out as plain byte runs of 3 and 4.
void CQDXAnimationSettings::WriteBody(CQDXArchive& aArchive)
{
    const QDXAnimationSettingsBlock& b = m_block;
    aArchive.WriteDWord(b.value).WriteByte(b.value2).WriteDWord(b.advanceTime).WriteWord(b.entryEffect);
    aArchive.WriteByte(b.value3).WriteDWord(b.word).WriteByte(b.flags).WriteByte(b.value4);
    aArchive.WriteBytes(b.dimColor, 3).WriteBytes(b.effect, 4);
}

bool CQDXAnimationSettings::ReadBody(CQDXArchive& aArchive)
{
    QDXAnimationSettingsBlock& b = m_block;
    aArchive.ReadDWord(b.value).ReadByte(b.value2).ReadDWord(b.advanceTime).ReadWord(b.entryEffect);
    aArchive.ReadByte(b.value3).ReadDWord(b.word).ReadByte(b.flags).ReadByte(b.value4);
    aArchive.ReadBytes(b.dimColor, 3).ReadBytes(b.effect, 4);
    return true;
}

void CQDXShadowFormat::WriteBody(CQDXArchive& aArchive)
{
    const QDXShadowFormatBlock& b = m_block;
    aArchive.WriteByte(b.type).WriteByte(b.transparency).WriteByte(b.source).WriteBytes(b.color, 3);
    aArchive.WriteShort(b.offsetX).WriteShort(b.offsetY);
}

bool CQDXShadowFormat::ReadBody(CQDXArchive& aArchive)
{
    QDXShadowFormatBlock& b = m_block;
    aArchive.ReadByte(b.type).ReadByte(b.transparency).ReadByte(b.source).ReadBytes(b.color, 3);
    aArchive.ReadShort(b.offsetX).ReadShort(b.offsetY);
    return true;
}

// The file order differs from the block's: the extent and the byte after it come last.
void CQDXThreeDFormat::WriteBody(CQDXArchive& aArchive)
{
    // Rotation3 and the fields declared after it are written before the extent, so the block's
    // declaration order is no guide when a field is added here or in ReadBody.
    const QDXThreeDFormatBlock& b = m_block;
    aArchive.WriteByte(b.preset).WriteInt(b.depth).WriteFloat(b.value1).WriteFloat(b.value2);
    aArchive.WriteWord(b.rotation1).WriteWord(b.rotation2).WriteBytes(b.presets, 4).WriteByte(b.byte1);
    aArchive.WriteBytes(b.extrusionColor, 3).WriteByte(b.extrusionColorType);
    aArchive.WriteWord(b.rotation3).WriteByte(b.byte3).WriteByte(b.byte4).WriteInt(b.length1).WriteInt(b.length2);
    aArchive.WriteByte(b.byte5).WriteInt(b.length3).WriteInt(b.length4).WriteInt(b.length5);
    aArchive.WriteBytes(b.contourColor, 3).WriteInt(b.word).WriteWord(b.tenths);
    // The rectangle goes out as four separate integers. Its right and bottom members carry the
    // width and height, not edges.
    aArchive.WriteInt(b.extent.left).WriteInt(b.extent.top).WriteInt(b.extent.right).WriteInt(b.extent.bottom);
    aArchive.WriteByte(b.byte2);
}

bool CQDXThreeDFormat::ReadBody(CQDXArchive& aArchive)
{
    // Fields are assigned by name in file order, which puts the late extent and byte2 back into
    // their earlier places in the block.
    QDXThreeDFormatBlock& b = m_block;
    aArchive.ReadByte(b.preset).ReadInt(b.depth).ReadFloat(b.value1).ReadFloat(b.value2);
    aArchive.ReadWord(b.rotation1).ReadWord(b.rotation2).ReadBytes(b.presets, 4).ReadByte(b.byte1);
    aArchive.ReadBytes(b.extrusionColor, 3).ReadByte(b.extrusionColorType);
    aArchive.ReadWord(b.rotation3).ReadByte(b.byte3).ReadByte(b.byte4).ReadInt(b.length1).ReadInt(b.length2);
    aArchive.ReadByte(b.byte5).ReadInt(b.length3).ReadInt(b.length4).ReadInt(b.length5);
    aArchive.ReadBytes(b.contourColor, 3).ReadInt(b.word).ReadWord(b.tenths);
    aArchive.ReadInt(b.extent.left).ReadInt(b.extent.top).ReadInt(b.extent.right).ReadInt(b.extent.bottom);
    aArchive.ReadByte(b.byte2);
    return true;
}
