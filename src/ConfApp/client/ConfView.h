#pragma once
// CConfView: the frame's client view. It holds the conference windows of its controller (made when it is created,
// laid out again when it is sized) and hands its splitter bars' notifications to the controller. UI thread only.
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"

class CConfManage;

class KW_MEETCORE_EXPORT CConfView : public CWindowImpl<CConfView>
{
public:
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"CMeetCoreView"), CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS,
                         COLOR_WINDOW)

    BEGIN_MSG_MAP(CConfView)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(2025, OnSplitterNotify)
    END_MSG_MAP()

    explicit CConfView(CConfManage* aManage) : m_pManage(aManage) {}
    CConfView(const CConfView&) = delete;
    CConfView& operator=(const CConfView&) = delete;
    ~CConfView() override;

    // The main frame's message filter: forwards to an open sub-conference window, lets the co-browsing component see
    // the message, and turns Esc and a few Ctrl combinations into frame commands. Never eats the message.
    BOOL PreTranslateMessage(MSG* aMsg);

    LRESULT OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSplitterNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    CConfManage* m_pManage;
};
