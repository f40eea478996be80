/*
 * Declares the concrete manager, which stores what the host sets and passes message, palette and
 * tool calls on to the two objects it owns. The sink is a bare pointer that is not owned, so the
 * host must keep it alive while it is set.
 */
#pragma once
// CAnnotationMgrImpl: the manager behind IAnnotationMgr. Holds the node word, the user's name and node id, the
// host's sink, the tool registry and the palette. UI thread only.
#include <memory>
#include <vector>

#include "AnnotationMgr.h"

class CAtnDrawToolMgrImpl;
class CAtnPalette;

class CAnnotationMgrImpl : public IAnnotationMgr
{
public:
    CAnnotationMgrImpl();
    // Defined in the .cpp file, where the tool registry and the palette are complete types;
    // unique_ptr could not delete the types that are only forward-declared here.
    ~CAnnotationMgrImpl() override;
    CAnnotationMgrImpl(const CAnnotationMgrImpl&) = delete;
    CAnnotationMgrImpl& operator=(const CAnnotationMgrImpl&) = delete;

    void SetEventSink(IAtnEventSink* aSink) override { m_pSink = aSink; }
    LRESULT ProcessMessage(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL* aHandled,
                           DWORD aReserved) override;
    void SetNodeID(DWORD aNodeId) override { m_dwNodeId = aNodeId; }
    void SetUserName(const WCHAR* aName, int aLength) override;
    void SetUserNodeID(DWORD aNodeId) override { m_dwUserNodeId = aNodeId; }
    DWORD GetUserNodeID() override { return m_dwUserNodeId; }
    void ShowToolBar(HWND aParent, DWORD aGroupMask, int aShow) override;
    int Stop(int aReserved) override;
    int SelectTool(int aToolType) override;

    DWORD GetNodeID() const { return m_dwNodeId; }
    // Zero-terminated, never null.
    const WCHAR* GetUserName() const { return m_UserName.data(); }
    IAtnEventSink* GetEventSink() const { return m_pSink; }
    CAtnDrawToolMgrImpl* GetToolMgr() const { return m_pToolMgr.get(); }
    CAtnPalette* GetPalette() const { return m_pPalette.get(); }
    bool IsPaletteBuilt() const { return m_bPaletteBuilt; }

private:
    DWORD m_dwNodeId = 0;
    // Never empty: it starts as a lone zero and SetUserName adds a terminator, so GetUserName can
    // return data() unchecked. A pointer from GetUserName becomes invalid when SetUserName takes a
    // new name.
    std::vector<WCHAR> m_UserName{0};
    IAtnEventSink* m_pSink = nullptr;
    // Must be built before the palette, which receives a pointer to it in the constructor.
    std::unique_ptr<CAtnDrawToolMgrImpl> m_pToolMgr;
    std::unique_ptr<CAtnPalette> m_pPalette;
    DWORD m_dwUserNodeId = 0;
    bool m_bPaletteBuilt = false;
};
