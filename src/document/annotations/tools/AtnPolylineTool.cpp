/*
 * Turns the collected points into a free-hand object and previews the stroke in the owner's common
 * colour and width.
 */
#include "tools/AtnPolylineTool.h"

#include <new>

#include "KwGdiDraw.h"
#include "objects/AtnDrawScope.h"
#include "objects/AtnPolylineObject.h"
#include "tools/AtnDrawToolMgrImpl.h"

CAtnObject* CAtnPolylineTool::CreateObject()
{
    CAtnPolylineObject* object = new (std::nothrow) CAtnPolylineObject(m_Points);
    if (object != nullptr && m_pOwner != nullptr) {
        object->SetColor(m_pOwner->GetColor());
        object->SetPenWidth(m_pOwner->GetLineWidth());
    }
    return object;
}

void CAtnPolylineTool::DrawTracker(HDC aDC)
{
    if (m_pOwner == nullptr) {
        return;
    }
    CAtnDrawScope scope(aDC, CreatePen(PS_SOLID, m_pOwner->GetLineWidth(), m_pOwner->GetColor()), nullptr, false);
    // The whole stroke is redrawn, not just its newest segment; by the first move it has the two
    // points Polyline needs.
    Polyline(aDC, m_Points.data(), static_cast<int>(m_Points.size()));
}
