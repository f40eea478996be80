/*
 * Runs the wizard's camera page from window creation to teardown. OnInitDialog reads the settings,
 * takes the engine, creates the view, builds one set of tab pages per camera and starts the
 * preview on channel 0. After that, the camera list, the two mode buttons and the tab strip change
 * the current camera, the mode or the active item, and UpdateItems makes the visible page match.
 * The name lists and the tab vectors share the camera number as their index. The view pointer is
 * shared with the capture thread, so OnDestroy clears it under the preview lock.
 */
#include "WizardVideoPanel.h"

#include <algorithm>

#include "DravoToolkit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwUserDialogs.h"
#include "MeetCoreResources.h"
#include "VideoView.h"
#include "WizardLook.h"
#include "WizardSettings.h"
#include "WizardVideoCloud.h"
#include "WizardVideoName.h"
#include "WizardVideoParam.h"
#include "WizardVideoProperty.h"

namespace {

// Bitmap resource that OnPaint stretches over the preview area.
constexpr UINT kVideoPlaceholder = 3808;
constexpr uint32_t kVideoCaptureSsrc = 123;
// Height in pixels that TabPageRect leaves free above the pages. CreateTabStrip and OnSize
// subtract it again to put the strip into that gap.
constexpr int kVideoStripHeight = 20;

// The lock between the capture thread's pictures and the view's end.
std::mutex& VideoPreviewLock()
{
    // A function-local static is initialised once even if two threads come here first, and it
    // serves all panels of the process.
    static std::mutex s_lock;
    return s_lock;
}

// Frees the tab objects a vector owns. The vector is emptied too, so no dangling pointers stay
// behind and a second call does nothing.
template <class T>
void VideoDeleteTabs(std::vector<T*>& aTabs)
{
    for (T* tab : aTabs) {
        delete tab;
    }
    aTabs.clear();
}

} // namespace

CWizardVideoPanel::CWizardVideoPanel()
    : m_TabStrip(RGB(224, 232, 243), RGB(200, 200, 200), RGB(212, 212, 243), RGB(212, 212, 243))
{}

// OnDestroy does not touch the tab objects, so they live until the panel object itself goes.
CWizardVideoPanel::~CWizardVideoPanel()
{
    VideoDeleteTabs(m_NameTabs);
    VideoDeleteTabs(m_ParamTabs);
    VideoDeleteTabs(m_PropertyTabs);
    VideoDeleteTabs(m_CloudTabs);
}

BOOL CWizardVideoPanel::CreatePage(HWND aParent)
{
    return Create(aParent) != nullptr;
}

// A null name gives an empty section name. An opening bracket stays, so "Cam [1]" becomes "Cam
// [1_". Device names that come out equal share one section.
CKwString CWizardVideoPanel::SectionName(const char* aDevice)
{
    CKwString section = aDevice != nullptr ? aDevice : "";
    std::replace(section.begin(), section.end(), ']', '_');
    std::replace(section.begin(), section.end(), '\r', '_');
    std::replace(section.begin(), section.end(), '\n', '_');
    return section;
}

// An index past the end also gives "". The pointer belongs to m_SectionNames and holds only as
// long as that vector is not changed.
const char* CWizardVideoPanel::GetCameraName(int aIndex) const
{
    if (aIndex < 0) {
        return nullptr;
    }
    if (static_cast<size_t>(aIndex) >= m_SectionNames.size()) {
        return "";
    }
    return m_SectionNames[static_cast<size_t>(aIndex)].c_str();
}

// The identifier of each strip item is the kTab value stored as its data by AddItem.
std::vector<DWORD> CWizardVideoPanel::TabIds() const
{
    std::vector<DWORD> ids;
    for (int i = 0; i < m_TabStrip.GetItemCount(); ++i) {
        ids.push_back(static_cast<DWORD>(m_TabStrip.GetItem(i)->m_nData));
    }
    return ids;
}

