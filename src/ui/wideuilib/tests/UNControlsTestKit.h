#pragma once
// The control tests' parent duties: it reflects its children's notifications back to them (as the library's controls
// need) and keeps the (wParam, code) of every WM_NOTIFY it gets, copied while it is sent; a test may answer them.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsTestKit.h"

namespace UNControlsTestKit {

struct CUNote
{
    WPARAM m_WParam;
    UINT m_Code;
    UINT_PTR m_From;
};

class CUReflector
{
public:
    using CUAnswer = std::function<LRESULT(const CUNote&)>;
    explicit CUReflector(HWND aParent) : m_Parent(aParent)
    {
        KwControlsTestKit::Log().SetReact(
            [this](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
                if (aWindow != m_Parent) {
                    return false;
                }
                if (aMessage == WM_NOTIFY && aLParam != 0) {
                    const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
                    CUNote note{aWParam, header->code, header->idFrom};
                    HWND child = header->hwndFrom;
                    // A notification of the library's own controls (not reflected) is noted and answered.
                    if (header->code == 101 || header->code == 102 || header->code == 103) {
                        m_Notes.push_back(note);
                        *aResult = m_Answer ? m_Answer(note) : 0;
                        return true;
                    }
                    if (child != nullptr && IsWindow(child)) {
                        *aResult = SendMessageW(child, OCM_BASE + WM_NOTIFY, aWParam, aLParam);
                        return true;
                    }
                }
                if (aMessage == WM_CTLCOLORSTATIC && aLParam != 0) {
                    *aResult = SendMessageW(reinterpret_cast<HWND>(aLParam), OCM_BASE + aMessage, aWParam, aLParam);
                    return true;
                }
                return false;
            });
    }
    ~CUReflector() { KwControlsTestKit::Log().SetReact(nullptr); }
    CUReflector(const CUReflector&) = delete;
    CUReflector& operator=(const CUReflector&) = delete;

    void Answer(CUAnswer aAnswer) { m_Answer = std::move(aAnswer); }
    const std::vector<CUNote>& Notes() const { return m_Notes; }
    void Clear() { m_Notes.clear(); }

private:
    HWND m_Parent;
    CUAnswer m_Answer;
    std::vector<CUNote> m_Notes;
};

} // namespace UNControlsTestKit
