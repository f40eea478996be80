/*
 * Holds a record's presentation properties as optional, separately allocated descriptors and moves
 * them to and from the archive. Three flag words (fill, effects, extras) tell which descriptors
 * are present: the setters go through Replace, which keeps pointer and bit in step, and the reader
 * follows the flags to know what comes next. WriteBody and SerializeFromArchive share one field
 * order, so a change in either needs its match in the other. The free functions work on single
 * descriptors, such as the shadow's bounds, the gradient's path kind and the geometry's counts.
 */
#include "records/QDXPptxPropertyEx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "util/QDXTrace.h"

namespace {
// Swaps in a private copy, so the caller keeps its own value. The bit follows the resulting
// pointer: a null value or a failed allocation clears it. The old descriptor is deleted before the
// copy is made, so aValue must not point at the record's own descriptor.
template <typename T>
void Replace(T*& aField, const T* aValue, DWORD& aFlags, DWORD aBit)
{
    delete aField;
    aField = aValue != nullptr ? new (std::nothrow) T(*aValue) : nullptr;
    aFlags = aField != nullptr ? (aFlags | aBit) : (aFlags & ~aBit);
}

// Compares by value, not by address. Two absent descriptors are equal; an absent and a present one
// are not.
template <typename T>
bool SameDescriptor(const T* aA, const T* aB)
{
    return aA == nullptr ? aB == nullptr : (aB != nullptr && *aA == *aB);
}

// Four bytes with extra in front; ReadColor relies on the same order.
void WriteColor(CQDXArchive& aArchive, const QDXPptxColor& aColor)
{
    aArchive.WriteByte(aColor.extra).WriteByte(aColor.red).WriteByte(aColor.green).WriteByte(aColor.blue);
}

void ReadColor(CQDXArchive& aArchive, QDXPptxColor& aColor)
{
    aArchive.ReadByte(aColor.extra).ReadByte(aColor.red).ReadByte(aColor.green).ReadByte(aColor.blue);
}

// Rectangles go out as their first, third, second and fourth words.
void WriteQuad(CQDXArchive& aArchive, const int32_t aRect[4])
{
    // {1, 2, 3, 4} is stored as 1, 3, 2, 4.
    aArchive.WriteInt(aRect[0]).WriteInt(aRect[2]).WriteInt(aRect[1]).WriteInt(aRect[3]);
}

// Undoes the order of WriteQuad, so the array comes back as it was in memory.
void ReadQuad(CQDXArchive& aArchive, int32_t aRect[4])
{
    aArchive.ReadInt(aRect[0]).ReadInt(aRect[2]).ReadInt(aRect[1]).ReadInt(aRect[3]);
}

DWORD GradientSize(const QDXPptxGradient& aGradient)
{
    return 64 + 8 * DWORD(aGradient.stops.size());
}

DWORD FillUnionSize(const QDXPptxFillUnion& aFill)
{
    // The kind word takes 2 bytes in each case; a solid fill adds 4 for its colour, and kinds
    // without data add nothing.
    return aFill.kind == 1 ? 6 : aFill.kind == 3 ? GradientSize(aFill.gradient) + 2 : 2;
}

void WriteGradient(CQDXArchive& aArchive, const QDXPptxGradient& aGradient)
{
    const QDXPptxGradient& g = aGradient;
    // Taken from the vector, so that the stored count agrees with the stops written. It goes out
    // twice, before the rectangles and after them.
    DWORD count = DWORD(g.stops.size());
    aArchive.WriteWord(g.word0).WriteWord(g.word1).WriteDWord(g.dword0).WriteWord(g.word2).WriteWord(g.pathKind);
    aArchive.WriteFloat(g.first).WriteDWord(count).WriteByte(g.allocated);
    WriteQuad(aArchive, g.rectA);
    WriteQuad(aArchive, g.rectB);
    aArchive.WriteDWord(count).WriteFloat(g.second).WriteDWord(g.dword1);
    for (const QDXPptxStop& stop : g.stops) {
        aArchive.WriteDWord(stop.position);
        WriteColor(aArchive, stop.color);
    }
}

bool ReadGradient(CQDXArchive& aArchive, QDXPptxGradient& aGradient)
{
    QDXPptxGradient& g = aGradient;
    // The first count governs; the second is read only to move past it.
    DWORD count = 0, again = 0;
    aArchive.ReadWord(g.word0).ReadWord(g.word1).ReadDWord(g.dword0).ReadWord(g.word2).ReadWord(g.pathKind);
    aArchive.ReadFloat(g.first).ReadDWord(count).ReadByte(g.allocated);
    ReadQuad(aArchive, g.rectA);
    ReadQuad(aArchive, g.rectB);
    aArchive.ReadDWord(again).ReadFloat(g.second).ReadDWord(g.dword1);
    g.stops.clear();
    // Tested before the resize, as a damaged count would otherwise ask for memory far beyond the
    // data. A stop takes 8 bytes, 4 of position and 4 of colour, so 3 stops need 24. On failure
    // the stops stay empty.
    if (!aArchive.CanRead(count, 8)) {
        QDXTrace("gradient of %u stops runs past its data", unsigned(count));
        return false;
    }
    g.stops.resize(count);
    for (QDXPptxStop& stop : g.stops) {
        aArchive.ReadDWord(stop.position);
        ReadColor(aArchive, stop.color);
    }
    return true;
}

void WritePictureFill(CQDXArchive& aArchive, const QDXPptxPictureFill& aFill)
{
    const QDXPptxPictureFill& p = aFill;
    aArchive.WriteByte(p.kind).WriteBytes(p.bytes, 3);
    WriteQuad(aArchive, p.rectD);
    WriteQuad(aArchive, p.rectE);
    aArchive.WriteByte(p.byte4).WriteByte(p.byte5);
    WriteQuad(aArchive, p.rectC);
    // Kinds other than 6 end here, with no words and no data behind the rectangles.
    if (p.kind != 6)
        return;
    // The ninth word is the length of data A: it always tells what follows.
    for (int i = 0; i < 8; ++i)
        aArchive.WriteDWord(p.words[i]);
    // With 10 bytes in A and 4 in B the ninth word is 10 and the next one 4, whatever p.words[8]
    // holds.
    aArchive.WriteDWord(DWORD(p.dataA.size())).WriteDWord(DWORD(p.dataB.size()));
    aArchive.WriteDWord(p.flag).WriteDWord(p.last);
    aArchive.WriteBytes(p.dataA.data(), DWORD(p.dataA.size())).WriteBytes(p.dataB.data(), DWORD(p.dataB.size()));
}

bool ReadPictureFill(CQDXArchive& aArchive, QDXPptxPictureFill& aFill)
{
    QDXPptxPictureFill& p = aFill;
    aArchive.ReadByte(p.kind).ReadBytes(p.bytes, 3);
    ReadQuad(aArchive, p.rectD);
    ReadQuad(aArchive, p.rectE);
    aArchive.ReadByte(p.byte4).ReadByte(p.byte5);
    ReadQuad(aArchive, p.rectC);
    // Kind 2 is complete at this point and kind 6 goes on. Any other kind is refused, which ends
    // the reading of the whole record.
    if (p.kind == 2)
        return true;
    if (p.kind != 6)
        return false;
    DWORD lengthB = 0;
    for (DWORD& word : p.words)
        aArchive.ReadDWord(word);
    aArchive.ReadDWord(lengthB).ReadDWord(p.flag).ReadDWord(p.last);
    // Summed in 64 bits: as DWORDs, lengths of 0xFFFFFFFF and 1 would add up to 0 and pass the
    // test.
    if (!aArchive.CanRead(uint64_t(p.words[8]) + lengthB, 1)) {
        QDXTrace("picture fill data of %u and %u bytes runs past its data", unsigned(p.words[8]), unsigned(lengthB));
        // Brings the length word back in line with dataA, which has not been filled.
        p.words[8] = 0;
        return false;
    }
    p.dataA.resize(p.words[8]);
    p.dataB.resize(lengthB);
    aArchive.Read(p.dataA.data(), DWORD(p.dataA.size()));
    aArchive.Read(p.dataB.data(), DWORD(p.dataB.size()));
    return true;
}
} // namespace

