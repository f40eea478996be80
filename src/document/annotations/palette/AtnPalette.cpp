/*
 * Turns a bit mask into a bar of tool buttons, and clicks on those buttons into calls on the tool
 * manager. One table describes the buttons and their list items, another the tools behind each
 * mask bit. Build queues descriptors in the base class before it creates the window, because the
 * base makes its children from them during creation. Afterwards the base reports clicks, list
 * choices and commands by button index. A list choice is remembered in m_nGroupTools, so a later
 * click on the group button selects the same tool again.
 */
#include "palette/AtnPalette.h"

#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwPlatformLocale.h"
#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserPickers.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "internal/AnnotationMgrImpl.h"
#include "internal/AtnCharset.h"
#include "internal/AtnModule.h"
#include "palette/AtnColorDialog.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnDrawingTool.h"

namespace {

struct CItemRow
{
    // First of four consecutive bitmap ids, expanded by Range: 20206 stands for 20206 to 20209.
    UINT m_nFirstBitmap;
    UINT m_nToolTip;
};

// One potential button. Its position in Rows() decides the order on the bar, and m_Items stays
// empty for a button without a list.
struct CButtonRow
{
    DWORD m_dwMaskBit;
    int m_nKind;
    UINT m_nFirstBitmap;
    UINT m_nToolTip;
    std::vector<CItemRow> m_Items;
};

// Built on the first call and shared afterwards. The order of a row's items must match the
// kShapeTools, kLineTools, kWidths and kPenTools arrays, since OnDropDownItem uses the item index
// to look up the tool or width.
const std::vector<CButtonRow>& Rows()
{
    static const std::vector<CButtonRow> rows = {
        {0x100000, AtnButtonDesc::kTool, 20202, 20323, {}},
        {0x080000,
         AtnButtonDesc::kGroup,
         20206,
         20324,
         {{20206, 20324}, {20210, 20325}, {20214, 20326}, {20218, 20327}, {20222, 20328}}},
        {0x040000, AtnButtonDesc::kGroup, 20226, 20329, {{20226, 20329}, {20230, 20330}, {20234, 20262}}},
        {0x020000,
         AtnButtonDesc::kListOnClick,
         20318,
         20263,
         {{20238, 20264}, {20242, 20265}, {20246, 20266}, {20250, 20267}, {20254, 20268}, {20258, 20269}}},
        {0x010000, AtnButtonDesc::kGroup, 20290, 20270, {{20290, 20270}, {20294, 20271}}},
        {0x008000, AtnButtonDesc::kCommand, 20298, 20272, {}},
        {0x004000, AtnButtonDesc::kGroup, 20302, 20273, {{20302, 20273}, {20306, 20274}}},
        {0x002000, AtnButtonDesc::kCommand, 20310, 20275, {}},
        {0x001000, AtnButtonDesc::kTool, 20314, 20276, {}},
        {0x000800, AtnButtonDesc::kCommand, 20331, 20335, {}},
    };
    return rows;
}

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
// Tool types by list position: item 2 of the 0x080000 row is tool 15.
constexpr int kShapeTools[] = {7, 6, 15, 8, 9};
constexpr int kLineTools[] = {1, 4, 5};
// Line widths by list position in the 0x020000 row: item 3 gives 20.
constexpr int kWidths[] = {1, 3, 10, 20, 30, 40};
constexpr int kPenTools[] = {10, 11};
constexpr COLORREF kPaletteColor = RGB(201, 215, 235);

// Yields an empty string when there is no resource module or the id is not found, because the
// buffer starts zeroed. Text beyond 511 characters is cut off.
std::string ResourceString(UINT aId)
{
    char text[512] = {};
    HINSTANCE resources = AtnGetResourceInstance();
    if (resources != nullptr) {
        LoadStringA(resources, aId, text, sizeof(text));
    }
    return text;
}

std::array<UINT, 4> Range(UINT aFirst)
{
    return {aFirst, aFirst + 1, aFirst + 2, aFirst + 3};
}

// The structure size has to be set before the call, or GetVersionExA fails. A failed query counts
// as an older system.
bool IsVistaOrLater()
{
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof(version);
    return GetVersionExA(&version) && version.dwMajorVersion >= 6;
}

} // namespace