void CWizardVideoPanel::LoadSettings()
{
    // The second copy is what Undo writes back. The cast keeps 16 bits: a stored -1 becomes 65535,
    // which OnInitDialog turns into 0 once it knows how many cameras there are.
    m_wCurrentCamera = m_wCameraAtOpening = static_cast<WORD>(KwWizardReadInt(kWizardSection, "CurrentDrvieIndex", 0));
    m_nGdiDisplay = KwWizardReadInt(kWizardSection, "UseGDIDisplay", 0);
    m_bSingleCamera = m_bSingleCameraAtOpening = KwWizardReadInt(kWizardSection, "UsingSignleCamera", 1);
    m_bCloudTabs = KwWizardReadInt(kWizardSection, "cloudEnable", 1);
    m_bSeveralAllowed = KwWizardReadInt(kWizardSection, "MultiCameraEnable", 1);
    m_pVideoEngine = nullptr;
    m_pVideoView = nullptr;
    m_wCameraCount = 0;
}

// Returns 0 at once if the panel already holds an engine. When only the channel fails, kNoEngine
// comes back with m_pVideoEngine still set, so the caller has to release it.
int CWizardVideoPanel::CreateVideoEngine()
{
    if (m_pVideoEngine != nullptr) {
        return 0;
    }
    const DravoToolkit* toolkit = GetDravoToolkit();
    toolkit->LoadEngine(DRAVO_ENGINE_VIDEO);
    m_pVideoEngine = static_cast<ZrVideoEngine*>(toolkit->GetEngine(DRAVO_ENGINE_VIDEO));
    if (m_pVideoEngine == nullptr) {
        KW_ERROR_TRACE("CWizardVideoPanel::CreateVideoEngine, Error can not create the video enginer. ");
        return kNoEngine;
    }
    // A count of 1 means that nobody else holds the engine, so its capture channel has yet to be
    // created. With a higher count the channel is taken as present and no second one is made.
    if (m_pVideoEngine->GetRefCount() == 1) {
        KW_INFO_TRACE("CWizardVideoPanel::CreateVideoEngine, create new videoengine.");
        int channel = -1;
        const int result = m_pVideoEngine->CreateCaptureChannel(&channel, kVideoCaptureSsrc);
        if (result != 0) {
            KW_ERROR_TRACE_THIS("CWizardVideoPanel::CreateVideoEngine, CreateChannel failed: " << result);
            return kNoEngine;
        }
    }
    return 0;
}

// Failure here does not make the page unusable. m_pVideoView stays null, and
// OnCapturePicForLocalDisplay drops each picture while it is.
int CWizardVideoPanel::CreateVideoView()
{
    const DravoToolkit* toolkit = GetDravoToolkit();
    toolkit->LoadEngine(DRAVO_ENGINE_VIDEO);
    m_pVideoView = static_cast<VideoView*>(toolkit->CreateSubTool(DRAVO_TOOL_VIDEO_VIEW));
    if (m_pVideoView == nullptr) {
        KW_ERROR_TRACE("CWizardVideoPanel::CreateVideoView, Error can not create the VideoView. ");
        return kNoView;
    }
    KW_INFO_TRACE("CWizardVideoPanel::CreateVideoView: " << static_cast<const void*>(m_pVideoView));
    return 0;
}

