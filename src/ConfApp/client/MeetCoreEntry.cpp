/*
 * Binds the run template to the real controller and frame. Each entry point goes through the same
 * alias, so they share one set of the template's static objects.
 */
#include "MeetCoreEntry.h"

#include "ConfManage.h"
#include "MainFrame.h"
#include "MeetCoreModule.h"
#include "MeetCoreRun.h"

namespace {

using CMeetCore = CMeetCoreRun<CConfManage, CMainFrame>;

} // namespace

int LaunchConf(HINSTANCE aInstance, DWORD /*aParam1*/, DWORD /*aParam2*/)
{
    return CMeetCoreModule::Instance().Launch(aInstance, &CMeetCore::Run);
}

HWND LoadConf(HINSTANCE aInstance, HWND aHostWnd)
{
    return CMeetCore::Load(aInstance, aHostWnd);
}

void RemoveConf()
{
    CMeetCore::Remove();
}

CConfManage* KwMeetCoreRunningManage()
{
    return CMeetCore::GetRunningManage();
}
