/*
 * Measures and draws text with tabs, and keeps a caret record and a beep count. Measuring and
 * drawing share WalkTabs, so both place the runs alike; the ANSI forms convert to UTF-16 first and
 * then use the wide ones. The caret functions only update the calling thread's record and draw
 * nothing.
 */
#include "tools/AtnTextSupport.h"

#include <vector>

#include "KwGdiText.h"
#include "KwPlatformCodePages.h"

namespace {

int TabWidth(HDC aDC)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(aDC, &metrics);
    int width = metrics.tmAveCharWidth * 8;
    // The fallback of 8 keeps WalkTabs from dividing by zero when no metrics are available.
    return width > 0 ? width : 8;
}

// Walks the runs between tabs: aRun(x of the run, run start, run length); the end x.
template <class TRun>
int WalkTabs(HDC aDC, const WCHAR* aText, int aCount, int aX, int aTabOrigin, TRun aRun)
{
    int tab = TabWidth(aDC);
    int x = aX;
    int start = 0;
    // The loop runs one step past the text so that the last run, which no tab ends, is handled
    // too.
    for (int i = 0; i <= aCount; ++i) {
        if (i < aCount && aText[i] != u'\t') {
            continue;
        }
        if (i > start) {
            SIZE size{0, 0};
            GetTextExtentPoint32W(aDC, aText + start, i - start, &size);
            aRun(x, start, i - start);
            x += size.cx;
        }
        if (i < aCount) {
            // Moves to the next stop strictly after x. With tab 48 and origin 10, x = 70 goes to
            // 106, and x = 58, already on a stop, also goes to 106.
            x = aTabOrigin + ((x - aTabOrigin) / tab + 1) * tab;
        }
        start = i + 1;
    }
    return x;
}

CAtnCaretState& Caret()
{
    static thread_local CAtnCaretState state;
    return state;
}

int& Beeps()
{
    static int beeps = 0;
    return beeps;
}

} // namespace

std::u16string AtnAnsiToWide(const char* aText, int aCount)
{
    // A count of -1 would make MultiByteToWideChar read up to a terminator; here it gives an empty
    // string instead.
    if (aCount <= 0) {
        return std::u16string();
    }
    // The first call only asks for the length, as the number of UTF-16 units can differ from the
    // number of bytes.
    int units = MultiByteToWideChar(CP_ACP, 0, aText, aCount, nullptr, 0);
    std::u16string wide(static_cast<size_t>(units > 0 ? units : 0), u'\0');
    if (units > 0) {
        MultiByteToWideChar(CP_ACP, 0, aText, aCount, wide.data(), units);
    }
    return wide;
}

DWORD AtnGetTabbedTextExtentW(HDC aDC, const WCHAR* aText, int aCount)
{
    TEXTMETRICW metrics{};
    GetTextMetricsW(aDC, &metrics);
    int width = WalkTabs(aDC, aText, aCount, 0, 0, [](int, int, int) {});
    // A width of 300 and a height of 16 give 0x0010012C.
    return static_cast<DWORD>(width & 0xFFFF) | (static_cast<DWORD>(metrics.tmHeight & 0xFFFF) << 16);
}

DWORD AtnGetTabbedTextExtentA(HDC aDC, const char* aText, int aCount)
{
    std::u16string wide = AtnAnsiToWide(aText, aCount);
    return AtnGetTabbedTextExtentW(aDC, wide.data(), static_cast<int>(wide.size()));
}

void AtnTabbedTextOutW(HDC aDC, int aX, int aY, const WCHAR* aText, int aCount, int aTabOrigin)
{
    WalkTabs(aDC, aText, aCount, aX, aTabOrigin,
             [&](int aRunX, int aStart, int aLength) { TextOutW(aDC, aRunX, aY, aText + aStart, aLength); });
}

void AtnTabbedTextOutA(HDC aDC, int aX, int aY, const char* aText, int aCount, int aTabOrigin)
{
    std::u16string wide = AtnAnsiToWide(aText, aCount);
    AtnTabbedTextOutW(aDC, aX, aY, wide.data(), static_cast<int>(wide.size()), aTabOrigin);
}

void AtnCreateCaret(HWND aWindow, int aWidth, int aHeight)
{
    CAtnCaretState& caret = Caret();
    // The reset drops any earlier caret of this thread along with its position and hide count.
    caret = CAtnCaretState{};
    caret.m_hWnd = aWindow;
    caret.m_nWidth = aWidth;
    caret.m_nHeight = aHeight;
    caret.m_nHidden = 1; // a new caret is hidden until shown
    caret.m_bExists = true;
}

void AtnDestroyCaret()
{
    Caret() = CAtnCaretState{};
}

void AtnShowCaret()
{
    CAtnCaretState& caret = Caret();
    // Shows and hides are counted: after two hides of a visible caret, two shows are needed. The
    // count stops at 0, so extra shows are not saved up.
    if (caret.m_bExists && caret.m_nHidden > 0) {
        --caret.m_nHidden;
    }
}

void AtnHideCaret()
{
    CAtnCaretState& caret = Caret();
    if (caret.m_bExists) {
        ++caret.m_nHidden;
    }
}

void AtnSetCaretPos(int aX, int aY)
{
    CAtnCaretState& caret = Caret();
    if (caret.m_bExists) {
        caret.m_Position = POINT{aX, aY};
    }
}

const CAtnCaretState& AtnCaret()
{
    return Caret();
}

void AtnMessageBeep()
{
    ++Beeps();
}

int AtnBeepCount()
{
    return Beeps();
}