namespace {
// Half away from zero, held to a quarter of the int range so that the box's sums below stay exact in 64 bits.
long long RoundAway(double aValue)
{
    // The clamp comes before the cast because converting a double outside the target's range is
    // undefined. 2.5 becomes 3 and -2.5 becomes -3, as the cast drops the fraction that is left
    // after the half is added or taken away.
    const double limit = 536870912.0;
    return static_cast<long long>(std::clamp(aValue < 0 ? aValue - 0.5 : aValue + 0.5, -limit, limit));
}

// Holds a 64-bit sum to what a rectangle can store; a plain cast would lose the upper bits and put
// the edge somewhere else.
int32_t ToRectCoordinate(long long aValue)
{
    return static_cast<int32_t>(std::clamp<long long>(aValue, INT32_MIN, INT32_MAX));
}
} // namespace

// Widens aRect to take in the shadow's box, on the same alignment grid as QDXRenderPptxOuterShadow
// but without drawing. For a rect (0, 0, 200, 100) with scaleX 100, scaleY 50, alignment 0,
// direction 0, distance 10 and no skew, m is 200 and n is 50, the shadow's box is (10, 50, 210,
// 100), and aRect ends as (0, 0, 210, 100). aOwner only labels the trace.
void QDXInflateByOuterShadow(QDXRect& aRect, const QDXPptxOuterShadow& aShadow, double aPi, const char* aOwner)
{
    const QDXPptxOuterShadow* sh = &aShadow;
    QDXTrace("%s::InflateByShadowFormatEx:tyep:%ld,rect(%ld,%ld,%ld,%ld),s(%.2lf,%lf),k(%.2lf,%.2lf),dist:%.2lf,"
             "dir:%.2lf",
             aOwner, long(sh->alignment), long(aRect.left), long(aRect.top), long(aRect.right), long(aRect.bottom),
             double(sh->scaleX), double(sh->scaleY), double(sh->skewX), double(sh->skewY), double(sh->distance),
             double(sh->direction));
    // Worked in 64 bits: a record's scales, distance and skew may reach far past the page.
    const double toRadians = aPi / 180.0;
    const long long left = aRect.left, top = aRect.top, right = aRect.right, bottom = aRect.bottom;
    const long long width = right - left, height = bottom - top;
    // A scale of 0 means full size, not an empty shadow. A negative scaleY gives a negative n,
    // which the bottom alignments below take as a shadow turned over.
    const long long m = std::fabs(sh->scaleX) > 0 ? RoundAway(double(width) * double(sh->scaleX) / 100) : width;
    const long long n = std::fabs(sh->scaleY) > 0 ? RoundAway(double(height) * double(sh->scaleY) / 100) : height;
    const long long ox = RoundAway(std::cos(sh->direction * toRadians) * sh->distance);
    const long long oy = RoundAway(std::sin(sh->direction * toRadians) * sh->distance);
    const long long skew = std::fabs(sh->skewX) > 0 ? RoundAway(-std::tan(sh->skewX * toRadians) * double(height)) : 0;
    const long long cx = (left + right) / 2, cy = (top + bottom) / 2;
    long long sl = left, st = top, sr = right, sb = bottom;
    DWORD align = sh->alignment;
    // Above 8 no alignment applies: the shadow keeps the place and size of the rect and is only
    // moved and leaned.
    if (align <= 8) {
        // Horizontally: centred, left-aligned or right-aligned by column.
        if (align % 3 == 0)
            sl = cx - m / 2;
        else if (align % 3 == 1)
            sl = left;
        else
            sl = right - m;
        sr = sl + m;
        // Bottom row of the grid: an upright shadow stands on the bottom edge and a turned one
        // hangs from it. With bottom at 100, n = 50 gives 50 to 100 and n = -50 gives 100 to 150.
        if (align <= 2) {
            st = n > 0 ? bottom - n : bottom;
            sb = n > 0 ? bottom : bottom - n;
        } else {
            st = align <= 5 ? cy - n / 2 : top;
            sb = st + n;
        }
    }
    // Only the side the shadow leans to moves outward: a skew of -20 takes 20 off the left edge
    // and adds nothing to the right one.
    sl += ox + std::min(skew, 0LL);
    sr += ox + std::max(skew, 0LL);
    st += oy;
    sb += oy;
    const QDXRect s{ToRectCoordinate(sl), ToRectCoordinate(st), ToRectCoordinate(sr), ToRectCoordinate(sb)};
    QDXTrace("%s::InflateByShadowFormatEx.shadowrect(%ld,%ld,%ld,%ld)", aOwner, long(s.left), long(s.top),
             long(s.right), long(s.bottom));
    QDXUnionRect(aRect, s);
}