// Handed to the colour dialog as a bare pointer to static storage, so the array outlives any one
// palette and is shared by all of them.
COLORREF* CAtnPalette::CustomColors()
{
    static COLORREF colors[16] = {RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255),
                                  RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255), RGB(255, 255, 255)};
    return colors;
}

// Returns a reference so that ChooseFont can store through it. Zero means nothing has been chosen
// yet, which makes FontToOffer compute a height.
LONG& CAtnPalette::LastFontHeight()
{
    static LONG height = 0;
    return height;
}

// Several rows of kTools can share a bit: 0x080000 registers the five types 7, 6, 15, 8 and 9. A
// tool the manager does not supply is skipped and the rest are still registered.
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
        // Type 11 is given a line width of its own, 20, here at registration.
        if (row.m_nType == 11) {
            tool->SetToolLineWidth(TRUE, kHilightOwnWidth);
        }
    }
}

// Buttons and groups are appended to the base's lists, so a rebuild needs Destroy first. A mask
// that matches no row returns before any window is made, which Show copes with by testing the
// handle.
void CAtnPalette::Build(HWND aParent, DWORD aMask)
{
    // The starting tools are the first item of each group, matching the bitmaps the group buttons
    // start with.
    m_nGroupTools[0] = 7;
    m_nGroupTools[1] = 1;
    m_nGroupTools[2] = 10;
    m_nGroupTools[3] = 13;
    int count = 0;
    for (const CButtonRow& row : Rows()) {
        if ((aMask & row.m_dwMaskBit) == 0) {
            continue;
        }
        AtnButtonDesc desc;
        desc.m_nIndex = count;
        desc.m_nKind = row.m_nKind;
        desc.m_Bitmaps = Range(row.m_nFirstBitmap);
        desc.m_ToolTip = ResourceString(row.m_nToolTip);
        AddButton(desc);
        if (!row.m_Items.empty()) {
            AtnButtonGroup group;
            group.m_nItemCount = static_cast<int>(row.m_Items.size());
            for (const CItemRow& item : row.m_Items) {
                group.m_ItemBitmaps.push_back(Range(item.m_nFirstBitmap));
                group.m_ItemToolTips.push_back(ResourceString(item.m_nToolTip));
            }
            // The group is stored under the button's index, which is how the base finds the list
            // belonging to a button.
            AddGroup(count, group);
        }
        if (m_pToolMgr != nullptr) {
            RegisterTools(row.m_dwMaskBit);
        }
        // Only rows that are present are counted, so indexes have no gaps.
        ++count;
    }
    if (count == 0) {
        return;
    }
    bool vista = IsVistaOrLater();
    SetListBkColor(kPaletteColor);
    SetPanelBkColor(kPaletteColor);
    SetCaptionText(ResourceString(20277));
    std::string face = ResourceString(20278);
    // The negative height asks for a character height of 16 units rather than a cell height. The
    // base takes over the font and deletes it in DestroyBar.
    SetCaptionFont(CreateFontA(-16, 0, 0, 0, FW_BOLD, 0, 0, 0, AtnDefaultCharset(), 0, 0, 0, 0, face.c_str()));
    SetHostWindow(aParent);
    // Ten buttons give 10 * 25 + 40 = 290 by 40 from Vista on, and 274 by 31 before it.
    RECT rect{0, 0, count * 25 + (vista ? 40 : 24), vista ? 40 : 31};
    m_nCreatedWidth = rect.right;
    Create(aParent, rect, u"toolbar", WS_CHILD | WS_CLIPSIBLINGS | WS_THICKFRAME);
    SetHostWindow(aParent);
    // Docking comes last: it needs the panel, the host window and the bar lengths measured during
    // creation.
    SetDockPosition(kAtnDockRight);
}

