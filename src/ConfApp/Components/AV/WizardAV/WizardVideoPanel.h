#pragma once
// CWizardVideoPanel: the wizard's video page: the cameras the video engine reports, a live preview of the chosen
// one on capture channel 0, the choice of one camera or several, and per camera a set of tab pages under a tab
// strip (name, parameters, capture properties, PTZ). Its own keys live in "AVsetting". Preview pictures arrive on
// the engine's capture thread; everything else runs on the UI thread.
#include <memory>
#include <mutex>
#include <vector>

#include "CFlatComboBox.h"
#include "CPellamTabCtrlEx.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "ZrVideoEngine.h"

class VideoView;
class CWizardVideoName;
class CWizardVideoParam;
class CWizardVideoProperty;
class CWizardVideoCloud;

class KW_MEETCORE_EXPORT CWizardVideoPanel : public CDialogImpl<CWizardVideoPanel>, public ZrCaptureDataSink
{
public:
    enum
    {
        IDD = 3701
    };
    static constexpr int kCameraList = 3613;
    static constexpr int kPreview = 3525;
    static constexpr int kTabArea = 3957;
    static constexpr int kSingle = 3955;
    static constexpr int kSeveral = 3956;
    static constexpr int kChoiceNote = 3523;
    static constexpr DWORD kTabName = 3958;
    static constexpr DWORD kTabParam = 3959;
    static constexpr DWORD kTabProperty = 3960;
    static constexpr DWORD kTabCloud = 3961;
    static constexpr int kNoEngine = 10001;
    static constexpr int kNoView = 10002;
    static constexpr COLORREF kBackColor = RGB(224, 232, 243);

    BEGIN_MSG_MAP(CWizardVideoPanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, OnCtlColor)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CWizardVideoPanel();
    CWizardVideoPanel(const CWizardVideoPanel&) = delete;
    CWizardVideoPanel& operator=(const CWizardVideoPanel&) = delete;
    ~CWizardVideoPanel() override;

    BOOL CreatePage(HWND aParent);
    void Apply();
    void Undo();

    // For the camera tabs.
    ZrVideoEngine* GetEngine() const { return m_pVideoEngine; }
    WORD GetCurrentCamera() const { return m_wCurrentCamera; }
    // The camera's section name: null for a negative index, "" for an empty entry.
    const char* GetCameraName(int aIndex) const;
    // A device name as a section name: "]", CR and LF, which would end the section's line, become "_".
    static CKwString SectionName(const char* aDevice);

    // ZrCaptureDataSink, on the capture thread.
    void OnCapturePicForLocalDisplay(int aChannelId, ZrPixmap* aPicture) override;

    // State the tests read.
    BOOL IsUsable() const { return m_bUsable; }
    BOOL IsSingleCamera() const { return m_bSingleCamera; }
    DWORD SelectedTab() const { return m_dwSelTab; }
    // The strip's tabs by identifier, in their order.
    std::vector<DWORD> TabIds() const;
    WORD CameraCount() const { return m_wCameraCount; }
    VideoView* GetVideoView() const { return m_pVideoView; }
    const std::vector<CWizardVideoName*>& NameTabs() const { return m_NameTabs; }
    const std::vector<CWizardVideoParam*>& ParamTabs() const { return m_ParamTabs; }
    const std::vector<CWizardVideoProperty*>& PropertyTabs() const { return m_PropertyTabs; }
    const std::vector<CWizardVideoCloud*>& CloudTabs() const { return m_CloudTabs; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    void UpdateItems();
    void SetOnly1CameraEnable(int aCamera);

private:
    void LoadSettings();
    int CreateVideoEngine();
    int CreateVideoView();
    void Create1CameraTabsDlg(int aCamera);
    void CreateTabStrip();
    RECT TabPageRect() const;
    void OnBtClick(int aId);
    void OnComboxSelect();
    template <class T>
    void ShowTabs(const char* aName, const std::vector<T*>& aShown, DWORD aKind);

    HBRUSH m_hBrush = nullptr;
    HBITMAP m_hPlaceholder = nullptr;
    CFlatComboBox m_CameraList;
    VideoView* m_pVideoView = nullptr;
    ZrVideoEngine* m_pVideoEngine = nullptr;
    BOOL m_bUsable = FALSE;
    int m_nPreviewWidth = 0;
    int m_nPreviewHeight = 0;
    int m_nGdiDisplay = 0;
    BOOL m_bSingleCamera = TRUE;
    BOOL m_bSingleCameraAtOpening = TRUE;
    BOOL m_bCloudTabs = TRUE;
    BOOL m_bSeveralAllowed = TRUE;
    WORD m_wCurrentCamera = 0;
    WORD m_wCameraAtOpening = 0;
    WORD m_wCameraCount = 0;
    std::vector<CKwString> m_CameraNames;
    // Section names, "]" CR and LF replaced.
    std::vector<CKwString> m_SectionNames;
    CPellamTabCtrlEx m_TabStrip;
    DWORD m_dwSelTab = kTabParam;
    std::vector<CWizardVideoName*> m_NameTabs;
    std::vector<CWizardVideoParam*> m_ParamTabs;
    std::vector<CWizardVideoProperty*> m_PropertyTabs;
    std::vector<CWizardVideoCloud*> m_CloudTabs;
};