LRESULT CWizardVideoPanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // This must come before the engine and the view are created, because it sets both pointers to
    // null.
    LoadSettings();
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    if (HWND list = GetDlgItem(kCameraList)) {
        m_CameraList.SubclassWindow(list);
    }
    m_bUsable = TRUE;
    if (CreateVideoEngine() != 0) {
        KW_ERROR_TRACE_THIS("CWizardVideoPanel::OnInitDialog, av module are not load yet.");
        // The engine may be held even though its channel failed. Releasing it here lets the later
        // null checks stand for "no engine".
        if (m_pVideoEngine != nullptr) {
            m_pVideoEngine->Destroy();
            m_pVideoEngine = nullptr;
        }
        m_bUsable = FALSE;
    } else {
        const int count = m_pVideoEngine->GetCatureDeviceCount();
        // A negative count from the engine is treated as no camera.
        m_wCameraCount = static_cast<WORD>(count > 0 ? count : 0);
        if (m_wCameraCount == 0) {
            m_pVideoEngine->Destroy();
            m_pVideoEngine = nullptr;
            m_bUsable = FALSE;
            // Without a camera one tab set is still made, so that the strip has pages to show. Its
            // index of -1 makes GetCameraName return null, and since the engine is already
            // released, the tabs find none. ShowTabs reaches this set through slot 0.
            Create1CameraTabsDlg(-1);
        } else {
            if (CreateVideoView() == 0) {
                // These match the size given to Attach, so the buffer is resized only when a
                // picture differs from 320x240.
                m_nPreviewWidth = 320;
                m_nPreviewHeight = 240;
                m_pVideoView->Attach(GetDlgItem(kPreview), 320, 240, 2, nullptr);
            }
            for (int i = 0; i < m_wCameraCount; ++i) {
                const char* name = m_pVideoEngine->GetDeviceName(i);
                const CKwString text = name != nullptr ? name : "";
                KW_INFO_TRACE("CWizardVideoPanel::OnInitDialog, name size: " << static_cast<int>(text.size()));
                m_CameraNames.push_back(text);
                m_SectionNames.push_back(SectionName(text.c_str()));
                ::SendDlgItemMessageA(m_hWnd, kCameraList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
            }
            // A second loop, because creating a parameter tab already reads that camera's section
            // name. All names must be in place first.
            for (int i = 0; i < m_wCameraCount; ++i) {
                Create1CameraTabsDlg(i);
                KW_INFO_TRACE("CWizardVideoPanel::OnInitDialog, get camera: " << m_CameraNames[i]);
            }
            // The remembered camera may no longer be there: a stored 3 with two cameras becomes 0.
            // The opening value changes along with it, so that Undo also stores a valid index.
            if (m_wCurrentCamera >= m_wCameraCount) {
                m_wCurrentCamera = m_wCameraAtOpening = 0;
            }
            ::SendDlgItemMessageA(m_hWnd, kCameraList, CB_SETCURSEL, m_wCurrentCamera, 0);
            KW_INFO_TRACE("CWizardVideoPanel::OnInitDialog, get cameraSelIndex is: " << m_wCurrentCamera);
            KW_INFO_TRACE("CWizardVideoPanel::OnInitDialog, time: " << ::GetTickCount());
            // The sink is set after the view exists and before the preview starts, so the first
            // picture already has somewhere to go.
            m_pVideoEngine->SetCaptureDataSink(0, this);
            if (m_wCurrentCamera < m_ParamTabs.size()) {
                // The camera's own parameters reach channel 0 before the switch and the start. Its
                // capture properties follow once the preview has been started.
                VIDEO_PARAMETER_SETTING record = m_ParamTabs[m_wCurrentCamera]->Record();
                m_pVideoEngine->SetCaptureParameter(0, 0, &record);
            }
            m_pVideoEngine->SwitchCamera(0, m_wCurrentCamera);
            m_pVideoEngine->StartPreview(0);
            if (m_wCurrentCamera < m_PropertyTabs.size()) {
                m_PropertyTabs[m_wCurrentCamera]->SetCapturePropertyAll();
            }
            // One camera counts as the mode either by the user's choice or because several are not
            // allowed at all. Apply, Undo and OnComboxSelect use the same pair of conditions.
            if (m_bSingleCamera || !m_bSeveralAllowed) {
                SetOnly1CameraEnable(m_wCurrentCamera);
            }
            KW_INFO_TRACE("CWizardVideoPanel::OnInitDialog, time2: " << ::GetTickCount());
        }
    }
    CreateTabStrip();
    ::CheckDlgButton(m_hWnd, m_bSingleCamera ? kSingle : kSeveral, BST_CHECKED);
    UpdateItems();
    // Zero tells the dialog manager not to set the keyboard focus itself.
    return 0;
}

