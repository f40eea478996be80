/*
 * Turns tool-bar commands into drawing tools, keeps one of them current and passes it the window's
 * messages. AddToolButtons must run before SelectTool, which searches the tools already made and
 * creates none itself. A tool gets the manager at construction; NotifyObjectCreated, RequestErase
 * and NotifyHover pass results on to the event sink and do nothing while none is set. The manager
 * owns the tools but not the sink.
 */
#include "annotation/AtnManager.h"

#include <new>

#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "annotation/AtnTextTool.h"
#include "annotation/AtnTools.h"
#include "engine/QDXEngines.h"
#include "util/QDXTrace.h"

namespace {

struct KindRow
{
    int command;
    BYTE kind;
    UINT cursor;
};

// Tool-bar command, tool kind and the tool's cursor in the resource library.
constexpr KindRow kKinds[] = {{2, 1, 6301},   {3, 2, 6302},  {4, 3, 6303},  {6, 4, 6304},  {5, 5, 6305},
                              {8, 6, 6307},   {9, 7, 6308},  {10, 8, 6309}, {11, 9, 6310}, {7, 10, 6306},
                              {12, 11, 6311}, {1, 12, 6312}, {13, 13, 6313}};

// Commands and kinds are numbered differently, so one cannot stand in for the other: command 6 has
// kind 4, command 7 has kind 10. The row returned is static and stays valid.
const KindRow* RowOf(int aCommand)
{
    for (const KindRow& row : kKinds) {
        if (row.command == aCommand)
            return &row;
    }
    return nullptr;
}

} // namespace

BYTE AtnKindOfCommand(int aCommand)
{
    const KindRow* row = RowOf(aCommand);
    // Kinds in the table start at 1, which leaves 0 free to mean no tool.
    return row != nullptr ? row->kind : 0;
}

CAtnManager* CreateAtnManager()
{
    return new (std::nothrow) CAtnManager;
}

CAtnManager::CAtnManager() = default;

CAtnManager::~CAtnManager()
{
    // The vector holds raw pointers, so its own destructor would free no tool.
    RemoveToolButtons();
}

HRESULT CAtnManager::QueryInterface(int aId, void** aOut)
{
    if (aOut == nullptr)
        return kAtnPointerError;
    if (aId == 0) {
        *aOut = static_cast<IAtnManager*>(this);
        return 0;
    }
    // This pointer leads into the manager itself and ends with it; no reference is counted. For an
    // unknown id *aOut keeps its old value.
    if (aId == 1) {
        *aOut = static_cast<IAtnSetting*>(&m_setting);
        return 0;
    }
    return kAtnNoInterface;
}

BOOL CAtnManager::CreateSpeedBar(HWND aParent)
{
    (void)aParent;
    QDXTrace("CAtnManager::CreateSpeedBar. No tool bar window in this build");
    return FALSE;
}

int CAtnManager::AddToolButtons(const AtnToolButton* aButtons, int aCount, const int* aGroups, int aButtonWidth,
                                int aButtonHeight, int aImageWidth, int aImageHeight)
{
    (void)aGroups, (void)aButtonWidth, (void)aButtonHeight, (void)aImageWidth, (void)aImageHeight;
    if (aButtons == nullptr || aCount <= 0)
        return 0;
    for (int i = 0; i < aCount; ++i) {
        // A separator has command 0, which has no row, so it yields null and is skipped. The
        // return value is 1 even when no button gave a tool.
        CAtnDrawingTool* tool = CreateTool(aButtons[i].command);
        if (tool != nullptr)
            m_tools.push_back(tool);
    }
    return 1;
}

void CAtnManager::RemoveToolButtons()
{
    // Must come before the deletes, because Cancel is called on the current tool and
    // m_pCurrentTool must not outlast it.
    DeselectTool();
    while (!m_tools.empty()) {
        delete m_tools.back();
        m_tools.pop_back();
    }
}

void CAtnManager::DrawPendingText(HDC aDc)
{
    // The cast holds because CreateTool makes kind 11 as a CAtnTextTool.
    if (GetCurrentToolKind() == 11)
        static_cast<CAtnTextTool*>(m_pCurrentTool)->DrawPendingText(aDc);
}

int* CAtnManager::GetSpeedBarSize(int aOut[2])
{
    if (aOut != nullptr)
        aOut[0] = aOut[1] = 0;
    return aOut;
}

