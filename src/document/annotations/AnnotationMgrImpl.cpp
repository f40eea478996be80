/*
 * Connects the tool registry and the palette to the manager and passes window messages to the tool
 * that is current. The palette is built by the first ShowToolBar, and again by the first one after
 * a Stop.
 */
#include "internal/AnnotationMgrImpl.h"

#include <cstring>

#include "palette/AtnPalette.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnDrawingTool.h"

CAnnotationMgrImpl::CAnnotationMgrImpl()
    : m_pToolMgr(std::make_unique<CAtnDrawToolMgrImpl>()), m_pPalette(std::make_unique<CAtnPalette>())
{
    m_pToolMgr->SetAnnotationMgr(this);
    m_pPalette->SetToolMgr(m_pToolMgr.get());
}

CAnnotationMgrImpl::~CAnnotationMgrImpl()
{
    // The palette goes first because it was handed a bare pointer to the tool registry.
    m_pPalette.reset();
    m_pToolMgr.reset();
    m_pSink = nullptr;
}

LRESULT CAnnotationMgrImpl::ProcessMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled,
                                           DWORD)
{
    CAtnDrawingTool* tool = m_pToolMgr->GetCurrentTool();
    if (tool == nullptr) {
        return 0;
    }
    // The tool fills a local flag, so the host may pass a null aHandled.
    BOOL handled = FALSE;
    LRESULT result = tool->ProcessToolMessage(m_pSink, aWindow, aMessage, aWParam, aLParam, handled);
    if (aHandled != nullptr) {
        *aHandled = handled;
    }
    return result;
}

void CAnnotationMgrImpl::SetUserName(const WCHAR* aName, int aLength)
{
    if (aLength <= 0 || aName == nullptr) {
        return;
    }
    // Bytes are halved into characters and one zero is added: 10 bytes give 5 characters and the
    // terminator, and an odd last byte is dropped.
    std::vector<WCHAR> name(static_cast<size_t>(aLength / 2) + 1, 0);
    memcpy(name.data(), aName, static_cast<size_t>(aLength / 2) * sizeof(WCHAR));
    m_UserName.swap(name);
}

void CAnnotationMgrImpl::ShowToolBar(HWND aParent, DWORD aGroupMask, int aShow)
{
    // aParent and aGroupMask matter only for the call that builds; later calls just change
    // visibility.
    if (!m_bPaletteBuilt) {
        m_bPaletteBuilt = true;
        m_pPalette->Build(aParent, aGroupMask);
    }
    // Only the exact value 1 shows the palette; other non-zero values hide it.
    m_pPalette->Show(aShow == 1);
}

int CAnnotationMgrImpl::Stop(int)
{
    if (!m_bPaletteBuilt) {
        return FALSE;
    }
    // Runs before Destroy, while the palette still stands. A repeated Stop returns FALSE above and
    // reaches neither call.
    m_pToolMgr->SelectTool(0);
    m_bPaletteBuilt = false;
    m_pPalette->Destroy();
    return TRUE;
}

int CAnnotationMgrImpl::SelectTool(int aToolType)
{
    return m_pToolMgr->SelectTool(aToolType);
}
