#pragma once
// The self recorder's choice of what to record and where: the whole desktop, or the windows of chosen programs
// (a list of the top-level windows, refreshed every 400 ms, where checking one window of a program checks all of
// them), and the folder and name of the recording. Opened during a recording it shows the folder and name
// read-only. UI thread only.
#include <string>
#include <vector>

#include "KwAtlWindow.h"

struct RecordTarget
{
    std::vector<DWORD> m_ProcessIds; // each once
    bool m_bDesktop = false;
    std::u16string m_Folder; // ends with a backslash
    std::u16string m_Name;
    bool m_bFirstRefresh = true;
};

struct WindowItem
{
    bool m_bChecked = false;
    bool m_bStale = false;
    DWORD m_ProcessId = 0;
    HWND m_hWnd = nullptr;
    std::u16string m_Title; // up to 256 characters
};

class CSelfRecordTargetDlg : public CDialogImpl<CSelfRecordTargetDlg>
{
public:
    enum
    {
        IDD = 18022
    };
    static constexpr int kFolder = 18030;
    static constexpr int kBrowse = 18031;
    static constexpr int kName = 18032;
    static constexpr int kList = 18033;
    static constexpr int kDesktop = 18034;
    static constexpr int kPrograms = 18035;
    static constexpr UINT_PTR kRefreshTimer = 101;
    static constexpr UINT kRefreshMs = 400;
    static constexpr size_t kMaxTitle = 256;
    static constexpr size_t kMaxName = 99;

    BEGIN_MSG_MAP(CSelfRecordTargetDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    COMMAND_ID_HANDLER(kDesktop, OnMode)
    COMMAND_ID_HANDLER(kPrograms, OnMode)
    COMMAND_ID_HANDLER(kBrowse, OnBrowse)
    COMMAND_ID_HANDLER(IDOK, OnOk)
    COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
    END_MSG_MAP()

    explicit CSelfRecordTargetDlg(const RecordTarget& aTarget) : m_Target(aTarget) { m_Target.m_bFirstRefresh = true; }
    const RecordTarget& GetTarget() const { return m_Target; }
    const std::vector<WindowItem>& GetRows() const { return m_Rows; }
    // One pass of the 400 ms refresh.
    void Refresh();

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMode(WORD, WORD, HWND, BOOL&);
    LRESULT OnBrowse(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    static BOOL CALLBACK OnWindow(HWND aWindow, LPARAM aThis);
    void Take(HWND aWindow);
    void SetMode(bool aDesktop);
    bool ListChecked(int aRow) const;
    void SetListChecked(int aRow, bool aChecked);
    void Say(UINT aText);

    RecordTarget m_Target;
    std::vector<WindowItem> m_Rows; // in the list's order
};
