#pragma once
// CAtnDrawToolMgrImpl: one manager's tools in registration order (lookups take the first of a type), the current
// tool, and the common colour, width, highlight flag and text font. Owns its tools. UI thread only.
#include <vector>

#include "tools/AtnDrawToolMgr.h"

class CAnnotationMgrImpl;

class CAtnDrawToolMgrImpl : public IAtnDrawToolMgr
{
public:
    CAtnDrawToolMgrImpl();
    ~CAtnDrawToolMgrImpl() override;
    CAtnDrawToolMgrImpl(const CAtnDrawToolMgrImpl&) = delete;
    CAtnDrawToolMgrImpl& operator=(const CAtnDrawToolMgrImpl&) = delete;

    int SelectTool(int aType) override;
    void CancelTool() override;
    CAtnDrawingTool* GetCurrentTool() override { return m_pCurrentTool; }
    CAtnDrawingTool* AddAtnDrawTool(unsigned aType) override;
    // Takes the first tool of the type out of the list and destroys it (a removed tool has no owner left).
    void RemoveAtnDrawTool(int aType) override;
    void SetColor(COLORREF aColor) override { m_Color = aColor; }
    COLORREF GetColor() override { return m_Color; }
    void SetToolColor(COLORREF aColor, int aType) override;
    COLORREF GetToolColor(int aType) override;
    void SetLineWidth(int aWidth) override { m_nLineWidth = aWidth; }
    int GetLineWidth() override { return m_nLineWidth; }
    void SetToolLineWidth(int aWidth, int aType) override;
    int GetToolLineWidth(int aType) override;
    BYTE GetHilightOpaque() override { return m_byHilightOpaque; }
    void SetHilightOpaque(BYTE aOpaque) override { m_byHilightOpaque = aOpaque; }
    LOGFONTA* GetLogFont() override { return &m_LogFont; }
    void SetLogFont(const LOGFONTA* aFont) override;

    // The text font's height: 16 points at aPixelsPerInch.
    static LONG TextFontHeight(int aPixelsPerInch);

    CAtnDrawingTool* FindTool(int aType);
    // The tool of the type, registered when the list has none: rebuilding the palette reuses the set it holds.
    CAtnDrawingTool* FindOrAddTool(unsigned aType);
    void SetAnnotationMgr(CAnnotationMgrImpl* aMgr) { m_pMgr = aMgr; }
    CAnnotationMgrImpl* GetAnnotationMgr() const { return m_pMgr; }
    size_t GetToolCount() const { return m_Tools.size(); }
    CAtnDrawingTool* GetTool(size_t aIndex) const { return m_Tools[aIndex]; }

private:
    std::vector<CAtnDrawingTool*> m_Tools;
    CAtnDrawingTool* m_pCurrentTool = nullptr;
    CAnnotationMgrImpl* m_pMgr = nullptr;
    int m_nLineWidth = 1;
    BYTE m_byHilightOpaque = 0;
    COLORREF m_Color = 255;
    LOGFONTA m_LogFont{};
};
