#include "records/QDXEffect.h"

bool CQDXEffect::HasPropertyValue(DWORD aPropertyType)
{
    switch (aPropertyType) {
    case 100:
    case 103:
    case 104:
    case 106:
    case 109:
    case 112:
        return true;
    default:
        return false;
    }
}

void CQDXEffect::WriteBody(CQDXArchive& aArchive)
{
    const QDXEffectBlock& b = m_block;
    aArchive.WriteDWord(b.shapeId).WriteDWord(b.index).WriteByte(b.effectType).WriteByte(b.exit);
    aArchive.WriteDWord(b.textRangeStart).WriteDWord(b.textRangeLength).WriteDWord(b.paragraph);
    aArchive.WriteByte(b.afterEffect).WriteByte(b.animateBackground).WriteByte(b.animateTextInReverse);
    aArchive.WriteByte(b.buildByLevelEffect).WriteBytes(b.dimColor, 3).WriteByte(b.textUnitEffect);
    aArchive.WriteByte(b.direction).WriteFloat(b.amount).WriteFloat(b.size).WriteBytes(b.color2, 3);
    aArchive.WriteByte(b.relative).WriteDWord(b.reserved[0]).WriteDWord(b.reserved[1]).WriteFloat(b.duration);
    aArchive.WriteInt(b.repeatCount).WriteFloat(b.triggerDelayTime);
    aArchive.WriteByte(b.triggerType).WriteByte(b.smoothStart).WriteByte(b.smoothEnd).WriteByte(b.rewindAtEnd);
    aArchive.WriteByte(b.autoReverse).WriteDWord(b.pathId).WriteByte(b.pathReversed);
    aArchive.WriteFloat(b.scaleByX).WriteFloat(b.scaleByY).WriteFloat(b.scaleToX).WriteFloat(b.scaleToY);
    aArchive.WriteFloat(b.scaleFromX).WriteFloat(b.scaleFromY).WriteDWord(b.colorBy);
    // The target colour goes before the start colour.
    aArchive.WriteDWord(b.colorTo).WriteDWord(b.colorFrom).WriteDWord(b.propertyType);
    if (HasPropertyValue(b.propertyType))
        aArchive.WriteDWord(b.propertyValue);
}

bool CQDXEffect::ReadBody(CQDXArchive& aArchive)
{
    QDXEffectBlock& b = m_block;
    aArchive.ReadDWord(b.shapeId).ReadDWord(b.index).ReadByte(b.effectType).ReadByte(b.exit);
    aArchive.ReadDWord(b.textRangeStart).ReadDWord(b.textRangeLength).ReadDWord(b.paragraph);
    aArchive.ReadByte(b.afterEffect).ReadByte(b.animateBackground).ReadByte(b.animateTextInReverse);
    aArchive.ReadByte(b.buildByLevelEffect).ReadBytes(b.dimColor, 3).ReadByte(b.textUnitEffect);
    aArchive.ReadByte(b.direction).ReadFloat(b.amount).ReadFloat(b.size).ReadBytes(b.color2, 3);
    aArchive.ReadByte(b.relative).ReadDWord(b.reserved[0]).ReadDWord(b.reserved[1]).ReadFloat(b.duration);
    aArchive.ReadInt(b.repeatCount).ReadFloat(b.triggerDelayTime);
    aArchive.ReadByte(b.triggerType).ReadByte(b.smoothStart).ReadByte(b.smoothEnd).ReadByte(b.rewindAtEnd);
    aArchive.ReadByte(b.autoReverse).ReadDWord(b.pathId).ReadByte(b.pathReversed);
    aArchive.ReadFloat(b.scaleByX).ReadFloat(b.scaleByY).ReadFloat(b.scaleToX).ReadFloat(b.scaleToY);
    aArchive.ReadFloat(b.scaleFromX).ReadFloat(b.scaleFromY).ReadDWord(b.colorBy);
    aArchive.ReadDWord(b.colorTo).ReadDWord(b.colorFrom).ReadDWord(b.propertyType);
    b.propertyValue = 0;
    if (HasPropertyValue(b.propertyType))
        aArchive.ReadDWord(b.propertyValue);
    return true;
}
