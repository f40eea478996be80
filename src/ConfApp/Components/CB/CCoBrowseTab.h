#pragma once
// One co-browsing tab: its id, its browser, the last scroll position received or sent, the URL the presenter last
// asked for and the URL its browser shows. Owned by the component; GUI thread only.
#include <memory>

#include "CUIWebCtrl.h"
#include "KwString.h"

struct CCoBrowseTab
{
    CKwString m_id;
    int m_nScrollTop = 0;
    int m_nScrollLeft = 0;
    std::unique_ptr<CUIWebCtrl> m_pBrowser;
    CKwString m_strPresenterUrl;
    CKwString m_strCurrentUrl;
    // The tab strip's value for this tab (its 32-bit item data).
    DWORD m_dwItemData = 0;
};
