#pragma once
// CAtnPalette: the annotation tool palette over the host window. Built on the manager's first ShowToolBar: one
// button per set bit of the tool mask (bits 20 down to 11), the tools of its row registered in the registry (a
// rebuilt palette reuses those it registered before), and the bar window "toolbar" as a child of the host window,
// docked at its right edge. Its buttons select tools, set the colour, line width and text font, and send the host
// commands 1 and 2. UI thread only.
#include "KwGdiFonts.h"
#include "palette/AtnToolBar.h"

class CAtnDrawToolMgrImpl;

class CAtnPalette : public CAtnToolBar
{
public:
    // Host commands through OnAtnCommand.
    static constexpr int kClearCommand = 1;
    static constexpr int kSaveCommand = 2;

    CAtnPalette() = default;

    void SetToolMgr(CAtnDrawToolMgrImpl* aToolMgr) { m_pToolMgr = aToolMgr; }
    void Build(HWND aParent, DWORD aMask);
    void Show(bool aShow);
    void Destroy() { DestroyBar(); }

    // The width the bar window was made with (before it docked).
    int GetCreatedWidth() const { return m_nCreatedWidth; }
    // The four current group tools: shapes, lines, pens, erasers.
    const int* GetGroupTools() const { return m_nGroupTools; }

    // What the font dialog opens with: the height chosen last in the process (16 points before), the face of
    // the registry's font.
    LOGFONTA FontToOffer();

    void OnCommand(int aIndex) override;
    void OnButtonClick(int aIndex, BOOL aDeselect) override;
    int OnDropDownItem(int aGroup, int aItem) override;

    // The process's custom colours of the colour dialog (16, all white at first) and the font height chosen last
    // (0 before the first choice).
    static COLORREF* CustomColors();
    static LONG& LastFontHeight();

private:
    void RegisterTools(DWORD aMaskBit);
    void SendHostCommand(int aCommand);
    // Where the colour dialog opens: by the dock position, beside the bar at the cursor.
    void ColorDialogAnchor(POINT* aAnchor, int* aDirection);
    void ChooseColor();
    void ChooseFont();

    CAtnDrawToolMgrImpl* m_pToolMgr = nullptr;
    int m_nGroupTools[4] = {7, 1, 10, 13};
    int m_nCreatedWidth = 0;
};
