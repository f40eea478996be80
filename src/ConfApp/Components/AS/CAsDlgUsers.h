#pragma once
// The presenter's choice of the participant to offer remote control to: the session roster in a list with a
// running number and the name; OK with exactly one row chosen hands back that user's SID.
// Threads: the user-interface thread (a modal run).
#include <vector>

#include "CPellamBmpButton.h"
#include "KwAtlWindow.h"
#include "QuenSID.h"

// One row: the user's SID (held by the roster entry, which outlives the dialog) and the name in UTF-16.
struct CAsUserRow
{
    const CQuenSID* m_pSid;
    std::u16string m_Name;
};

class CAsDlgUsers : public CDialogImpl<CAsDlgUsers>
{
public:
    enum
    {
        IDD = 14004
    };
    static constexpr int kListId = 14103;

    BEGIN_MSG_MAP(CAsDlgUsers)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColorStatic)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CAsDlgUsers(std::vector<CAsUserRow> aRows) : m_Rows(std::move(aRows)) {}
    ~CAsDlgUsers() override = default;

    // Zero until OK.
    const CQuenSID& GetChosen() const { return m_Chosen; }

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColorStatic(UINT, WPARAM aWParam, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled);

    std::vector<CAsUserRow> m_Rows;
    CQuenSID m_Chosen;
    CPellamBmpButton m_Ok;
    CPellamBmpButton m_Cancel;
};
