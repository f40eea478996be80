#include "KwPlatformMessageBox.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// This program loads no window layer: a library that shows a box gets 0 and one line at once, never a wait for an
// answer nobody can give.
TEST(KwPlatformMessageBoxTest, WithoutAWindowLayerABoxFailsAtOnceWithALine)
{
    struct Case
    {
        bool m_Wide;
        const char* m_Call;
    } cases[] = {{false, "MessageBoxA"}, {true, "MessageBoxW"}};
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        SetLastError(0);
        int answer = c.m_Wide ? MessageBoxW(nullptr, u"Save?", u"Question", MB_YESNO)
                              : MessageBoxA(nullptr, "Save?", "Question", MB_YESNO);
        EXPECT_EQ(0, answer) << c.m_Call;
        EXPECT_EQ(static_cast<DWORD>(ERROR_NOT_SUPPORTED), GetLastError()) << c.m_Call;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, said.find(std::string(c.m_Call) + ": no window layer is loaded")) << said;
    }
}

} // namespace
