#include "records/QDXShape.h"

#include <algorithm>
#include <cmath>

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXFormats.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXTextBox.h"
#include "util/QDXMatrix.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
constexpr float kTenthToRadians = 3.14159f / 1800.0f;
// One point: smaller lengths count as one point.
constexpr int32_t kMinLength = 20;

int32_t AtLeastOnePoint(int32_t aLength)
{
    return aLength / 20 == 0 ? kMinLength : aLength;
}

} // namespace

CQDXShape::CQDXShape()
{
    m_head.kind = 81;
}

CQDXShape::~CQDXShape()
{
    if (m_pGroup != nullptr)
        m_pGroup->ForgetShape(this);
}

void CQDXShape::SetPptxPropertyEx(DWORD aId)
{
    m_flags |= kQDXShapeHasPptx;
    m_pptxId = aId;
    m_pptxIdCopy = aId;
}

void CQDXShape::WriteBase(CQDXArchive& aArchive)
{
    aArchive.WriteObjectHead(&m_head);
    aArchive.WriteByte(m_kind).WriteByte(m_flags).WriteInt(m_size.x).WriteInt(m_size.y).WriteWord(m_rotation);
    aArchive.WriteDWord(m_fillId).WriteDWord(m_lineId);
    // One field serves the shadow and the 3-D format; without either flag it says none.
    aArchive.WriteDWord((m_flags & (kQDXShapeHasShadow | kQDXShapeHasThreeD)) != 0 ? m_effectId : kQDXNoId);
    aArchive.WriteDWord(m_pptxId).WriteDWord(m_textBoxId);
}

void CQDXShape::ReadBase(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    aArchive.ReadByte(m_kind).ReadByte(m_flags).ReadInt(m_size.x).ReadInt(m_size.y).ReadWord(m_rotation);
    aArchive.ReadDWord(m_fillId).ReadDWord(m_lineId).ReadDWord(m_effectId).ReadDWord(m_pptxId);
    aArchive.ReadDWord(m_textBoxId);
    m_pptxIdCopy = m_pptxId;
    m_sizeAsRead = m_size;
}

bool CQDXShape::WriteShapeRecord(CQDXArchive& aArchive)
{
    DWORD start = aArchive.GetPosition();
    WriteBase(aArchive);
    WriteKindBody(aArchive);
    DWORD end = aArchive.GetPosition();
    m_head.length = end - start;
    aArchive.Seek(0, LONG(start));
    aArchive.WriteObjectHead(&m_head);
    aArchive.Seek(0, LONG(end));
    return true;
}

bool CQDXShape::SerializeToArchive(CQDXArchive& aArchive)
{
    return WriteShapeRecord(aArchive);
}

bool CQDXShape::SerializeFromArchive(CQDXArchive& aArchive)
{
    ReadBase(aArchive);
    return true;
}

CQDXPage* CQDXShape::ReferencePage()
{
    return m_pDocument != nullptr ? m_pDocument->GetLookupPage() : nullptr;
}

// A failed look-up is not remembered: the record may arrive later.
CQDXIDObject* CQDXShape::Resolve(DWORD aId, BYTE aType, CQDXIDObject*& aCache)
{
    if (aCache != nullptr)
        return aCache;
    CQDXPage* page = ReferencePage();
    CQDXIDObject* found = page != nullptr ? page->GetObjectByID(aId) : nullptr;
    if (found != nullptr && found->GetType() == aType)
        aCache = found;
    return aCache;
}

CQDXFillFormat* CQDXShape::GetFillFormat()
{
    return HasFillFormat() ? dynamic_cast<CQDXFillFormat*>(Resolve(m_fillId, 82, m_pFill)) : nullptr;
}

CQDXStrokeLineFormat* CQDXShape::GetLineFormat()
{
    return HasLineFormat() ? dynamic_cast<CQDXStrokeLineFormat*>(Resolve(m_lineId, 83, m_pLine)) : nullptr;
}

CQDXShadowFormat* CQDXShape::GetShadowFormat()
{
    return HasShadowFormat() ? dynamic_cast<CQDXShadowFormat*>(Resolve(m_effectId, 86, m_pShadow)) : nullptr;
}

CQDXThreeDFormat* CQDXShape::GetThreeDFormat()
{
    return HasThreeDFormat() ? dynamic_cast<CQDXThreeDFormat*>(Resolve(m_effectId, 87, m_pThreeD)) : nullptr;
}

CQDXTextBox* CQDXShape::GetTextBox()
{
    if (!HasTextBox())
        return nullptr;
    bool first = m_pTextBox == nullptr;
    auto* box = dynamic_cast<CQDXTextBox*>(Resolve(m_textBoxId, 90, m_pTextBox));
    if (box != nullptr && first)
        box->SetOwnerShape(this);
    return box;
}

CQDXPptxPropertyEx* CQDXShape::GetPptxPropertyEx()
{
    return HasPptxPropertyEx() ? dynamic_cast<CQDXPptxPropertyEx*>(Resolve(m_pptxId, 94, m_pPptx)) : nullptr;
}

