#pragma once
// The text tool: a click places the text origin (the bottom of the first line) and opens an edit with a caret;
// keys edit multi-line narrow text in the ANSI code page, aware of double-byte characters; the edit commits into a
// text annotation on another click, focus loss, cancel mode, Ctrl+Enter, the window going away or a tool change.
// Text is drawn with the wide calls. User-interface thread only.
#include <string>
#include <vector>

#include "annotation/AtnTools.h"

class CAtnTextTool : public CAtnDrawingTool
{
public:
    explicit CAtnTextTool(CAtnManager* aManager);
    ~CAtnTextTool() override;
    // Commits the edit in progress.
    void Cancel() override;
    LRESULT HandleMessage(IAtnContext* aContext, UINT aMessage, WPARAM aWParam, LPARAM aLParam,
                          BOOL* aHandled) override;
    void DrawPendingText(HDC aDc);
    IAtnObject* BuildObject();

    // What the tests read: the lines (without their 0 bytes), the caret's line and byte column.
    const std::vector<std::string>& GetLines() const { return m_lines; }
    int GetCurrentLine() const { return m_nLine; }
    int GetColumn() const { return m_nColumn; }
    bool IsEditing() const { return m_pContext != nullptr; }
    POINT GetOrigin() const { return POINT{m_nX, m_nY}; }

private:
    void StartEdit(IAtnContext* aContext, POINT aClient);
    void UpdateCaret();
    void InsertChar(BYTE aChar);
    void Left();
    void Right();
    void Home();
    void End();
    void Up();
    void Down();
    void Delete();
    void Backspace();
    void NewLine();
    // The column brought onto the start of the character it falls in (or the end of the line).
    void SnapColumn();
    int LineHeight() const;
    // Width of the first aBytes bytes of a line, drawn wide.
    int Extent(const std::string& aLine, int aBytes) const;
    void DrawLine(int aIndex);
    void InvalidateBand(int aFromLine, bool aDown);
    void ResetLines();

    int32_t m_nX = 0, m_nY = 0;
    HDC m_hDC = nullptr;
    HWND m_hWnd = nullptr;
    IAtnContext* m_pContext = nullptr;
    HFONT m_hFont = nullptr;
    HGDIOBJ m_hOldFont = nullptr;
    std::vector<std::string> m_lines;
    int32_t m_nLine = 0;
    int32_t m_nColumn = 0;
    int32_t m_nReserved = 0;
};