bool QDXPptxFillUnion::operator==(const QDXPptxFillUnion& aOther) const
{
    if (kind != aOther.kind)
        return false;
    // Only the part that the kind selects is compared, so a colour or stops left over from another
    // kind do not matter.
    if (kind == 1)
        return color == aOther.color;
    return kind != 3 || gradient == aOther.gradient;
}

// The set owns its descriptors. It is reset to nulls after the deletes, so freeing it twice does
// no harm. The flag words lie outside the set and are left for the caller to bring in line.
void QDXFreePropertySet(QDXPptxPropertySet* aSet)
{
    if (aSet == nullptr)
        return;
    delete aSet->glow;
    delete aSet->softEdge;
    delete aSet->effectBlock;
    delete aSet->outerShadow;
    delete aSet->reflection;
    delete aSet->textEffect;
    delete aSet->lineFill;
    delete aSet->block1025;
    delete aSet->block80;
    delete aSet->geometry;
    delete aSet->gradientFill;
    delete aSet->pictureFill;
    delete aSet->solidColor;
    *aSet = QDXPptxPropertySet{};
}

// Derives the kind from the two rectangles and stores it in the gradient over the former value.
// Kinds 1, 2, 4 and 5 need 100 in two places of rectA and -100 in the other two places of rectB;
// kind 3 needs 50 all round in rectA and ignores rectB. {100, 100, 0, 0} with {0, 0, -100, -100}
// gives 1. Without a match the kind is 0.
WORD QDXGradientPathKind(QDXPptxGradient* aGradient)
{
    if (aGradient == nullptr)
        return 0;
    const int32_t* a = aGradient->rectA;
    const int32_t* b = aGradient->rectB;
    WORD kind = 0;
    if (a[0] == 100 && a[1] == 100 && b[2] == -100 && b[3] == -100)
        kind = 1;
    else if (a[1] == 100 && a[2] == 100 && b[0] == -100 && b[3] == -100)
        kind = 2;
    else if (a[0] == 50 && a[1] == 50 && a[2] == 50 && a[3] == 50)
        kind = 3;
    else if (a[0] == 100 && a[3] == 100 && b[1] == -100 && b[2] == -100)
        kind = 4;
    else if (a[2] == 100 && a[3] == 100 && b[0] == -100 && b[1] == -100)
        kind = 5;
    aGradient->pathKind = kind;
    return kind;
}

