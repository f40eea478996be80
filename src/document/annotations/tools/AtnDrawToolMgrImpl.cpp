/*
 * Keeps the registered tools and the current choice, and supplies the settings that tools fall
 * back on. A tool is made by type, stored, then given its type and this manager as owner;
 * selection and the per-tool setters find it again by that type. The current tool is a borrowed
 * pointer into the owned list, so removal has to clear it.
 */
#include "tools/AtnDrawToolMgrImpl.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwGdiDc.h"
#include "KwLog.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "internal/AnnotationMgrImpl.h"
#include "objects/AtnPointerObject.h"
#include "tools/AtnDoubleArrowLineTool.h"
#include "tools/AtnEllipseTool.h"
#include "tools/AtnHilightTool.h"
#include "tools/AtnLineTool.h"
#include "tools/AtnObjectEraserTool.h"
#include "tools/AtnPointerTool.h"
#include "tools/AtnPolygonTool.h"
#include "tools/AtnPolylineTool.h"
#include "tools/AtnRectangleTool.h"
#include "tools/AtnSingleArrowLineTool.h"
#include "tools/AtnTextTool.h"
#include "tools/AtnVCheckTool.h"
#include "tools/AtnXCheckTool.h"

namespace {

constexpr int kTextPoints = 16;

int DesktopPixelsPerInch()
{
    HDC screen = GetDC(nullptr);
    int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi;
}

// Rounds halves away from zero through a 64-bit product, so the multiplication cannot overflow. 16
// * 96 = 1536, plus half of 72 is 1572, divided by 72 gives 21. A zero denominator gives -1.
int RoundedMulDiv(int aNumber, int aNumerator, int aDenominator)
{
    if (aDenominator == 0) {
        return -1;
    }
    long long product = static_cast<long long>(aNumber) * aNumerator;
    long long half = aDenominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / aDenominator : (product - half) / aDenominator);
}

// Null means either a type without a tool or a failed allocation; AddAtnDrawTool tells them apart
// by the number.
CAtnDrawingTool* MakeTool(unsigned aType)
{
    switch (aType) {
    case 1:
        return new (std::nothrow) CAtnLineTool;
    case 4:
        return new (std::nothrow) CAtnSingleArrowLineTool;
    case 5:
        return new (std::nothrow) CAtnDoubleArrowLineTool;
    case 6:
        return new (std::nothrow) CAtnRectangleTool;
    case 7:
        return new (std::nothrow) CAtnEllipseTool;
    case 8:
        return new (std::nothrow) CAtnVCheckTool;
    case 9:
        return new (std::nothrow) CAtnXCheckTool;
    case 10:
        return new (std::nothrow) CAtnPolylineTool;
    case 11:
        return new (std::nothrow) CAtnHilightTool;
    case 12:
        return new (std::nothrow) CAtnPointerTool;
    case 13:
        return new (std::nothrow) CAtnObjectEraserTool;
    case 15:
        return new (std::nothrow) CAtnPolygonTool;
    case 16:
        return new (std::nothrow) CAtnTextTool;
    default:
        return nullptr;
    }
}

} // namespace

CAtnDrawToolMgrImpl::CAtnDrawToolMgrImpl()
{
    m_LogFont.lfHeight = TextFontHeight(DesktopPixelsPerInch());
    strncpy(m_LogFont.lfFaceName, "Arial", sizeof(m_LogFont.lfFaceName));
}

CAtnDrawToolMgrImpl::~CAtnDrawToolMgrImpl()
{
    for (CAtnDrawingTool* tool : m_Tools) {
        delete tool;
    }
}

// A negative lfHeight asks GDI for the character height rather than the cell height: -21 at 96
// pixels per inch, -27 at 120.
LONG CAtnDrawToolMgrImpl::TextFontHeight(int aPixelsPerInch)
{
    return -RoundedMulDiv(kTextPoints, aPixelsPerInch, 72);
}

int CAtnDrawToolMgrImpl::SelectTool(int aType)
{
    // Cleared before the lookup, so an unregistered type leaves no tool selected rather than the
    // old one.
    m_pCurrentTool = nullptr;
    IAtnEventSink* sink = m_pMgr != nullptr ? m_pMgr->GetEventSink() : nullptr;
    if (sink != nullptr) {
        // The user's own pointer goes whenever the tool changes.
        CAtnObjectBase* pointer = sink->FindAtnObject(0, m_pMgr->GetNodeID() | CAtnPointerObject::kPointerSerial);
        if (pointer != nullptr) {
            // The rectangle is copied before the removal, because the pointer object is not
            // touched after it. The margin widens the repaint beyond the object's own bounds.
            RECT rect = pointer->GetObjectRect();
            sink->RemoveAtnObject(0, pointer->GetObjectID());
            rect.left -= kAtnInvalidateMargin;
            rect.top -= kAtnInvalidateMargin;
            rect.right += kAtnInvalidateMargin;
            rect.bottom += kAtnInvalidateMargin;
            sink->OnInvalidateRect(rect, TRUE);
        }
    }
    if (aType == 0) {
        SetCursor(LoadCursorA(nullptr, IDC_ARROW));
        return TRUE;
    }
    CAtnDrawingTool* tool = FindTool(aType);
    if (tool == nullptr) {
        return FALSE;
    }
    m_pCurrentTool = tool;
    // A tool without a cursor leaves the present one showing.
    if (tool->GetCursor() != nullptr) {
        SetCursor(tool->GetCursor());
    }
    return TRUE;
}