bool CQDXShape::IsFilledOrLined()
{
    CQDXFillFormat* fill = GetFillFormat();
    if (fill != nullptr && fill->GetHeader()->kind != 0)
        return true;
    CQDXStrokeLineFormat* line = GetLineFormat();
    return line != nullptr && line->GetHeader()->kind != 0;
}

void CQDXShape::CalcDisplayBoundRect()
{
    if (!QDXIsRectZero(m_displayBounds))
        return;
    // Positions and sizes come from files: their sums saturate rather than wrap.
    const int32_t right = QDXSaturateInt(double(m_position.x) + m_size.x);
    const int32_t bottom = QDXSaturateInt(double(m_position.y) + m_size.y);
    m_shapeRect = {m_position.x, m_position.y, right, bottom};
    m_displayBounds = m_shapeRect;
    SetCenter(int16_t(int64_t(m_position.x) + m_size.x / 2), int16_t(int64_t(m_position.y) + m_size.y / 2));
    InflateDisplayBoundRect(m_displayBounds, m_rotation);
    if (CQDXTextBox* box = GetTextBox()) {
        box->CalcBounds();
        QDXUnionRect(m_displayBounds, box->GetBounds());
    }
}

QDXRect CQDXShape::GetDisplayBoundRect()
{
    CalcDisplayBoundRect();
    return m_displayBounds;
}

QDXRect CQDXShape::GetShapeRect()
{
    CalcDisplayBoundRect();
    return m_shapeRect;
}

void CQDXShape::InflateDisplayBoundRect(QDXRect& aRect, WORD aRotation)
{
    InflateByLineFormat(aRect);
    RotateBoundRect(aRect, aRotation);
    if (GetPptxPropertyEx() != nullptr) {
        QDXTrace("InflateDisplayBoundRect.pptx");
        InflateByShadowFormatEx(aRect);
        InflateByGlowFormat(aRect);
        InflateByReflectionFormat(aRect);
    } else {
        InflateByShadowFormat(aRect);
        InflateByThreeDFormat(aRect);
    }
}

void CQDXShape::RotateBoundRect(QDXRect& aRect, WORD aRotation)
{
    if (aRotation == 0)
        return;
    QDXRect rotated{};
    QDXGetRotatedRectBounds(aRect, &rotated, float(aRotation) * kTenthToRadians);
    aRect = rotated;
}

void CQDXShape::InflateByLineFormat(QDXRect& aRect)
{
    CQDXStrokeLineFormat* line = GetLineFormat();
    if (line == nullptr)
        return;
    int32_t w = AtLeastOnePoint(line->GetHeader()->width);
    int32_t out = w <= kMinLength ? w : w / 2;
    aRect = {aRect.left - out, aRect.top - out, aRect.right + out, aRect.bottom + out};
    const QDXArrowHeads* arrows = line->GetArrowHeads();
    if (arrows == nullptr || line->GetHeader()->arrowHeads == 0)
        return;
    auto size = [w](BYTE aSize) { return aSize == 1 ? 2 * w : aSize == 2 ? 3 * w : aSize == 3 ? 4 * w : 0; };
    int32_t largest = std::max(
        {size(arrows->beginWidth), size(arrows->beginLength), size(arrows->endWidth), size(arrows->endLength)});
    int32_t half = largest / 2;
    aRect = {aRect.left - half, aRect.top - half, aRect.right + half, aRect.bottom + half};
}

void CQDXShape::InflateByShadowFormat(QDXRect& aRect)
{
    CQDXShadowFormat* shadow = GetShadowFormat();
    if (shadow == nullptr)
        return;
    const QDXShadowFormatBlock& b = *shadow->GetHeader();
    QDXRect s{aRect.left + b.offsetX, aRect.top + b.offsetY, aRect.right + b.offsetX, aRect.bottom + b.offsetY};
    int32_t h = QDXSaturateInt(double(aRect.bottom) - double(aRect.top));
    int32_t k = int32_t(h * 0.8660254 + 0.5);
    int32_t m = int32_t(h * 0.5 + 0.5);
    switch (b.type) {
    case 3:
        s.left -= k, s.top -= k;
        break;
    case 4:
        s.left -= k, s.top -= k, s.right += k, s.bottom += k;
        break;
    case 7:
    case 8:
        s.left -= k, s.right += k, s.top -= m, s.bottom += m;
        break;
    case 10: {
        int32_t a = QDXSaturateInt((double(aRect.right) - aRect.left) * 0.25 + 0.5);
        int32_t c = int32_t(h * 0.25 + 0.5);
        s.left -= a, s.right += a, s.top -= c, s.bottom += c;
        break;
    }
    case 11:
        s.left -= 2400, s.top -= 2400;
        break;
    case 12:
        s.right += 2400, s.bottom += 2400;
        break;
    case 15:
        s.left -= 2400, s.bottom += 1680;
        break;
    case 16:
        s.right += 2400, s.bottom += 1680;
        break;
    case 20:
        s.bottom += h;
        break;
    default:
        break;
    }
    QDXUnionRect(aRect, s);
}