// Copies second over first and leaves second as it is. Null gives 0.
float QDXGradientTakeSecondValue(QDXPptxGradient* aGradient)
{
    if (aGradient == nullptr)
        return 0;
    aGradient->first = aGradient->second;
    return aGradient->first;
}

int QDXGeometryPointCount(const QDXPptxGeometry* aGeometry)
{
    if (aGeometry == nullptr)
        return 0;
    int points = 0;
    for (const QDXPptxPath& path : aGeometry->paths) {
        for (const QDXPptxCommand& command : path.commands) {
            // Bit 0x08 is masked out before the kind is looked at, so 13 counts like 5. Commands
            // of kinds 2, 13 and 6 come to 1 + 2 + 3 = 6 points.
            BYTE kind = command.kind & ~0x08;
            points += kind == 5 ? 2 : kind == 6 ? 3 : 1;
        }
    }
    return points;
}

// Counts commands over all paths. The result is never above QDXGeometryPointCount, which counts at
// least one point for each command.
int QDXGeometryCommandCount(const QDXPptxGeometry* aGeometry)
{
    if (aGeometry == nullptr)
        return 0;
    int commands = 0;
    for (const QDXPptxPath& path : aGeometry->paths)
        commands += int(path.commands.size());
    return commands;
}

CQDXPptxPropertyEx::CQDXPptxPropertyEx()
{
    // IsEqual tests for this same number before it casts.
    m_head.kind = 94;
}