void CAtnDrawToolMgrImpl::CancelTool()
{
    if (m_pCurrentTool != nullptr) {
        m_pCurrentTool->CancelTool();
    }
}

CAtnDrawingTool* CAtnDrawToolMgrImpl::AddAtnDrawTool(unsigned aType)
{
    if (aType == 2 || aType == 3) {
        return nullptr;
    }
    CAtnDrawingTool* tool = MakeTool(aType);
    if (tool == nullptr) {
        // Reports just the numbers that have no tool. For a known type, null here means memory ran
        // out, and that returns without a trace.
        if (aType == 0 || aType == 14 || aType >= 17) {
            KW_WARNING_TRACE("CAtnDrawToolMgrImpl::AddAtnDrawTool, enumType = " << aType);
        }
        return nullptr;
    }
    // The list does not own the tool until push_back succeeds, so a failure to grow must delete it
    // here.
    try {
        m_Tools.push_back(tool);
    } catch (const std::bad_alloc&) {
        delete tool;
        return nullptr;
    }
    tool->SetType(static_cast<BYTE>(aType));
    tool->SetOwner(this);
    return tool;
}

void CAtnDrawToolMgrImpl::RemoveAtnDrawTool(int aType)
{
    auto found = std::find_if(m_Tools.begin(), m_Tools.end(),
                              [aType](CAtnDrawingTool* aTool) { return aTool->GetType() == static_cast<BYTE>(aType); });
    if (found == m_Tools.end()) {
        return;
    }
    CAtnDrawingTool* tool = *found;
    m_Tools.erase(found);
    // Without this the current tool would point at freed memory after the delete below.
    if (m_pCurrentTool == tool) {
        m_pCurrentTool = nullptr;
    }
    delete tool;
}

CAtnDrawingTool* CAtnDrawToolMgrImpl::FindTool(int aType)
{
    for (CAtnDrawingTool* tool : m_Tools) {
        if (tool->GetType() == static_cast<BYTE>(aType)) {
            return tool;
        }
    }
    return nullptr;
}

CAtnDrawingTool* CAtnDrawToolMgrImpl::FindOrAddTool(unsigned aType)
{
    // FindTool compares only the low byte, so 257 would match the line tool, type 1. Larger
    // numbers skip the lookup and go to AddAtnDrawTool, which refuses them.
    CAtnDrawingTool* tool = aType <= 0xFF ? FindTool(static_cast<int>(aType)) : nullptr;
    return tool != nullptr ? tool : AddAtnDrawTool(aType);
}

void CAtnDrawToolMgrImpl::SetToolColor(COLORREF aColor, int aType)
{
    // The colour lives in the tool itself: with no tool of the type registered, the call is
    // dropped and a tool added later does not pick it up.
    CAtnDrawingTool* tool = FindTool(aType);
    if (tool != nullptr) {
        tool->SetToolColor(TRUE, aColor);
    }
}

COLORREF CAtnDrawToolMgrImpl::GetToolColor(int aType)
{
    CAtnDrawingTool* tool = FindTool(aType);
    return tool != nullptr && tool->HasOwnColor() ? tool->GetOwnColor() : m_Color;
}

void CAtnDrawToolMgrImpl::SetToolLineWidth(int aWidth, int aType)
{
    CAtnDrawingTool* tool = FindTool(aType);
    if (tool != nullptr) {
        tool->SetToolLineWidth(TRUE, aWidth);
    }
}

// A missing tool gives 1, not the common width, unlike GetToolColor, which falls back to the
// common colour. An own width of zero or less counts as unset.
int CAtnDrawToolMgrImpl::GetToolLineWidth(int aType)
{
    CAtnDrawingTool* tool = FindTool(aType);
    if (tool == nullptr) {
        return 1;
    }
    return tool->HasOwnWidth() && tool->GetOwnWidth() > 0 ? tool->GetOwnWidth() : m_nLineWidth;
}

void CAtnDrawToolMgrImpl::SetLogFont(const LOGFONTA* aFont)
{
    if (aFont != nullptr) {
        m_LogFont = *aFont;
    }
}
