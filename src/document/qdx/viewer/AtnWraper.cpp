/*
 * Passes tool-bar, message and drawing calls on to one annotation manager. Each call goes through
 * GetManager, which creates the manager on demand, and does nothing when that yields null.
 */
#include "viewer/AtnWraper.h"

#include "annotation/AtnManager.h"

namespace {

constexpr BYTE kEnabled = 0x04; // TBSTATE_ENABLED
constexpr BYTE kDropDown = 0x08; // BTNS_DROPDOWN

// The tool bar's 29 entries: each group starts at its drop-down entry and ends with an entry of command 0.
constexpr AtnToolButton kButtons[29] = {
    {0, 1, kEnabled, 0},   {4, 5, kEnabled, kDropDown}, {5, 6, kEnabled, 0},   {6, 7, kEnabled, 0},
    {7, 8, kEnabled, 0},   {8, 9, kEnabled, 0},         {0, 0, kEnabled, 0},   {1, 2, kEnabled, kDropDown},
    {2, 3, kEnabled, 0},   {3, 4, kEnabled, 0},         {0, 0, kEnabled, 0},   {15, 16, kEnabled, kDropDown},
    {18, 17, kEnabled, 0}, {19, 18, kEnabled, 0},       {20, 19, kEnabled, 0}, {21, 20, kEnabled, 0},
    {22, 21, kEnabled, 0}, {23, 22, kEnabled, 0},       {0, 0, kEnabled, 0},   {9, 10, kEnabled, kDropDown},
    {10, 11, kEnabled, 0}, {0, 0, kEnabled, 0},         {16, 23, kEnabled, 0}, {12, 13, kEnabled, kDropDown},
    {13, 14, kEnabled, 0}, {14, 15, kEnabled, 0},       {0, 0, kEnabled, 0},   {17, 24, kEnabled, 0},
    {11, 12, kEnabled, 0},
};
// Entries per drop-down group, counting the drop-down itself but not the command-0 entry that
// closes it. The first group is commands 5 to 9, hence 5. The counts sum to 20; the other nine
// entries are five closing ones and four single tools.
constexpr int kGroups[5] = {5, 3, 7, 2, 3};

} // namespace

CAtnWraper::~CAtnWraper()
{
    Release();
}

CAtnManager* CAtnWraper::GetManager()
{
    // The flag stops a late call, say during teardown, from making a second manager after Release.
    if (m_pManager == nullptr && m_bReleased == 0)
        m_pManager = CreateAtnManager();
    return m_pManager;
}

void CAtnWraper::Release()
{
    // With no manager made yet the flag stays 0, so a later GetManager can still create one. It
    // also makes the destructor's call harmless after an explicit Release.
    if (m_pManager == nullptr)
        return;
    m_pManager->Release();
    m_pManager = nullptr;
    m_bReleased = 1;
}

void CAtnWraper::SetEventSink(IAtnEventSink* aSink)
{
    if (CAtnManager* manager = GetManager())
        manager->SetEventSink(aSink);
}

int CAtnWraper::CreateToolBar(HWND aPanel)
{
    if (CAtnManager* manager = GetManager()) {
        manager->CreateSpeedBar(aPanel);
        manager->AddToolButtons(kButtons, 29, kGroups, 34, 24, 30, 20);
    }
    return 0;
}

void CAtnWraper::DestroyToolBar()
{
    if (CAtnManager* manager = GetManager()) {
        // The buttons are taken off while the bar that holds them still exists.
        manager->RemoveToolButtons();
        manager->DestroySpeedBar();
    }
}

LRESULT CAtnWraper::RelayMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled)
{
    if (CAtnManager* manager = GetManager())
        manager->HandleMessage(aContext, aMessage, aWParam, aLParam, aHandled);
    // The result is always 0; whether the message was consumed can be told only through aHandled.
    return 0;
}

void CAtnWraper::DrawEditState(HDC aDc)
{
    if (CAtnManager* manager = GetManager())
        manager->DrawPendingText(aDc);
}