CQDXPptxPropertyEx::~CQDXPptxPropertyEx()
{
    QDXFreePropertySet(&m_set);
}

// Null removes the descriptor, here and in the setters below. Glow, soft edge, effect block, outer
// shadow and reflection share the effect flags.
void CQDXPptxPropertyEx::SetGlow(const QDXPptxGlow* aGlow)
{
    Replace(m_set.glow, aGlow, m_dwEffectFlags, kQDXPptxGlow);
}

void CQDXPptxPropertyEx::SetSoftEdge(const float* aRadius)
{
    Replace(m_set.softEdge, aRadius, m_dwEffectFlags, kQDXPptxSoftEdge);
}

void CQDXPptxPropertyEx::SetEffectBlock(const QDXPptxEffectBlock* aBlock)
{
    Replace(m_set.effectBlock, aBlock, m_dwEffectFlags, kQDXPptxEffectBlock);
}

void CQDXPptxPropertyEx::SetOuterShadow(const QDXPptxOuterShadow* aShadow)
{
    Replace(m_set.outerShadow, aShadow, m_dwEffectFlags, kQDXPptxOuterShadow);
}

void CQDXPptxPropertyEx::SetReflection(const QDXPptxReflection* aReflection)
{
    Replace(m_set.reflection, aReflection, m_dwEffectFlags, kQDXPptxReflection);
}

// Text effect, line fill, the two numbered blocks and the geometry are marked in the extra flags.
void CQDXPptxPropertyEx::SetTextEffect(const QDXPptxTextEffect* aEffect)
{
    Replace(m_set.textEffect, aEffect, m_dwExtraFlags, kQDXPptxTextEffect);
}

// Kinds other than none, solid and gradient are kept as none.
void CQDXPptxPropertyEx::SetLineFill(const QDXPptxFillUnion* aFill)
{
    Replace(m_set.lineFill, aFill, m_dwExtraFlags, kQDXPptxLineFill);
    // The test works on the stored copy, so the caller's value is not touched. A refused kind is
    // reset while its flag stays on, and the fill is still written, as a kind word alone.
    if (m_set.lineFill != nullptr && m_set.lineFill->kind != 1 && m_set.lineFill->kind != 3)
        *m_set.lineFill = QDXPptxFillUnion{};
}

void CQDXPptxPropertyEx::SetBlock1025(const QDXPptxBlock1025* aBlock)
{
    Replace(m_set.block1025, aBlock, m_dwExtraFlags, kQDXPptxBlock1025);
}

void CQDXPptxPropertyEx::SetBlock80(const QDXPptxBlock80* aBlock)
{
    Replace(m_set.block80, aBlock, m_dwExtraFlags, kQDXPptxBlock80);
}

// Gradient, picture and solid fill have a bit each, and setting one does not clear the others. If
// more than one is marked, WriteBody stores the first of gradient, solid and picture.
void CQDXPptxPropertyEx::SetGradientFill(const QDXPptxGradient* aGradient)
{
    Replace(m_set.gradientFill, aGradient, m_dwFillFlags, kQDXPptxFillGradient);
}

void CQDXPptxPropertyEx::SetPictureFill(const QDXPptxPictureFill* aFill)
{
    Replace(m_set.pictureFill, aFill, m_dwFillFlags, kQDXPptxFillPicture);
}

void CQDXPptxPropertyEx::SetSolidColor(const QDXPptxColor* aColor)
{
    Replace(m_set.solidColor, aColor, m_dwFillFlags, kQDXPptxFillSolid);
}

void CQDXPptxPropertyEx::SetGeometry(const QDXPptxGeometry* aGeometry)
{
    Replace(m_set.geometry, aGeometry, m_dwExtraFlags, kQDXPptxGeometry);
}

