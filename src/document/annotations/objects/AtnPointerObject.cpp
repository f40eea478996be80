/*
 * Stores and paints a labelled pointer shaped like a tag with its tip at the right. m_Label holds
 * its terminator whenever it is not empty, and storing, loading and drawing rely on that. Drawing
 * goes from frame to white box to label to tip, each over the one before.
 */
#include "objects/AtnPointerObject.h"

#include <algorithm>
#include <climits>
#include <new>

#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwLog.h"
#include "internal/AnnotationMgrImpl.h"
#include "internal/AtnCharset.h"
#include "objects/AtnGeometry.h"

int CAtnPointerObject::Serialize(CZMArchive& aArchive)
{
    CAtnObject::Serialize(aArchive);
    WriteI32(aArchive, m_x);
    WriteI32(aArchive, m_y);
    WriteU32(aArchive, m_Color);
    // The stored length leaves out the terminator, which is still written: "AB" has size 3, so
    // length 2 is followed by three units. An empty label writes length 0 and a single zero.
    WORD length = m_Label.empty() ? 0 : static_cast<WORD>(m_Label.size() - 1);
    WriteU16(aArchive, length);
    if (length == 0) {
        WriteU16(aArchive, 0);
    } else {
        for (WORD i = 0; i <= length; ++i) {
            WriteU16(aArchive, static_cast<WORD>(m_Label[i]));
        }
    }
    return TRUE;
}

int CAtnPointerObject::Deserialize(CZMArchive& aArchive)
{
    CAtnObject::Deserialize(aArchive);
    ReadI32(aArchive, m_x);
    ReadI32(aArchive, m_y);
    ReadU32(aArchive, m_Color);
    WORD length = 0;
    ReadU16(aArchive, length);
    m_Label.clear();
    if (length == 0) {
        // Consumes the lone terminator, so that the archive stands right after the record.
        WORD zero = 0;
        ReadU16(aArchive, zero);
        return TRUE;
    }
    // The label and its terminator must be there before anything is allocated for them.
    DWORD need = 2u * length + 2u;
    // A length of 3 needs 8 bytes; the largest, 65535, needs 131072, which fits a DWORD.
    if (need > Remaining(aArchive)) {
        KW_ERROR_TRACE("CAtnPointerObject::Deserialize. Label length = " << length
                                                                         << ", bytes left = " << Remaining(aArchive));
        return FALSE;
    }
    try {
        m_Label.resize(length + 1u);
    } catch (const std::bad_alloc&) {
        return TRUE;
    }
    for (WORD i = 0; i <= length; ++i) {
        WORD unit = 0;
        ReadU16(aArchive, unit);
        m_Label[i] = static_cast<WCHAR>(unit);
    }
    // Forced to zero whatever the record held, because drawing reads the label up to its
    // terminator.
    m_Label[length] = 0;
    return TRUE;
}

int CAtnPointerObject::InitObjectID(IAnnotationMgr* aMgr)
{
    if (aMgr == nullptr) {
        return FALSE;
    }
    m_dwOwnerNodeId = static_cast<CAnnotationMgrImpl*>(aMgr)->GetNodeID();
    // Fixed instead of taken from NextSerial, whose counter starts above it at 100.
    m_dwSerial = kPointerSerial;
    return TRUE;
}

void CAtnPointerObject::SetText(const WCHAR* aText)
{
    m_Label.clear();
    if (aText == nullptr) {
        return;
    }
    size_t length = 0;
    while (aText[length] != 0) {
        ++length;
    }
    // The extra 1 copies the terminator, so an empty string is kept as one zero unit, and GetText
    // then returns an empty string and not null.
    m_Label.assign(aText, aText + length + 1);
}

void CAtnPointerObject::OnAtnDraw(DRAWCONTEXT& aContext)
{
    HDC dc = aContext.m_hDC;
    // The outline reaches 100 units left and 10 up and down of the tip, wherever a peer put it.
    LONG x = std::clamp<LONG>(m_x, INT_MIN + 128, INT_MAX);
    // No vertex lies to the right of the tip, so x needs room only at its lower end, y at both.
    LONG y = std::clamp<LONG>(m_y, INT_MIN + 16, INT_MAX - 16);
    HBRUSH brush = CreateSolidBrush(m_Color);
    POINT outline[6] = {{x, y}, {x - 20, y - 10}, {x - 100, y - 10}, {x - 100, y + 10}, {x - 20, y + 10}, {x, y}};
    HRGN region = CreatePolygonRgn(outline, 6, WINDING);
    FrameRgn(dc, region, brush, 2, 2);
    DeleteObject(region);
    // Inset by 2 on each side, the thickness of the frame, so the white fill leaves the frame
    // visible.
    RECT box{x - 98, y - 8, x - 22, y + 8};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    if (!m_Label.empty() && m_Label[0] != 0) {
        HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, AtnDefaultCharset(), 0, 0, 0, 0, u"Arial");
        HGDIOBJ oldFont = SelectObject(dc, font);
        DrawTextW(dc, m_Label.data(), -1, &box, 0);
        // The font must leave the DC before it is deleted.
        SelectObject(dc, oldFont);
        DeleteObject(font);
    }
    // Begins at x - 23, one unit inside the white box, so no gap shows between box and tip.
    POINT tip[3] = {{x, y}, {x - 23, y - 10}, {x - 23, y + 10}};
    HRGN tipRegion = CreatePolygonRgn(tip, 3, ALTERNATE);
    FillRgn(dc, tipRegion, brush);
    DeleteObject(tipRegion);
    DeleteObject(brush);
}

RECT CAtnPointerObject::CalcObjectRect()
{
    // Widened before the arithmetic, so a tip at the edge of the range cannot overflow; a tip at
    // (200, 100) gives (100, 50, 230, 150).
    return RECT{AtnSaturate(static_cast<long long>(m_x) - 100), AtnSaturate(static_cast<long long>(m_y) - 50),
                AtnSaturate(static_cast<long long>(m_x) + 30), AtnSaturate(static_cast<long long>(m_y) + 50)};
}