// The kTab values serve twice: as string resources for the captions and as the item data by which
// UpdateItems picks the page. The strip gets the control identifier kTabArea, which OnNotify and
// TabPageRect rely on.
void CWizardVideoPanel::CreateTabStrip()
{
    m_TabStrip.SetColors(RGB(224, 232, 243), RGB(200, 200, 200), RGB(212, 212, 243), RGB(212, 212, 243));
    RECT area = TabPageRect();
    area.top -= kVideoStripHeight;
    area.bottom = area.top + kVideoStripHeight;
    m_TabStrip.Create(m_hWnd, area, reinterpret_cast<LPCWSTR>(u"VideoSettingTabs"), WS_CHILD | WS_VISIBLE, 0, kTabArea);
    m_TabStrip.ShowWindow(SW_SHOW);
    m_TabStrip.AddItem(KwMeetCoreString(kTabParam).c_str(), kTabParam, 100, 0, TRUE);
    m_TabStrip.AddItem(KwMeetCoreString(kTabProperty).c_str(), kTabProperty, 80, 0, FALSE);
    // The same flag decides whether Create1CameraTabsDlg makes the pages, so this item appears
    // only when there are pages for it.
    if (m_bCloudTabs) {
        m_TabStrip.AddItem(KwMeetCoreString(kTabCloud).c_str(), kTabCloud, 80, 0, FALSE);
    }
    // The name item belongs to the several-cameras mode. The name pages exist in both modes,
    // because SetOnly1CameraEnable works through them.
    if (m_bSeveralAllowed && !m_bSingleCamera) {
        m_TabStrip.AddItem(KwMeetCoreString(kTabName).c_str(), kTabName, 80, 0, TRUE);
    }
}

// Appends one page to each vector, so calls must come in camera order for slot i to belong to
// camera i. The panel owns the new objects and deletes them in its destructor.
void CWizardVideoPanel::Create1CameraTabsDlg(int aCamera)
{
    const RECT page = TabPageRect();
    auto place = [&](auto* aTab) {
        // The index has to be set before Create: the parameter tab's OnInitDialog runs inside that
        // call and uses it to find its section.
        aTab->m_nCameraIndex = aCamera;
        aTab->Create(m_hWnd);
        aTab->MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, FALSE);
        // All pages are shown at the same place for now. UpdateItems, at the end of OnInitDialog,
        // hides those that are not current.
        aTab->ShowWindow(SW_SHOW);
    };
    auto* name = new CWizardVideoName(this);
    place(name);
    m_NameTabs.push_back(name);
    auto* param = new CWizardVideoParam(this);
    place(param);
    m_ParamTabs.push_back(param);
    auto* property = new CWizardVideoProperty(this);
    place(property);
    m_PropertyTabs.push_back(property);
    if (m_bCloudTabs) {
        auto* cloud = new CWizardVideoCloud(this);
        place(cloud);
        m_CloudTabs.push_back(cloud);
    }
}

// Gives the page area in client coordinates, below the strip. With a marker control from (10,100)
// to (410,300), the page is (10,120) to (410,300) and the strip takes the 20 pixels from 100 to
// 120.
RECT CWizardVideoPanel::TabPageRect() const
{
    RECT area{};
    HWND marker = ::GetDlgItem(m_hWnd, kTabArea);
    // The strip carries the same identifier as the marker, so the lookup may return the strip
    // itself. In that case, or without a marker, left, top and right come from the strip, and the
    // bottom is taken from the client area, since the strip is only 20 pixels high.
    if (marker != nullptr && marker != m_TabStrip.m_hWnd) {
        ::GetWindowRect(marker, &area);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
    } else if (m_TabStrip.m_hWnd != nullptr) {
        ::GetWindowRect(m_TabStrip.m_hWnd, &area);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
        RECT client{};
        ::GetClientRect(m_hWnd, &client);
        area.bottom = client.bottom - 4;
    }
    area.top += kVideoStripHeight;
    return area;
}

