#pragma once
// The two pages of the file transfer window: Browse Share (files others offer, with Download and Cancel download)
// and My Share (the user's own shares, with New share and Stop sharing). Each is a modeless dialog of the resource
// library holding one owner-drawn list; rows follow the component's notices, progress texts change at most every
// 2000 ms, and the buttons follow the user's rights and the selected row. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "CFTControls.h"
#include "KwAtlWindow.h"
#include "QuenSID.h"
#include "UListViewCtrl.h"

class CFTComponentHolder;

constexpr int IDC_FT_MINE_LIST = 8306;
constexpr int IDC_FT_SHARE = 8307;
constexpr int IDC_FT_STOP_SHARE = 8308;
constexpr int IDC_FT_ACCEPT = 8310;
constexpr int IDC_FT_CANCEL_DOWNLOAD = 8311;
constexpr int IDC_FT_BROWSE_LIST = 8312;

// Browse Share row states.
constexpr DWORD kFTRowListed = 256;
constexpr DWORD kFTRowReady = 257;
constexpr DWORD kFTRowReceiving = 258;
constexpr DWORD kFTRowStopped = 260;
// A progress text stays at least this long (ms).
constexpr DWORD kFTProgressTextMs = 2000;

// What both panels share: the list and its look, two bitmap buttons, the rights, the title band.
template <class T>
class CFTPanel : public CDialogImpl<T>
{
public:
    void SetHolder(CFTComponentHolder* aHolder) { m_holder = aHolder; }
    void SetRoleAndPrivilege(DWORD aRole, DWORD aPrivilege);
    HWND List() const { return m_listWindow; }
    int RowCount() const;
    std::u16string Cell(int aRow, int aColumn) const;
    int Selected() const;
    void Select(int aRow);
    COLORREF ListTextColor() const { return m_listText; }

protected:
    void SetUp(int aListId, const std::vector<std::pair<UINT, int>>& aColumns, int aFirstButton,
               const UINT (&aFirstBitmaps)[4], int aSecondButton, const UINT (&aSecondBitmaps)[4]);
    void Paint();
    void TearDown();
    virtual bool HasRight() const = 0;
    virtual void EnableButtons() = 0;
    int Append(const std::u16string& aText, LPARAM aData);
    void SetCell(int aRow, int aColumn, const std::u16string& aText);
    void DeleteRow(int aRow);
    LPARAM RowData(int aRow) const;
    // The width the columns share in a panel of this client rectangle.
    int ListWidth(const RECT& aClient) const;

    CFTComponentHolder* m_holder = nullptr;
    DWORD m_role = 0;
    DWORD m_privilege = 0;
    HFONT m_font = nullptr;
    HWND m_listWindow = nullptr;
    CUListViewCtrl m_list;
    CFTBitmapButton m_first;
    CFTBitmapButton m_second;
    SIZE m_button{60, 20};
    int m_band = 22;
    COLORREF m_listText = 0;
    HIMAGELIST m_images = nullptr;
};

class CFTBrowsePanel : public CFTPanel<CFTBrowsePanel>
{
public:
    enum
    {
        IDD = 8103
    };
    struct CItem
    {
        std::u16string m_fullName;
        std::u16string m_displayName;
        DWORD m_fileHandle = 0;
        uint64_t m_size = 0;
        CQuenSID m_sharer;
        std::u16string m_savePath;
        DWORD m_lastStatus = 0;
        WORD m_percent = 0;
        DWORD m_state = kFTRowListed;
        ULONGLONG m_statusTime = 0;
    };

    void AddOffer(const CQuenSID& aSharer, const std::u16string& aFullName, const std::u16string& aDescription,
                  uint64_t aSize);
    void FileStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent);
    void Download();
    void CancelDownload();
    // The row's item (null out of range).
    const CItem* Item(int aRow) const;

    BEGIN_MSG_MAP(CFTBrowsePanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        Paint();
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

private:
    bool HasRight() const override;
    void EnableButtons() override;
    void EnableFor(DWORD aState);
    CItem* RowItem(int aRow) const;

    std::vector<std::unique_ptr<CItem>> m_items;
};

class CFTMySharePanel : public CFTPanel<CFTMySharePanel>
{
public:
    enum
    {
        IDD = 8102
    };
    struct CItem
    {
        std::u16string m_path;
        std::u16string m_displayName;
        std::u16string m_description;
        DWORD m_fileHandle = 0;
        uint64_t m_size = 0;
        DWORD m_lastStatus = 0;
        WORD m_percent = 0;
        ULONGLONG m_statusTime = 0;
    };

    void AddShare(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle, uint64_t aSize);
    void FileStatus(DWORD aFileHandle, DWORD aStatus, DWORD aPercent);
    void NewShare();
    void StopSharing();
    const CItem* Item(int aRow) const;

    BEGIN_MSG_MAP(CFTMySharePanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        Paint();
        return 0;
    }
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNotify(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);

private:
    bool HasRight() const override;
    void EnableButtons() override;
    CItem* RowItem(int aRow) const;

    std::vector<std::unique_ptr<CItem>> m_items;
};