// Copies the descriptors named here; a null one in aSet removes the record's own. The geometry is
// not among them and stays as it was. aSet must not be this record's set, since Replace deletes
// before it copies.
void CQDXPptxPropertyEx::SetAll(const QDXPptxPropertySet& aSet)
{
    SetGlow(aSet.glow);
    SetOuterShadow(aSet.outerShadow);
    SetEffectBlock(aSet.effectBlock);
    SetReflection(aSet.reflection);
    SetSoftEdge(aSet.softEdge);
    SetTextEffect(aSet.textEffect);
    SetLineFill(aSet.lineFill);
    SetBlock1025(aSet.block1025);
    SetBlock80(aSet.block80);
    SetSolidColor(aSet.solidColor);
    SetPictureFill(aSet.pictureFill);
    SetGradientFill(aSet.gradientFill);
}

DWORD CQDXPptxPropertyEx::GetDataLength()
{
    DWORD length = 24;
    if ((m_dwFillFlags & kQDXPptxFillGradient) && m_set.gradientFill != nullptr)
        length += GradientSize(*m_set.gradientFill);
    if (m_dwFillFlags & kQDXPptxFillSolid)
        length += 8;
    const DWORD effectSizes[5] = {8, 40, 16, 60, 4};
    for (int bit = 0; bit < 5; ++bit) {
        if (m_dwEffectFlags & (1u << bit))
            length += effectSizes[bit];
    }
    if (m_dwExtraFlags & kQDXPptxTextEffect)
        length += 40;
    if ((m_dwExtraFlags & kQDXPptxLineFill) && m_set.lineFill != nullptr)
        length += FillUnionSize(*m_set.lineFill);
    return length;
}

bool CQDXPptxPropertyEx::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != 94)
        return false;
    auto* other = static_cast<CQDXPptxPropertyEx*>(aOther);
    const QDXPptxPropertySet& a = m_set;
    const QDXPptxPropertySet& b = other->m_set;
    // The flag words are compared first, then the descriptors by value, so that two records built
    // apart can still be equal.
    return m_dwFillFlags == other->m_dwFillFlags && m_dwEffectFlags == other->m_dwEffectFlags &&
           m_dwExtraFlags == other->m_dwExtraFlags && SameDescriptor(a.glow, b.glow) &&
           SameDescriptor(a.softEdge, b.softEdge) && SameDescriptor(a.effectBlock, b.effectBlock) &&
           SameDescriptor(a.outerShadow, b.outerShadow) && SameDescriptor(a.reflection, b.reflection) &&
           SameDescriptor(a.textEffect, b.textEffect) && SameDescriptor(a.lineFill, b.lineFill) &&
           SameDescriptor(a.block1025, b.block1025) && SameDescriptor(a.block80, b.block80) &&
           SameDescriptor(a.geometry, b.geometry) && SameDescriptor(a.gradientFill, b.gradientFill) &&
           SameDescriptor(a.pictureFill, b.pictureFill) && SameDescriptor(a.solidColor, b.solidColor);
}

