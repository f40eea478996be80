#pragma once
// CAtnPalette: the annotation tool palette over the host window. Built on the manager's first ShowToolBar: one
// button per set bit of the tool mask (bits 20 down to 11), the tools of its row registered (or reused) in the
// registry, and the palette window "toolbar" as a child of the host window. UI thread only.
#include <vector>

#include "KwAtlWindow.h"

class CAtnDrawToolMgrImpl;

class CAtnPalette : public CWindowImpl<CAtnPalette>
{
public:
    DECLARE_WND_CLASS_EX(nullptr, 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CAtnPalette)
    END_MSG_MAP()

    // One palette button: its mask bit, kind and first bitmap id.
    struct CButtonRow
    {
        DWORD m_dwMaskBit;
        int m_nKind;
        UINT m_nFirstBitmap;
        UINT m_nTooltip;
    };

    CAtnPalette() = default;
    ~CAtnPalette() override;
    CAtnPalette(const CAtnPalette&) = delete;
    CAtnPalette& operator=(const CAtnPalette&) = delete;

    void SetToolMgr(CAtnDrawToolMgrImpl* aToolMgr) { m_pToolMgr = aToolMgr; }
    void Build(HWND aParent, DWORD aMask);
    void Show(bool aShow);
    void Destroy();

    int GetButtonCount() const { return static_cast<int>(m_Buttons.size()); }
    const std::vector<CButtonRow>& GetButtons() const { return m_Buttons; }
    // The four current group tools: shapes, lines, pens, erasers.
    const int* GetGroupTools() const { return m_nGroupTools; }

private:
    void RegisterTools(DWORD aMaskBit);

    CAtnDrawToolMgrImpl* m_pToolMgr = nullptr;
    std::vector<CButtonRow> m_Buttons;
    int m_nGroupTools[4] = {7, 1, 10, 13};
};
