#include "palette/AtnPalette.h"

#include "KwPlatformModules.h"
#include "KwUserWindows.h"
#include "internal/AtnModule.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnDrawingTool.h"

namespace {

constexpr CAtnPalette::CButtonRow kRows[] = {
    {0x100000, 0, 20202, 20323}, {0x080000, 1, 20206, 20324}, {0x040000, 1, 20226, 20329}, {0x020000, 3, 20318, 20263},
    {0x010000, 1, 20290, 20270}, {0x008000, 2, 20298, 20272}, {0x004000, 1, 20302, 20273}, {0x002000, 2, 20310, 20275},
    {0x001000, 0, 20314, 20276}, {0x000800, 2, 20331, 20335},
};

// The tools of a row with their cursor bitmaps and hot spots (0 bitmap: the text tool's I-beam).
struct CToolRow
{
    DWORD m_dwMaskBit;
    unsigned m_nType;
    UINT m_nCursor;
    int m_nHotX;
    int m_nHotY;
};

constexpr CToolRow kTools[] = {
    {0x100000, 12, 20322, 36, 19}, {0x080000, 7, 20285, 4, 16},  {0x080000, 6, 20288, 5, 17},
    {0x080000, 15, 20287, 10, 18}, {0x080000, 8, 20289, 5, 7},   {0x080000, 9, 20279, 6, 16},
    {0x040000, 1, 20284, 8, 16},   {0x040000, 4, 20283, 9, 14},  {0x040000, 5, 20283, 9, 14},
    {0x010000, 10, 20286, 7, 17},  {0x010000, 11, 20281, 6, 17}, {0x004000, 13, 20280, 2, 17},
    {0x004000, 14, 0, 0, 0},       {0x001000, 16, 0, 0, 0},
};

constexpr int kHilightOwnWidth = 20;

bool IsVistaOrLater()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExA(&version) && version.dwMajorVersion >= 6;
}

} // namespace

CAtnPalette::~CAtnPalette()
{
    Destroy();
}

void CAtnPalette::RegisterTools(DWORD aMaskBit)
{
    for (const CToolRow& row : kTools) {
        if (row.m_dwMaskBit != aMaskBit) {
            continue;
        }
        CAtnDrawingTool* tool = m_pToolMgr->FindOrAddTool(row.m_nType);
        if (tool == nullptr) {
            continue;
        }
        if (row.m_nCursor != 0) {
            tool->LoadToolCursor(AtnGetResourceInstance(), row.m_nCursor, row.m_nHotX, row.m_nHotY);
        } else {
            tool->LoadToolCursor(nullptr, 0, 0, 0);
        }
        if (row.m_nType == 11) {
            tool->SetToolLineWidth(TRUE, kHilightOwnWidth);
        }
    }
}

void CAtnPalette::Build(HWND aParent, DWORD aMask)
{
    m_nGroupTools[0] = 7;
    m_nGroupTools[1] = 1;
    m_nGroupTools[2] = 10;
    m_nGroupTools[3] = 13;
    m_Buttons.clear();
    for (const CButtonRow& row : kRows) {
        if ((aMask & row.m_dwMaskBit) == 0) {
            continue;
        }
        m_Buttons.push_back(row);
        if (m_pToolMgr != nullptr) {
            RegisterTools(row.m_dwMaskBit);
        }
    }
    if (m_Buttons.empty()) {
        return;
    }
    int buttons = static_cast<int>(m_Buttons.size());
    bool vista = IsVistaOrLater();
    RECT rect{0, 0, buttons * 25 + (vista ? 40 : 24), vista ? 40 : 31};
    Create(aParent, rect, u"toolbar", WS_CHILD | WS_CLIPSIBLINGS | WS_THICKFRAME);
}

void CAtnPalette::Show(bool aShow)
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ShowWindow(aShow ? SW_SHOW : SW_HIDE);
    }
}

void CAtnPalette::Destroy()
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    m_hWnd = nullptr;
    m_Buttons.clear();
}
