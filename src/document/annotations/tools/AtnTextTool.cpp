#include "tools/AtnTextTool.h"

#include "KwUserInput.h"

void CAtnTextTool::LoadToolCursor(HINSTANCE, UINT, int, int)
{
    m_hCursor = LoadCursorA(nullptr, IDC_IBEAM);
}
