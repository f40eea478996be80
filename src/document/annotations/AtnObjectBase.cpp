/*
 * Supplies the defaults for objects that do not draw, clone or answer hit tests: nothing happens,
 * or the result is empty.
 */
#include "AtnObjectBase.h"

void CAtnObjectBase::OnAtnDraw(DRAWCONTEXT&) {}

void CAtnObjectBase::ReleaseObject()
{
    // Needs an object made with new; the caller's pointer is dead afterwards.
    delete this;
}

RECT CAtnObjectBase::GetObjectRect()
{
    return RECT{0, 0, 0, 0};
}

CAtnObjectBase* CAtnObjectBase::CloneObject()
{
    return nullptr;
}

int CAtnObjectBase::PtInsideRegion(const POINT&)
{
    return FALSE;
}

int CAtnObjectBase::PickedObject(const POINT&)
{
    return FALSE;
}

void CAtnObjectBase::SetUserNodeID(DWORD) {}

DWORD CAtnObjectBase::GetUserNodeID()
{
    return 0;
}
