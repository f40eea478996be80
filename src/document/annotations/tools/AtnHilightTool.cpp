/*
 * Turns the collected points into a highlighter object and previews them with the same colour,
 * width and opacity, all asked of the owner under kType.
 */
#include "tools/AtnHilightTool.h"

#include <new>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnHilightObject.h"
#include "tools/AtnDrawToolMgrImpl.h"

CAtnObject* CAtnHilightTool::CreateObject()
{
    CAtnHilightObject* object = new (std::nothrow) CAtnHilightObject(m_Points);
    if (object != nullptr && m_pOwner != nullptr) {
        COLORREF color = m_pOwner->GetToolColor(kType);
        object->SetColor(color);
        object->SetHilightColor(color);
        object->SetPenWidth(m_pOwner->GetToolLineWidth(kType));
        object->SetOpaque(m_pOwner->GetHilightOpaque());
    }
    return object;
}

void CAtnHilightTool::DrawTracker(HDC aDC)
{
    if (m_pOwner == nullptr) {
        return;
    }
    CAtnDrawScope scope(aDC, CreatePen(PS_SOLID, m_pOwner->GetToolLineWidth(kType), m_pOwner->GetToolColor(kType)),
                        nullptr, false);
    // R2_MASKPEN ANDs the pen with the window: yellow over white gives yellow, over black stays
    // black. Repeating it changes nothing, so the whole stroke can be redrawn at each move.
    SetROP2(aDC, m_pOwner->GetHilightOpaque() != 0 ? R2_COPYPEN : R2_MASKPEN);
    Polyline(aDC, m_Points.data(), static_cast<int>(m_Points.size()));
}