LRESULT CAtnManager::HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled)
{
    // Taken before the current tool sees them, and aHandled is left as the caller set it. One such
    // message adds 29 * 29 = 841 to the counter.
    if (aMessage == kAtnDisableTools || aMessage == kAtnEnableTools) {
        // One enable-button request per command 0 to 28, the whole pass 29 times.
        for (int pass = 0; pass < 29; ++pass) {
            for (int command = 0; command < 29; ++command)
                ++m_nEnableRequests;
        }
        m_bToolsEnabled = aMessage == kAtnEnableTools;
        return 0;
    }
    if (m_pCurrentTool != nullptr)
        return m_pCurrentTool->HandleMessage(aContext, aMessage, aWParam, aLParam, aHandled);
    if (aHandled != nullptr)
        *aHandled = FALSE;
    return 0;
}

void CAtnManager::SelectTool(int aCommand)
{
    const BYTE kind = AtnKindOfCommand(aCommand);
    // Checked before anything is cancelled, so an unknown command leaves the current tool at work.
    if (kind == 0)
        return;
    // Read before DeselectTool, after which the kind is 0 and the comparison below could not
    // match.
    const BYTE was = GetCurrentToolKind();
    DeselectTool();
    // Choosing the current tool again switches it off: with the line tool (kind 1) current,
    // command 2 ends with no tool.
    if (was == kind)
        return;
    // If no button brought a tool of this kind, none is current afterwards, since the old one is
    // already cancelled.
    for (CAtnDrawingTool* tool : m_tools) {
        if (tool->GetKind() == kind) {
            m_pCurrentTool = tool;
            break;
        }
    }
}

void CAtnManager::DeselectTool()
{
    // The tool is still the current one while Cancel runs; the pointer is cleared afterwards.
    if (m_pCurrentTool != nullptr)
        m_pCurrentTool->Cancel();
    m_pCurrentTool = nullptr;
}

BYTE CAtnManager::GetCurrentToolKind() const
{
    return m_pCurrentTool != nullptr ? m_pCurrentTool->GetKind() : 0;
}

void CAtnManager::NotifyObjectCreated(IAtnObject* aObject)
{
    if (m_pSink != nullptr)
        m_pSink->OnObjectCreated(aObject);
}

void CAtnManager::RequestErase(POINT* aPoint, int aCommand)
{
    int kind;
    // Commands 13, 14 and 15 become the sink's kinds 0, 1 and 2; other commands are dropped. Of
    // the three, 13 alone also has a row in kKinds and so a tool.
    switch (aCommand) {
    case 13:
        kind = 0;
        break;
    case 14:
        kind = 1;
        break;
    case 15:
        kind = 2;
        break;
    default:
        return;
    }
    if (m_pSink != nullptr)
        m_pSink->OnEraseRequest(aPoint, kind);
}

void CAtnManager::NotifyHover(POINT* aPoint)
{
    if (m_pSink != nullptr)
        m_pSink->OnHover(aPoint);
}

const char* CAtnManager::GetUserName()
{
    return m_pSink != nullptr ? m_pSink->GetUserName(m_nUserWord) : nullptr;
}

CAtnDrawingTool* CAtnManager::CreateTool(int aCommand)
{
    const KindRow* row = RowOf(aCommand);
    if (row == nullptr)
        return nullptr;
    CAtnDrawingTool* tool = nullptr;
    // Switches on the kind, not the command: command 1 has kind 12 and gives the pointer tool. A
    // new row in kKinds needs a case here too, or its button gets no tool. The caller owns the
    // result; AddToolButtons puts it into m_tools.
    switch (row->kind) {
    case 1:
        tool = new CAtnLineTool(this);
        break;
    case 2:
        tool = new CAtnSingleArrowLineTool(this);
        break;
    case 3:
        tool = new CAtnDoubleArrowLineTool(this);
        break;
    case 4:
        tool = new CAtnRectangleTool(this);
        break;
    case 5:
        tool = new CAtnEllipseTool(this);
        break;
    case 6:
        tool = new CAtnVCheckTool(this);
        break;
    case 7:
        tool = new CAtnXCheckTool(this);
        break;
    case 8:
        tool = new CAtnPolylineTool(this);
        break;
    case 9:
        tool = new CAtnHilightTool(this);
        break;
    case 10:
        tool = new CAtnPolygonTool(this);
        break;
    case 11:
        tool = new CAtnTextTool(this);
        break;
    case 12:
        tool = new CAtnPointerTool(this);
        break;
    case 13:
        tool = new CAtnObjectEraserTool(this);
        break;
    default:
        return nullptr;
    }
    // A missing resource library or cursor leaves the tool with the window's own cursor.
    HMODULE resources = QDXEngines::ResourceModule();
    if (resources != nullptr)
        tool->SetCursor(LoadCursorA(resources, MAKEINTRESOURCEA(row->cursor)));
    return tool;
}
