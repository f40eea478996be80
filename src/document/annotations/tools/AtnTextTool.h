#pragma once
// CAtnTextTool: types multi-line text straight onto the host window (object 168). A click places the text's
// bottom-left and a caret; keys edit in place, drawn transparently in the text colour and font; ending the edit
// turns the lines into one text object. The lines are ANSI bytes of the system code page; double-byte characters
// stay together through lead-byte tests. UI thread only.
#include <string>
#include <vector>

#include "KwGdiTypes.h"
#include "tools/AtnDrawingTool.h"

class CAtnTextTool : public CAtnDrawingTool
{
public:
    static constexpr int kType = 16;
    // Widths and heights of the text stay below this, in logical units.
    static constexpr int kLimit = 0x7FFF;

    CAtnTextTool();
    ~CAtnTextTool() override;

    void LoadToolCursor(HINSTANCE aModule, UINT aBitmapId, int aHotX, int aHotY) override;
    // Commits the text being edited (the registry's cancel).
    void CancelTool() override { EndEdit(); }
    LRESULT ProcessToolMessage(IAtnEventSink* aHost, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                               BOOL& aHandled) override;

    virtual void EndEdit();
    virtual void OnLButtonDown(IAtnEventSink* aHost, HWND aWindow, int aX, int aY);
    virtual void OnKeyDown(IAtnEventSink* aHost, HWND aWindow, UINT aKey);
    virtual void OnChar(IAtnEventSink* aHost, HWND aWindow, UINT aCode);
    virtual void OnKillFocus(IAtnEventSink*, HWND) { EndEdit(); }
    // Redraws the text in progress on a DC the host paints.
    virtual void PaintText(HDC aDC);
    virtual CAtnObject* CreateObject();

    bool IsEditing() const { return m_pHost != nullptr; }
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    int GetRow() const { return m_nRow; }
    int GetColumn() const { return m_nColumn; }
    POINT GetOrigin() const { return POINT{m_nOriginX, m_nOriginY}; }

private:
    void AcquireDC();
    void ReleaseEditDC();
    int LineHeight(HDC aDC) const;
    void MoveCaret();
    void InsertByte(BYTE aByte);
    void DeleteAtCaret();
    void Backspace();
    void NewLine();
    void RedrawRow(int aRow, BOOL aErase);
    void RedrawFrom(int aRow, BOOL aErase);
    void DrawRow(int aRow);
    int LineWidth(const std::string& aLine, int aCount) const;
    void ResetText();

    std::vector<std::string> m_Lines;
    std::vector<size_t> m_Capacity; // the growth rule of each line's buffer
    int m_nRow = 0;
    int m_nColumn = 0;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    IAtnEventSink* m_pHost = nullptr;
    HWND m_hWnd = nullptr;
    HDC m_hDC = nullptr;
    HFONT m_hFont = nullptr;
    int m_nSavedDC = -1;
    bool m_bLeadPending = false;
};