// Can run before the strip or the tab windows exist, hence the handle checks. The moves do not
// repaint.
LRESULT CWizardVideoPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CWizardVideoPanel::OnSize");
    const RECT page = TabPageRect();
    if (m_TabStrip.m_hWnd != nullptr) {
        m_TabStrip.MoveWindow(page.left, page.top - kVideoStripHeight, page.right - page.left, kVideoStripHeight,
                              FALSE);
        m_TabStrip.ShowWindow(SW_SHOW);
    }
    KW_INFO_TRACE("dest: -" << page.left << "-" << page.top << "-" << page.bottom << "-" << page.right);
    // Generic, because the four vectors hold different tab types.
    auto move = [&](auto& aTabs) {
        for (auto* tab : aTabs) {
            if (tab->m_hWnd != nullptr) {
                tab->MoveWindow(page.left, page.top, page.right - page.left, page.bottom - page.top, FALSE);
            }
        }
    };
    move(m_NameTabs);
    move(m_ParamTabs);
    move(m_PropertyTabs);
    move(m_CloudTabs);
    UpdateItems();
    return 0;
}

// Makes one page visible and hides the others. aShown must be the vector that belongs to aKind, or
// the page to keep would be hidden along with the rest.
template <class T>
void CWizardVideoPanel::ShowTabs(const char* aName, const std::vector<T*>& aShown, DWORD aKind)
{
    KW_INFO_TRACE_THIS("CWizardVideoPanel::" << aName << " index: " << m_wCurrentCamera);
    // Without cameras the stored index was never checked against a count, and the only tab set
    // sits in slot 0.
    const size_t current = m_wCameraCount == 0 ? 0 : m_wCurrentCamera;
    // Leaving before anything is hidden keeps the page that was visible until now.
    if (current >= aShown.size() || aShown[current]->m_hWnd == nullptr) {
        KW_WARNING_TRACE_THIS("CWizardVideoPanel::" << aName << " index out of size.");
        return;
    }
    auto hide = [](const auto& aTabs, const void* aKeep) {
        for (auto* tab : aTabs) {
            if (tab == nullptr || tab->m_hWnd == nullptr) {
                return;
            }
            if (tab != aKeep) {
                tab->ShowWindow(SW_HIDE);
            }
        }
    };
    // The tab types differ, so pages are compared as plain addresses. For camera 1 and
    // kTabProperty, m_PropertyTabs[1] is kept, m_PropertyTabs[0] is hidden, and the other three
    // vectors get null, which matches no page.
    const void* keep = aShown[current];
    hide(m_NameTabs, aKind == kTabName ? keep : nullptr);
    hide(m_ParamTabs, aKind == kTabParam ? keep : nullptr);
    hide(m_PropertyTabs, aKind == kTabProperty ? keep : nullptr);
    hide(m_CloudTabs, aKind == kTabCloud ? keep : nullptr);
    aShown[current]->ShowWindow(SW_SHOW);
}