void CQDXPptxPropertyEx::WriteBody(CQDXArchive& aArchive)
{
    const QDXPptxPropertySet& s = m_set;
    // The flags go first because the reader needs them to know which parts follow.
    aArchive.WriteDWord(m_dwFillFlags).WriteDWord(m_dwEffectFlags).WriteDWord(m_dwExtraFlags);
    // At most one fill is stored, gradient before solid before picture. The reader has to test the
    // bits in the same order, or it would take one fill's bytes for another's.
    if (m_dwFillFlags & kQDXPptxFillGradient) {
        WriteGradient(aArchive, s.gradientFill != nullptr ? *s.gradientFill : QDXPptxGradient{});
    } else if (m_dwFillFlags & kQDXPptxFillSolid) {
        WriteColor(aArchive, s.solidColor != nullptr ? *s.solidColor : QDXPptxColor{});
    } else if (m_dwFillFlags & kQDXPptxFillPicture) {
        WritePictureFill(aArchive, s.pictureFill != nullptr ? *s.pictureFill : QDXPptxPictureFill{});
    }
    if ((m_dwEffectFlags & kQDXPptxGlow) && s.glow != nullptr) {
        aArchive.WriteFloat(s.glow->radius);
        WriteColor(aArchive, s.glow->color);
    }
    if ((m_dwEffectFlags & kQDXPptxOuterShadow) && s.outerShadow != nullptr) {
        const QDXPptxOuterShadow& o = *s.outerShadow;
        WriteColor(aArchive, o.color);
        // The alignment is stored as a single byte, enough for the grid values 0 to 8.
        aArchive.WriteByte(BYTE(o.alignment)).WriteFloat(o.value).WriteFloat(o.direction).WriteFloat(o.distance);
        aArchive.WriteFloat(o.skewX).WriteFloat(o.skewY).WriteByte(o.flag).WriteFloat(o.scaleX).WriteFloat(o.scaleY);
    }
    if ((m_dwEffectFlags & kQDXPptxEffectBlock) && s.effectBlock != nullptr) {
        WriteColor(aArchive, s.effectBlock->color);
        // The field c goes out before b, and the reader takes them likewise.
        aArchive.WriteFloat(s.effectBlock->a).WriteFloat(s.effectBlock->c).WriteFloat(s.effectBlock->b);
    }
    if ((m_dwEffectFlags & kQDXPptxReflection) && s.reflection != nullptr) {
        const QDXPptxReflection& r = *s.reflection;
        aArchive.WriteByte(BYTE(r.value));
        // The stored order is not that of the array: values[1], the distance used by the renderer,
        // is the third float, and the start alpha and start position in values[4] and values[5]
        // follow the flag byte. Both index lists have to match those in the reader.
        for (int i : {0, 2, 1, 6, 7, 3, 10, 11})
            aArchive.WriteFloat(r.values[i]);
        aArchive.WriteByte(r.flag);
        for (int i : {4, 5, 8, 9})
            aArchive.WriteFloat(r.values[i]);
    }
    if ((m_dwEffectFlags & kQDXPptxSoftEdge) && s.softEdge != nullptr)
        aArchive.WriteFloat(*s.softEdge);
    if ((m_dwExtraFlags & kQDXPptxTextEffect) && s.textEffect != nullptr) {
        const QDXPptxTextEffect& t = *s.textEffect;
        aArchive.WriteByte(t.byte0).WriteByte(t.byte1).WriteDWord(t.width).WriteBytes(t.bytes, 3);
        aArchive.WriteWord(t.word0).WriteDWord(t.dword1).WriteDWord(t.dword2).WriteWord(t.word1);
        aArchive.WriteDWord(t.dword3).WriteDWord(t.dword4);
        WriteColor(aArchive, t.color);
    }
    if (m_dwExtraFlags & kQDXPptxLineFill) {
        QDXPptxFillUnion none{};
        const QDXPptxFillUnion& f = s.lineFill != nullptr ? *s.lineFill : none;
        // The kind goes out even when there is no fill, so that the reader can tell that nothing
        // follows it.
        aArchive.WriteWord(f.kind);
        if (f.kind == 1)
            WriteColor(aArchive, f.color);
        else if (f.kind == 3)
            WriteGradient(aArchive, f.gradient);
    }
    // Of this block only one byte is stored; its other fields come back at their initial values.
    if ((m_dwExtraFlags & kQDXPptxBlock1025) && s.block1025 != nullptr)
        aArchive.WriteByte(s.block1025->last);
}