void CQDXShape::InflateByThreeDFormat(QDXRect& aRect)
{
    CQDXThreeDFormat* threeD = GetThreeDFormat();
    if (threeD == nullptr)
        return;
    const QDXRect& e = threeD->GetHeader()->extent;
    aRect = {e.left, e.top, e.left + e.right, e.top + e.bottom};
}

void CQDXShape::InflateByShadowFormatEx(QDXRect& aRect)
{
    CQDXPptxPropertyEx* pptx = GetPptxPropertyEx();
    const QDXPptxOuterShadow* shadow = pptx != nullptr ? pptx->GetPropertySet()->outerShadow : nullptr;
    if (shadow != nullptr)
        QDXInflateByOuterShadow(aRect, *shadow, 3.14159265358979, "CQDXShape");
}

void CQDXShape::InflateByGlowFormat(QDXRect& aRect)
{
    CQDXPptxPropertyEx* pptx = GetPptxPropertyEx();
    const QDXPptxGlow* glow = pptx != nullptr ? pptx->GetPropertySet()->glow : nullptr;
    if (glow == nullptr)
        return;
    int32_t r = AtLeastOnePoint(int32_t(glow->radius));
    aRect.right += r, aRect.bottom += r, aRect.left -= r / 2, aRect.top -= r / 2;
}

void CQDXShape::InflateByReflectionFormat(QDXRect& aRect)
{
    CQDXPptxPropertyEx* pptx = GetPptxPropertyEx();
    const QDXPptxReflection* reflection = pptx != nullptr ? pptx->GetPropertySet()->reflection : nullptr;
    if (reflection == nullptr)
        return;
    float distance = reflection->values[1], end = reflection->values[7];
    QDXTrace("CQDXShape::InflateByReflectionFormat.fDist:%.2lf,endPos:%0.2lf", double(distance), double(end));
    int32_t a = int32_t((aRect.bottom - aRect.top) * double(end) / 100 + 0.5);
    if (a == 0)
        a = 20;
    aRect.bottom += a + 20 + int32_t(distance);
}

void CQDXShape::SetDrawState(const QDXDrawState& aState)
{
    m_drawState = aState;
    if (HasTextBox())
        return;
    // Without text the shape is drawn whole into the group's canvas, unmoved.
    QDXRect bounds{};
    if (m_pGroup != nullptr)
        m_pGroup->GetBoundRect(&bounds);
    int32_t w = QDXSaturateInt(double(bounds.right) - double(bounds.left)),
            h = QDXSaturateInt(double(bounds.bottom) - double(bounds.top));
    m_drawState.left = m_drawState.top = 0;
    m_drawState.rotation = 0;
    m_drawState.clip = nullptr;
    m_drawState.transparency = 0;
    m_drawState.width = w, m_drawState.height = h;
    m_drawState.refX = m_drawState.centerX = w / 2;
    m_drawState.refY = m_drawState.centerY = h / 2;
}

void CQDXShape::GetLineColor(BYTE aOut[3])
{
    aOut[0] = aOut[1] = aOut[2] = 0;
    if (CQDXStrokeLineFormat* line = GetLineFormat()) {
        const QDXLineFormatBlock& b = *line->GetHeader();
        const BYTE* c = b.kind == 1 ? b.color : b.kind == 2 ? b.foreground : nullptr;
        if (c != nullptr)
            aOut[0] = c[0], aOut[1] = c[1], aOut[2] = c[2];
    }
    CQDXPptxPropertyEx* pptx = GetPptxPropertyEx();
    const QDXPptxFillUnion* fill = pptx != nullptr ? pptx->GetPropertySet()->lineFill : nullptr;
    if (fill != nullptr && fill->kind == 3 && !fill->gradient.stops.empty()) {
        const QDXPptxColor& c = fill->gradient.stops[0].color;
        aOut[0] = c.red, aOut[1] = c.green, aOut[2] = c.blue;
    }
}

void CQDXShape::GetFillColor(BYTE aOut[3])
{
    aOut[0] = aOut[1] = aOut[2] = 255;
    CQDXFillFormat* fill = GetFillFormat();
    if (fill == nullptr)
        return;
    const QDXFillFormatBlock& b = *fill->GetHeader();
    const BYTE* c = nullptr;
    if (b.kind == 1)
        c = b.color;
    else if (b.kind == 3 && b.stopCount > 0 && fill->GetStops().m_nLength >= sizeof(QDXFillStop))
        c = &reinterpret_cast<const QDXFillStop*>(fill->GetStops().m_pData)->red;
    if (c != nullptr)
        aOut[0] = c[0], aOut[1] = c[1], aOut[2] = c[2];
}