// Brings the page in line with the engine, the mode and the active strip item. It changes no
// stored setting, and the handlers call it after each change.
void CWizardVideoPanel::UpdateItems()
{
    if (m_pVideoEngine != nullptr) {
        // The engine is asked each time, so the page is disabled once no camera is reported.
        // Without an engine the value from OnInitDialog stands.
        m_bUsable = m_pVideoEngine->GetCatureDeviceCount() != 0;
    }
    EnableWindow(m_bUsable);
    for (int id : {kSingle, kSeveral, kChoiceNote}) {
        ::ShowWindow(GetDlgItem(id), m_bSeveralAllowed ? SW_SHOW : SW_HIDE);
    }
    // A refresh may come before the strip is created, for example from OnSize. The parameter page
    // is then the default.
    const CPellamTabCtrlEx::CTabItem* active = m_TabStrip.m_hWnd != nullptr ? m_TabStrip.GetActiveItem() : nullptr;
    m_dwSelTab = active != nullptr ? static_cast<DWORD>(active->m_nData) : kTabParam;
    KW_INFO_TRACE_THIS("CWizardVideoPanel::UpdateItems m_dwSelTab: " << m_dwSelTab);
    switch (m_dwSelTab) {
    case kTabName:
        ShowTabs("ShowVideoNameTab", m_NameTabs, kTabName);
        break;
    case kTabProperty:
        ShowTabs("ShowVideoProportyTab", m_PropertyTabs, kTabProperty);
        break;
    case kTabCloud: {
        ShowTabs("ShowVideoCloudTab", m_CloudTabs, kTabCloud);
        // ShowTabs may have returned without showing anything, so slot and window are checked
        // again before the page is redrawn and told that it is active.
        const size_t current = m_wCameraCount == 0 ? 0 : m_wCurrentCamera;
        if (current < m_CloudTabs.size() && m_CloudTabs[current]->m_hWnd != nullptr) {
            ::RedrawWindow(m_CloudTabs[current]->m_hWnd, nullptr, nullptr,
                           RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
            m_CloudTabs[current]->SetActive();
        }
        break;
    }
    default:
        ShowTabs("ShowVideoParamTab", m_ParamTabs, kTabParam);
        break;
    }
}

// Sets the name tabs and the stored keys together, so that they agree. With three cameras and
// aCamera 1 the keys become 0, 1, 0; an index that fits no tab disables all of them.
void CWizardVideoPanel::SetOnly1CameraEnable(int aCamera)
{
    KW_INFO_TRACE_THIS("CWizardVideoPanel::SetOnly1CameraEnable index: " << aCamera);
    for (size_t i = 0; i < m_NameTabs.size(); ++i) {
        const bool only = static_cast<int>(i) == aCamera;
        m_NameTabs[i]->SetEnable(only ? TRUE : FALSE);
        KwWizardWriteInt(GetCameraName(static_cast<int>(i)), "cameraEnable", only ? 1 : 0);
    }
    KW_INFO_TRACE_THIS("CWizardVideoPanel::SetOnly1CameraEnable index: " << aCamera << " end.");
}

// Whatever is not kSingle counts as several cameras. The strip is touched only when the mode
// really changes, so a repeated click cannot add a second name item. The mode is stored at once,
// not in Apply; Undo writes back the opening value.
void CWizardVideoPanel::OnBtClick(int aId)
{
    if (aId == kSingle) {
        if (!m_bSingleCamera) {
            CPellamTabCtrlEx::CTabItem* name = m_TabStrip.FindItemByData(kTabName);
            CPellamTabCtrlEx::CTabItem* param = m_TabStrip.FindItemByData(kTabParam);
            // RemoveItem gets both items, so neither may be null. The mode changes even if the
            // removal is skipped.
            if (name == nullptr || param == nullptr) {
                KW_WARNING_TRACE_THIS("CWizardVideoPanel::OnBtClick, RemoveTabItem name failed.");
            } else {
                m_TabStrip.RemoveItem(name, param, TRUE);
            }
        }
        m_bSingleCamera = TRUE;
    } else {
        if (m_bSingleCamera) {
            m_TabStrip.AddItem(KwMeetCoreString(kTabName).c_str(), kTabName, 80, 0, FALSE);
        }
        m_bSingleCamera = FALSE;
    }
    UpdateItems();
    KwWizardWriteInt(kWizardSection, "UsingSignleCamera", m_bSingleCamera ? 1 : 0);
}

void CWizardVideoPanel::OnComboxSelect()
{
    const LRESULT line = ::SendDlgItemMessageA(m_hWnd, kCameraList, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives -1 when no line is selected.
    if (line < 0) {
        return;
    }
    const auto index = static_cast<WORD>(line);
    const CKwString text = index < m_CameraNames.size() ? m_CameraNames[index] : CKwString();
    KW_INFO_TRACE_THIS("CWizardVideoPanel::OnComboxSelect, index change to: " << index << " -> " << text);
    if (index != m_wCurrentCamera && m_pVideoEngine != nullptr) {
        // The camera is switched first. SetVideoParam with FALSE then stops and restarts channel 0
        // with the parameters of the new camera's tab, and the properties follow.
        m_pVideoEngine->SwitchCamera(0, index);
        if (index < m_ParamTabs.size()) {
            VIDEO_PARAMETER_SETTING record = m_ParamTabs[index]->Record();
            m_ParamTabs[index]->SetVideoParam(record, FALSE);
        }
        if (index < m_PropertyTabs.size()) {
            m_PropertyTabs[index]->SetCapturePropertyAll();
        }
        // Must precede UpdateItems, which picks the pages by this index.
        m_wCurrentCamera = index;
        UpdateItems();
    }
    // The choice is kept and stored even without an engine.
    m_wCurrentCamera = index;
    KwWizardWriteInt(kWizardSection, "CurrentDrvieIndex", index);
    if (m_bSingleCamera || !m_bSeveralAllowed) {
        SetOnly1CameraEnable(index);
    }
}

LRESULT CWizardVideoPanel::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (code == CBN_SELCHANGE && id == kCameraList) {
        OnComboxSelect();
        return 0;
    }
    if (code == BN_CLICKED && (id == kSingle || id == kSeveral)) {
        OnBtClick(id);
        return 0;
    }
    // Lets the message map go on to REFLECT_NOTIFICATIONS.
    aHandled = FALSE;
    return 0;
}

LRESULT CWizardVideoPanel::OnNotify(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // Each notification from the strip leads to a refresh, whatever its code, because UpdateItems
    // asks the strip for the active item itself.
    if (static_cast<int>(aWParam) == kTabArea) {
        UpdateItems();
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

void CWizardVideoPanel::Apply()
{
    // An unusable page writes nothing, so the remembered camera survives a session without any
    // camera connected.
    if (!m_bUsable) {
        return;
    }
    KwWizardWriteInt(kWizardSection, "CurrentDrvieIndex", m_wCurrentCamera);
    KwWizardWriteInt(kWizardSection, "UseGDIDisplay", m_nGdiDisplay);
    // The serial settings come from one choice shared by all cameras and therefore go to the
    // wizard section, not to a camera's own.
    const CWizardVideoCloud::CSerialChoice& ptz = CWizardVideoCloud::Current();
    KwWizardWriteInt(kWizardSection, "CloudType", ptz.m_wProtocol);
    KwWizardWriteInt(kWizardSection, "CommIndex", ptz.m_wPort);
    KwWizardWriteInt(kWizardSection, "BaudRate", ptz.m_wBaud);
    if (m_bSingleCamera || !m_bSeveralAllowed) {
        SetOnly1CameraEnable(m_wCurrentCamera);
    }
}

// Puts back the tabs and the stored keys; m_wCurrentCamera and m_bSingleCamera keep their values.
// The parameter tabs need the current camera to decide whether to stop the preview.
void CWizardVideoPanel::Undo()
{
    if (!m_bUsable) {
        return;
    }
    for (size_t i = 0; i < m_wCameraCount; ++i) {
        if (i < m_NameTabs.size()) {
            m_NameTabs[i]->OptionCancel();
        }
        if (i < m_ParamTabs.size()) {
            m_ParamTabs[i]->OptionCancel();
        }
        if (i < m_PropertyTabs.size()) {
            m_PropertyTabs[i]->OptionCancel();
        }
        if (i < m_CloudTabs.size()) {
            m_CloudTabs[i]->OptionCancel();
        }
    }
    KwWizardWriteInt(kWizardSection, "CurrentDrvieIndex", m_wCameraAtOpening);
    KwWizardWriteInt(kWizardSection, "UsingSignleCamera", m_bSingleCameraAtOpening ? 1 : 0);
    // Comes after the tabs' own OptionCancel, so in the one-camera mode these enable values are
    // the last ones written.
    if (m_bSingleCameraAtOpening || !m_bSeveralAllowed) {
        SetOnly1CameraEnable(m_wCameraAtOpening);
    }
}

void CWizardVideoPanel::OnCapturePicForLocalDisplay(int, ZrPixmap* aPicture)
{
    if (aPicture == nullptr) {
        KW_ERROR_TRACE_THIS("CWizardVideoPanel::OnCapturePicForLocalDisplay, pxData is NULL.");
        return;
    }
    // Held until the picture is drawn, so OnDestroy has to wait for Blt before it can take the
    // view away.
    std::lock_guard<std::mutex> guard(VideoPreviewLock());
    if (m_pVideoView == nullptr) {
        return;
    }
    // With the buffer at 320x240, a first picture of 640x480 resizes it once; the next ones of
    // that size skip this block.
    if (aPicture->width != m_nPreviewWidth || aPicture->height != m_nPreviewHeight) {
        KW_INFO_TRACE_THIS("CWizardVideoPanel::OnCapturePicForLocalDisplay, resize view buffer: "
                           << aPicture->width << "x" << aPicture->height);
        if (!m_pVideoView->ResizeBuffer(aPicture->width, aPicture->height, nullptr)) {
            KW_WARNING_TRACE_THIS("CWizardVideoPanel::OnSendPicForLocalDisplay, Attach error.");
        }
        m_nPreviewWidth = aPicture->width;
        m_nPreviewHeight = aPicture->height;
        KW_INFO_TRACE("CWizardVideoPanel::OnCapturePicForLocalDisplay, resize view buffer end.");
    }
    m_pVideoView->Blt(aPicture);
}

LRESULT CWizardVideoPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    ::FillRect(dc, &client, m_hBrush);
    // Loaded at the first paint and kept for later ones; OnDestroy deletes it.
    if (m_hPlaceholder == nullptr) {
        m_hPlaceholder = ::LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(kVideoPlaceholder));
    }
    HWND preview = GetDlgItem(kPreview);
    if (m_hPlaceholder != nullptr && preview != nullptr) {
        RECT area{};
        ::GetWindowRect(preview, &area);
        ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&area), 2);
        BITMAP info{};
        ::GetObjectA(m_hPlaceholder, sizeof(info), &info);
        HDC memory = ::CreateCompatibleDC(dc);
        // The previous bitmap goes back before the memory DC is deleted, so that the placeholder
        // is free for the next paint and can be deleted later.
        HGDIOBJ old = ::SelectObject(memory, m_hPlaceholder);
        ::SetStretchBltMode(dc, COLORONCOLOR);
        ::StretchBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory, 0, 0,
                     info.bmWidth, info.bmHeight, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CWizardVideoPanel::OnCtlColor(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    if (reinterpret_cast<HWND>(aLParam) == GetDlgItem(kPreview)) {
        // The preview area keeps the placeholder the page paints under it.
        ::SetBkMode(reinterpret_cast<HDC>(aWParam), TRANSPARENT);
        return reinterpret_cast<LRESULT>(::GetStockObject(HOLLOW_BRUSH));
    }
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

// The order matters: first the sink is taken off, then the view is cleared and destroyed, and the
// engine is released last.
LRESULT CWizardVideoPanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    if (m_hPlaceholder != nullptr) {
        ::DeleteObject(m_hPlaceholder);
        m_hPlaceholder = nullptr;
    }
    if (m_CameraList.m_hWnd != nullptr) {
        ::SendMessageA(m_CameraList.m_hWnd, CB_RESETCONTENT, 0, 0);
        // WM_DESTROY reaches the page before its child windows are destroyed, so the combo box can
        // still be detached properly.
        m_CameraList.UnsubclassWindow();
    }
    if (m_pVideoEngine != nullptr) {
        m_pVideoEngine->SetCaptureDataSink(0, nullptr);
    }
    VideoView* view = nullptr;
    {
        // A picture being drawn now ends before the view goes.
        std::lock_guard<std::mutex> guard(VideoPreviewLock());
        // Only the pointer is taken under the lock. Detach and Destroy run outside it, and a late
        // picture finds null and returns.
        view = m_pVideoView;
        m_pVideoView = nullptr;
    }
    if (view != nullptr) {
        view->Detach();
        view->Destroy();
    }
    if (m_pVideoEngine != nullptr) {
        m_pVideoEngine->Destroy();
        // From here on GetEngine returns null to the tabs, whose windows are destroyed after this
        // handler.
        m_pVideoEngine = nullptr;
    }
    // Leaves WM_DESTROY to the further default handling.
    aHandled = FALSE;
    return 0;
}