// Each present descriptor is made (zeroed) before it is read; a damaged one ends the record.
bool CQDXPptxPropertyEx::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    // Frees what a setter or an earlier read left behind, before the pointers are overwritten
    // below.
    QDXFreePropertySet(&m_set);
    QDXPptxPropertySet& s = m_set;
    aArchive.ReadDWord(m_dwFillFlags).ReadDWord(m_dwEffectFlags).ReadDWord(m_dwExtraFlags);
    if (m_dwFillFlags & kQDXPptxFillGradient) {
        s.gradientFill = new QDXPptxGradient{};
        // After a failed read the descriptor stays in the set and is freed with it. Flags of later
        // parts may then be on while their pointers are null, so code that uses the set has to
        // test the pointers.
        if (!ReadGradient(aArchive, *s.gradientFill))
            return false;
    } else if (m_dwFillFlags & kQDXPptxFillSolid) {
        s.solidColor = new QDXPptxColor{};
        ReadColor(aArchive, *s.solidColor);
    } else if (m_dwFillFlags & kQDXPptxFillPicture) {
        s.pictureFill = new QDXPptxPictureFill{};
        if (!ReadPictureFill(aArchive, *s.pictureFill))
            return false;
    }
    if (m_dwEffectFlags & kQDXPptxGlow) {
        s.glow = new QDXPptxGlow{};
        aArchive.ReadFloat(s.glow->radius);
        ReadColor(aArchive, s.glow->color);
    }
    if (m_dwEffectFlags & kQDXPptxOuterShadow) {
        s.outerShadow = new QDXPptxOuterShadow{};
        QDXPptxOuterShadow& o = *s.outerShadow;
        // ReadByte fills a BYTE, so the value passes through a local before it is put into the
        // field.
        BYTE alignment = 0;
        ReadColor(aArchive, o.color);
        aArchive.ReadByte(alignment).ReadFloat(o.value).ReadFloat(o.direction).ReadFloat(o.distance);
        aArchive.ReadFloat(o.skewX).ReadFloat(o.skewY).ReadByte(o.flag).ReadFloat(o.scaleX).ReadFloat(o.scaleY);
        o.alignment = alignment;
    }
    if (m_dwEffectFlags & kQDXPptxEffectBlock) {
        s.effectBlock = new QDXPptxEffectBlock{};
        ReadColor(aArchive, s.effectBlock->color);
        aArchive.ReadFloat(s.effectBlock->a).ReadFloat(s.effectBlock->c).ReadFloat(s.effectBlock->b);
    }
    if (m_dwEffectFlags & kQDXPptxReflection) {
        s.reflection = new QDXPptxReflection{};
        QDXPptxReflection& r = *s.reflection;
        BYTE value = 0;
        aArchive.ReadByte(value);
        r.value = value;
        for (int i : {0, 2, 1, 6, 7, 3, 10, 11})
            aArchive.ReadFloat(r.values[i]);
        aArchive.ReadByte(r.flag);
        for (int i : {4, 5, 8, 9})
            aArchive.ReadFloat(r.values[i]);
    }
    if (m_dwEffectFlags & kQDXPptxSoftEdge) {
        s.softEdge = new float(0);
        aArchive.ReadFloat(*s.softEdge);
    }
    if (m_dwExtraFlags & kQDXPptxTextEffect) {
        s.textEffect = new QDXPptxTextEffect{};
        QDXPptxTextEffect& t = *s.textEffect;
        aArchive.ReadByte(t.byte0).ReadByte(t.byte1).ReadDWord(t.width).ReadBytes(t.bytes, 3);
        aArchive.ReadWord(t.word0).ReadDWord(t.dword1).ReadDWord(t.dword2).ReadWord(t.word1);
        aArchive.ReadDWord(t.dword3).ReadDWord(t.dword4);
        ReadColor(aArchive, t.color);
    }
    if (m_dwExtraFlags & kQDXPptxLineFill) {
        s.lineFill = new QDXPptxFillUnion{};
        aArchive.ReadWord(s.lineFill->kind);
        // A gradient that fails ends the record here as well, while kinds without data are
        // complete with the kind word.
        if (s.lineFill->kind == 1)
            ReadColor(aArchive, s.lineFill->color);
        else if (s.lineFill->kind == 3 && !ReadGradient(aArchive, s.lineFill->gradient))
            return false;
    }
    if (m_dwExtraFlags & kQDXPptxBlock1025) {
        s.block1025 = new QDXPptxBlock1025{};
        aArchive.ReadByte(s.block1025->last);
    }
    // Neither the 80-byte block nor the geometry's paths are stored: the geometry comes back empty.
    if (m_dwExtraFlags & kQDXPptxGeometry)
        s.geometry = new QDXPptxGeometry{};
    return true;
}
