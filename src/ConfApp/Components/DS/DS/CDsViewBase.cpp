/*
 * Empty bodies for the base view's operations, so a derived view overrides just what it needs.
 */
#include "CDsViewBase.h"

void CDsViewBase::OnCmdMessage(CDsDocCmd&) {}

void CDsViewBase::PrepareDC(HDC) {}

void CDsViewBase::UpdateScrollBars(HDC) {}

void CDsViewBase::UnprepareDC(HDC) {}

void CDsViewBase::OnReserved1(void*) {}

void CDsViewBase::OnReserved2(void*) {}

void CDsViewBase::OnDocNotify(CDsDocCmd&) {}