void CAtnPalette::Show(bool aShow)
{
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ShowWindow(aShow ? SW_SHOW : SW_HIDE);
    }
}

// The base calls this after it has changed the buttons' look. Deselecting any button selects tool
// 0, whatever the index; group buttons select the tool last remembered in their slot.
void CAtnPalette::OnButtonClick(int aIndex, BOOL aDeselect)
{
    if (m_pToolMgr == nullptr) {
        return;
    }
    if (aDeselect) {
        m_pToolMgr->SelectTool(0);
        return;
    }
    switch (aIndex) {
    case 0:
        m_pToolMgr->SelectTool(12);
        break;
    case 1:
        m_pToolMgr->SelectTool(m_nGroupTools[0]);
        break;
    case 2:
        m_pToolMgr->SelectTool(m_nGroupTools[1]);
        break;
    case 4:
        m_pToolMgr->SelectTool(m_nGroupTools[2]);
        break;
    case 6:
        m_pToolMgr->SelectTool(m_nGroupTools[3]);
        break;
    case 8:
        m_pToolMgr->SelectTool(16);
        break;
    default:
        break;
    }
}

// The result tells OnListItem whether the group button should take over the chosen item's bitmaps
// and tooltip.
int CAtnPalette::OnDropDownItem(int aGroup, int aItem)
{
    if (m_pToolMgr == nullptr) {
        return 1;
    }
    // Remembers the chosen tool in the slot and selects it. With slot 0 and item 2, tool 15 is
    // stored, and later clicks on button 1 select 15 too. An item out of range leaves the slot
    // alone and selects its current tool.
    auto pick = [this, aItem](int aSlot, const int* aTools, int aCount) {
        if (aItem >= 0 && aItem < aCount) {
            m_nGroupTools[aSlot] = aTools[aItem];
        }
        m_pToolMgr->SelectTool(m_nGroupTools[aSlot]);
    };
    switch (aGroup) {
    case 1:
        pick(0, kShapeTools, 5);
        return 1;
    case 2:
        pick(1, kLineTools, 3);
        return 1;
    case 3:
        // Changes only the line width; the selected tool stays as it is.
        if (aItem >= 0 && aItem < 6) {
            m_pToolMgr->SetLineWidth(kWidths[aItem]);
        }
        return 1;
    case 4:
        pick(2, kPenTools, 2);
        return 1;
    case 6:
        // Item 1 is an action for the host, not a tool, so no tool is selected. Returning 0 for
        // this group keeps the button's own look.
        if (aItem == 1) {
            SendHostCommand(kClearCommand);
        } else {
            if (aItem == 0) {
                m_nGroupTools[3] = 13;
            }
            m_pToolMgr->SelectTool(m_nGroupTools[3]);
        }
        return 0;
    default:
        return 1;
    }
}

void CAtnPalette::OnCommand(int aIndex)
{
    if (m_pToolMgr == nullptr) {
        return;
    }
    if (aIndex == 5) {
        ChooseColor();
    } else if (aIndex == 7) {
        ChooseFont();
    } else if (aIndex == 9) {
        SendHostCommand(kSaveCommand);
    }
}

// The command is dropped silently if the manager or its sink is missing. The sink receives the
// address of a local zero, valid only during the call.
void CAtnPalette::SendHostCommand(int aCommand)
{
    CAnnotationMgrImpl* mgr = m_pToolMgr != nullptr ? m_pToolMgr->GetAnnotationMgr() : nullptr;
    IAtnEventSink* sink = mgr != nullptr ? mgr->GetEventSink() : nullptr;
    if (sink != nullptr) {
        DWORD zero = 0;
        sink->OnAtnCommand(aCommand, &zero, nullptr);
    }
}

