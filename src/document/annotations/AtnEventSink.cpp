/*
 * Gives the host's optional callbacks defaults that do nothing and report a zero-sized drawing.
 */
#include "AtnEventSink.h"

SIZE IAtnEventSink::GetDrawingSize()
{
    return SIZE{0, 0};
}

void IAtnEventSink::PrepareDC(HDC) {}

void IAtnEventSink::EndDC(HDC) {}

void IAtnEventSink::GetTurnAngle(int&) {}

void IAtnEventSink::OnInvalidateRect(const RECT&, BOOL) {}

void IAtnEventSink::UpdateRectWindow() {}
