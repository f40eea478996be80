// The painted labels: CColorLabel and CColorStatic draw their text with the format their static style gives,
// compared with DrawText of the same text, font and format on a bitmap; a label with no text paints only its fill;
// the static's transparency follows WS_EX_TRANSPARENT.
#include <gtest/gtest.h>

#include <string>

#include "CColorLabel.h"
#include "CColorStatic.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiText.h"
#include "MeetCtlTestKit.h"

using namespace MeetCtlTestKit;

namespace {

constexpr int kW = 120;
constexpr int kH = 40;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(0, 0, 0);
const char kText[] = "Meeting room four of the east wing";

// The window's client pixels and DrawText's pixels of the same text on white, with a font and a format.
struct CComparison
{
    static std::vector<COLORREF> Client(HWND aWindow)
    {
        Pump();
        std::vector<COLORREF> out;
        HDC dc = GetDC(aWindow);
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                out.push_back(GetPixel(dc, x, y));
            }
        }
        ReleaseDC(aWindow, dc);
        return out;
    }
    static std::vector<COLORREF> Reference(HFONT aFont, UINT aFormat, const char* aText)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(kW, kH, 1, 32, nullptr);
        HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
        RECT r{0, 0, kW, kH};
        HBRUSH white = CreateSolidBrush(kWhite);
        FillRect(dc, &r, white);
        DeleteObject(white);
        HGDIOBJ oldFont = SelectObject(dc, aFont);
        SetBkColor(dc, kWhite);
        SetTextColor(dc, kInk);
        DrawTextA(dc, aText, -1, &r, aFormat);
        SelectObject(dc, oldFont);
        std::vector<COLORREF> out;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                out.push_back(GetPixel(dc, x, y));
            }
        }
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        return out;
    }
};

const struct
{
    DWORD m_Style;
    UINT m_LabelFormat;
    UINT m_StaticFormat;
} kStyles[] = {
    {SS_LEFT, DT_WORDBREAK, DT_WORDBREAK | DT_NOPREFIX},
    {SS_CENTER, DT_END_ELLIPSIS | DT_SINGLELINE | DT_CENTER, DT_CENTER | DT_NOPREFIX},
    {SS_RIGHT, DT_WORDBREAK | DT_RIGHT, DT_RIGHT | DT_NOPREFIX},
    {SS_CENTERIMAGE, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER,
     DT_WORDBREAK | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX},
    {SS_CENTERIMAGE | SS_CENTER, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_CENTER,
     DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX},
    {SS_CENTERIMAGE | SS_RIGHT, DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER | DT_RIGHT,
     DT_RIGHT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX},
};

} // namespace

TEST(CColorLabelTest, TextFormatFollowsTheStaticStyle)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    for (const auto& row : kStyles) {
        SCOPED_TRACE(row.m_Style);
        HWND window = parent.Make("STATIC", kText, row.m_Style, RECT{10, 10, 10 + kW, 10 + kH}, 300);
        CColorLabel label;
        ASSERT_TRUE(label.SubclassWindow(window));
        label.SetFont(controller.m_hFont);
        label.SetFillColor(kWhite);
        label.SetBkColor(kWhite);
        InvalidateRect(window, nullptr, TRUE);
        EXPECT_EQ(CComparison::Reference(controller.m_hFont, row.m_LabelFormat, kText), CComparison::Client(window));
        label.SetText("&Own text");
        EXPECT_EQ(CComparison::Reference(controller.m_hFont, row.m_LabelFormat, "&Own text"),
                  CComparison::Client(window));
        DestroyWindow(window);
    }
}

TEST(CColorLabelTest, NoTextPaintsOnlyTheFill)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    HWND window = parent.Make("STATIC", "", SS_LEFT, RECT{10, 10, 10 + kW, 10 + kH}, 300);
    CColorLabel label;
    ASSERT_TRUE(label.SubclassWindow(window));
    label.SetFillColor(RGB(250, 200, 10));
    const std::vector<COLORREF> pixels = CComparison::Client(window);
    for (COLORREF c : pixels) {
        ASSERT_EQ(RGB(250, 200, 10), c);
    }
    EXPECT_EQ(-12, (label.SetFont(controller.m_hFont), label.GetFontHeight()));
    DestroyWindow(window);
}

TEST(CColorStaticTest, TextFormatFollowsTheStaticStyleAndTransparencyTheExStyle)
{
    CMeetCtlControllerDouble controller;
    CMeetCtlParent parent;
    for (const auto& row : kStyles) {
        SCOPED_TRACE(row.m_Style);
        HWND window = parent.Make("STATIC", "", row.m_Style, RECT{10, 10, 10 + kW, 10 + kH}, 301);
        CColorStatic text;
        ASSERT_TRUE(text.SubclassWindow(window));
        text.SetFont(controller.m_hFont, FALSE);
        text.SetBkColor(kWhite, FALSE);
        text.SetTextColor(kInk, FALSE);
        text.SetText("&Prefix stays as typed in the text", TRUE);
        EXPECT_EQ(CComparison::Reference(controller.m_hFont, row.m_StaticFormat, "&Prefix stays as typed in the text"),
                  CComparison::Client(window));
        DestroyWindow(window);
    }
    HWND window = parent.Make("STATIC", "", SS_LEFT, RECT{10, 10, 10 + kW, 10 + kH}, 301);
    CColorStatic text;
    ASSERT_TRUE(text.SubclassWindow(window));
    text.SetTransparent(TRUE, TRUE);
    EXPECT_NE(0u, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    text.SetTransparent(FALSE, TRUE);
    EXPECT_EQ(0u, GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
    // No text: only the background.
    text.SetBkColor(RGB(9, 99, 199), TRUE);
    for (COLORREF c : CComparison::Client(window)) {
        ASSERT_EQ(RGB(9, 99, 199), c);
    }
    DestroyWindow(window);
}