// Works in screen coordinates. The dialog opens away from the docked edge, towards the inside of
// the host, and follows the cursor along the bar's length.
void CAtnPalette::ColorDialogAnchor(POINT* aAnchor, int* aDirection)
{
    POINT cursor{0, 0};
    ::GetCursorPos(&cursor);
    RECT bar;
    ::GetWindowRect(m_hWnd, &bar);
    switch (GetDockPosition()) {
    case kAtnDockTop:
        *aAnchor = POINT{cursor.x, bar.bottom};
        *aDirection = CAtnColorDialog::kBelow;
        break;
    case kAtnDockLeft:
        *aAnchor = POINT{bar.right, cursor.y};
        *aDirection = CAtnColorDialog::kRight;
        break;
    case kAtnDockRight:
        *aAnchor = POINT{bar.left, cursor.y};
        *aDirection = CAtnColorDialog::kLeft;
        break;
    // Anchored one bar height above the bar: with the bar from 600 to 640, y is 560.
    case kAtnDockBottom:
        *aAnchor = POINT{cursor.x, bar.top - (bar.bottom - bar.top)};
        *aDirection = CAtnColorDialog::kAbove;
        break;
    default: {
        // Starting from the bar's own rectangle makes the space below zero when there is no
        // parent, so the dialog then opens above.
        RECT parent{bar};
        HWND parentWindow = ::GetParent(m_hWnd);
        if (parentWindow != nullptr) {
            ::GetWindowRect(parentWindow, &parent);
        }
        // With the parent's bottom at 900, a bar ending at 650 leaves 250 pixels and opens below;
        // one ending at 750 leaves 150 and opens above.
        bool below = parent.bottom - bar.bottom > 200;
        *aAnchor = POINT{cursor.x, below ? bar.bottom : bar.top};
        *aDirection = below ? CAtnColorDialog::kBelow : CAtnColorDialog::kAbove;
        break;
    }
    }
}

// Relies on OnCommand having checked the tool manager. A cancelled dialog leaves the colour
// unchanged.
void CAtnPalette::ChooseColor()
{
    POINT anchor{0, 0};
    int direction = CAtnColorDialog::kBelow;
    ColorDialogAnchor(&anchor, &direction);
    CAtnColorDialog dialog(m_pToolMgr->GetColor(), anchor, direction);
    if (dialog.DoModal(m_hWnd, CustomColors())) {
        m_pToolMgr->SetColor(dialog.GetColor());
    }
}

// Only height and face are filled in; the other fields stay zero, so weight and italics are not
// carried over from the previous choice.
LOGFONTA CAtnPalette::FontToOffer()
{
    LOGFONTA font{};
    if (LastFontHeight() != 0) {
        font.lfHeight = LastFontHeight();
    } else {
        HDC dc = ::GetDC(m_hWnd);
        font.lfHeight = CAtnDrawToolMgrImpl::TextFontHeight(GetDeviceCaps(dc, LOGPIXELSY));
        ::ReleaseDC(m_hWnd, dc);
    }
    if (m_pToolMgr != nullptr) {
        // Copying one byte less than the field holds leaves the zeroed last byte as the
        // terminator.
        memcpy(font.lfFaceName, m_pToolMgr->GetLogFont()->lfFaceName, sizeof(font.lfFaceName) - 1);
    }
    return font;
}

void CAtnPalette::ChooseFont()
{
    LOGFONTA font = FontToOffer();
    CHOOSEFONTA choose{};
    choose.lStructSize = sizeof(choose);
    choose.hwndOwner = m_hWnd;
    choose.lpLogFont = &font;
    // CF_INITTOLOGFONTSTRUCT makes the dialog start from the offered font, and CF_EFFECTS adds the
    // colour choice that rgbColors carries in and out.
    choose.Flags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
    // Hooked only so that the dialog is the palette's; it keeps its default behaviour.
    choose.lpfnHook = [](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR { return 0; };
    choose.rgbColors = m_pToolMgr->GetToolColor(16);
    // Height, font and the colour of tool 16 are stored only on confirmation.
    if (ChooseFontA(&choose)) {
        LastFontHeight() = font.lfHeight;
        m_pToolMgr->SetLogFont(&font);
        m_pToolMgr->SetToolColor(choose.rgbColors, 16);
    }
}
