// The library's entry points as the client core calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AVTestKit.h"
#include "KwTestLogProbe.h"

// Makes AV components through the C entry points, looks them up by handle and deletes them,
// checking the log line each path leaves. A handle of 0 means failure: creation returns it for a
// null parent and for the tried types 0 and 6, while 4 and 5 succeed. The lookup answers a 0
// handle with null, and deletion only logs it. With a real handle the lookup, the interface
// queries and the release all come before the deletion.
extern "C" DWORD_PTR VTNewInstance(HWND aParent, int aType);
extern "C" void VTDeleteInstance(DWORD_PTR aInstance);
extern "C" IComponentBase* VTGetComponentBase(DWORD_PTR aInstance);

namespace {

using AVEntry = AVTestSettings;

TEST_F(AVEntry, TypesAndParentsGiveAComponentOrNullWithTheirLines)
{
    struct Case
    {
        const char* m_name;
        HWND m_parent;
        int m_type;
        bool m_made;
        const char* m_line;
    };
    const Case cases[] = {
        {"voice", AVTestParent(), 4, true, "VTNewInstance, create new instance pSession:"},
        {"video", AVTestParent(), 5, true, "VTNewInstance, create new instance pSession:"},
        {"type 6", AVTestParent(), 6, false, "VTNewInstance, new CAVComponentBase is NULL."},
        {"type 0", AVTestParent(), 0, false, "VTNewInstance, new CAVComponentBase is NULL."},
        {"null parent", nullptr, 4, false, "VTNewInstance, hWndParent is NULL."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // A new probe for each case, so that a line logged by an earlier case cannot satisfy this
        // one.
        CKwTestLogProbe probe;
        DWORD_PTR instance = VTNewInstance(c.m_parent, c.m_type);
        EXPECT_EQ(instance != 0, c.m_made);
        EXPECT_TRUE(AVLogged(probe, c.m_line));
        if (instance == 0) {
            continue;
        }
        IComponentBase* base = VTGetComponentBase(instance);
        ASSERT_NE(base, nullptr);
        void* again = nullptr;
        EXPECT_EQ(base->QueryInterface(KW_IID_COMPONENT_BASE, &again), 0);
        // Asked for the base interface, the component hands back the very pointer the lookup gave.
        EXPECT_EQ(again, base);
        void* av = nullptr;
        EXPECT_EQ(base->QueryInterface(KW_IID_COMPONENT_AV, &av), 0);
        EXPECT_NE(av, nullptr);
        base->Release();
        VTDeleteInstance(instance);
        EXPECT_TRUE(AVLogged(probe, "DestoryAVcompSession, leave."));
    }
}

TEST_F(AVEntry, NullInstancesOnlyLog)
{
    CKwTestLogProbe probe;
    EXPECT_EQ(VTGetComponentBase(0), nullptr);
    VTDeleteInstance(0);
    EXPECT_TRUE(AVLogged(probe, "DestoryAVcompSession, Error for the interface already NULL"));
}

} // namespace
