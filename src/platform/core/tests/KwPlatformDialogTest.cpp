#include "KwPlatformDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int g_Calls = 0;

INT_PTR CALLBACK KwCountingProc(HWND, UINT, WPARAM, LPARAM)
{
    ++g_Calls;
    return FALSE;
}

// This program loads no window layer: a library that raises a prompt gets a result code and one line at once,
// never a wait for an answer nobody can give.
TEST(KwPlatformDialogTest, WithoutAWindowLayerADialogFailsAtOnceWithALine)
{
    g_Calls = 0;
    testing::internal::CaptureStderr();
    SetLastError(0);
    EXPECT_EQ(-1, DialogBoxParamA(nullptr, MAKEINTRESOURCEA(26501), GetDesktopWindow(), KwCountingProc, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError());
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("DialogBoxParamA: no window layer is loaded")) << said;
    EXPECT_EQ(0, g_Calls);

    SetLastError(0);
    EXPECT_EQ(-1, DialogBoxParamA(nullptr, MAKEINTRESOURCEA(26501), nullptr, nullptr, 0));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());

    // The calls a dialog procedure makes find no window.
    HWND nowhere = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x7E000001u));
    EXPECT_FALSE(EndDialog(nowhere, 1));
    EXPECT_EQ(nullptr, GetDlgItem(nowhere, 26514));
    char text[8] = "x";
    EXPECT_EQ(0u, GetDlgItemTextA(nowhere, 26514, text, sizeof(text)));
    EXPECT_STREQ("", text);
    EXPECT_FALSE(SetDlgItemTextA(nowhere, 26511, "host:8080"));
    EXPECT_EQ(nullptr, SetFocus(nowhere));
    EXPECT_FALSE(ShowWindow(nowhere, SW_SHOW));
}

} // namespace
