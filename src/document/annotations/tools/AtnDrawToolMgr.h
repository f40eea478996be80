#pragma once
// IAtnDrawToolMgr: the drawing-tool registry as the palette sees it: tool selection and the settings the tools
// read when they make objects. UI thread only.
#include "KwGdiFonts.h"
#include "KwGdiTypes.h"

class CAtnDrawingTool;

class IAtnDrawToolMgr
{
public:
    virtual ~IAtnDrawToolMgr() = default;
    // TRUE for type 0 or a registered type.
    virtual int SelectTool(int aType) = 0;
    virtual void CancelTool() = 0;
    virtual CAtnDrawingTool* GetCurrentTool() { return nullptr; }
    // The new tool, or null for a type without a tool.
    virtual CAtnDrawingTool* AddAtnDrawTool(unsigned aType) = 0;
    virtual void RemoveAtnDrawTool(int aType) = 0;
    virtual void SetColor(COLORREF) {}
    virtual COLORREF GetColor() = 0;
    virtual void SetToolColor(COLORREF, int) {}
    virtual COLORREF GetToolColor(int) { return GetColor(); }
    virtual void SetLineWidth(int) {}
    virtual int GetLineWidth() { return 0; }
    virtual void SetToolLineWidth(int, int) {}
    virtual int GetToolLineWidth(int) { return GetLineWidth(); }
    virtual BYTE GetHilightOpaque() { return 0; }
    virtual void SetHilightOpaque(BYTE) {}
    virtual LOGFONTA* GetLogFont() = 0;
    virtual void SetLogFont(const LOGFONTA*) {}
};
