// The component object and the library's entry points: one object per process, its two interfaces, and what it
// keeps of the container and the own user.
#include <gtest/gtest.h>

#include "AsTestPeers.h"
#include "CAsComponent.h"
#include "KwTestLogProbe.h"

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int);
KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance);
KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance);

namespace {

TEST(CAsComponentTest, OneObjectPerProcessWithTwoInterfaces)
{
    CKwTestLogProbe probe;
    const DWORD_PTR first = VTNewInstance(nullptr, 9);
    ASSERT_NE(0u, first);
    EXPECT_EQ(0u, VTNewInstance(nullptr, 9));
    EXPECT_EQ(1u, probe.CountContaining("AS.VTNewInstance Fail"));
    IComponentBase* base = VTGetComponentBase(first);
    ASSERT_EQ(reinterpret_cast<IComponentBase*>(first), base);

    void* out = nullptr;
    EXPECT_EQ(0, base->QueryInterface(KW_IID_COMPONENT_BASE, &out));
    EXPECT_EQ(base, out);
    EXPECT_EQ(0, base->QueryInterface(KW_IID_COMPONENT_AS, &out));
    EXPECT_EQ(static_cast<IComponentAS*>(static_cast<CAsComponent*>(base)), out);
    EXPECT_EQ(1, base->QueryInterface(KW_IID_COMPONENT_DV, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, base->QueryInterface(KW_IID_COMPONENT_BASE, nullptr));

    EXPECT_EQ(AS_ERROR_NULL_POINTER, base->Initialize(nullptr, 9));
    EXPECT_EQ(AS_ERROR_NULL_POINTER, base->Attach(nullptr));
    EXPECT_EQ(0, base->QueryState(0)) << "no work mode";

    // A null handle deletes nothing and logs both lines.
    const size_t outs = probe.CountContaining("AS.VTDeleteInstance out");
    VTDeleteInstance(0);
    EXPECT_EQ(outs + 1, probe.CountContaining("AS.VTDeleteInstance out"));
    EXPECT_EQ(0u, VTNewInstance(nullptr, 9)) << "the object still lives";
    VTDeleteInstance(first);
    EXPECT_EQ(nullptr, AsManager());
    const DWORD_PTR again = VTNewInstance(nullptr, 9);
    EXPECT_NE(0u, again);
    VTDeleteInstance(again);
}

TEST(CAsComponentTest, TheSnapshotNameLosesWhatAFileNameCannotHold)
{
    const struct
    {
        const char* m_text;
        const char* m_name;
    } cases[] = {{"Weekly: sales/plan?", "Weekly salesplan"}, {"a\\b*c\"d<e>f|g", "abcdefg"}, {"plain", "plain"}};
    for (const auto& c : cases) {
        CAsTestContainer container;
        for (const char* p = c.m_text; *p != '\0'; ++p) {
            container.m_Name.push_back(*p);
            container.m_Name.push_back('\0');
        }
        CAsMgr mgr;
        ASSERT_EQ(0, mgr.Initialize(nullptr, &container, 9));
        EXPECT_EQ(c.m_name, mgr.GetSnapshotName()) << c.m_text;
    }
    // Without the sharing host the name is the preset text, as the getter leaves it.
    CAsTestContainer bare;
    bare.m_bHasAS = false;
    CAsMgr mgr;
    ASSERT_EQ(0, mgr.Initialize(nullptr, &bare, 9));
    EXPECT_EQ("test", mgr.GetSnapshotName());
}

TEST(CAsComponentTest, ANewNameIsTakenOnlyForTheOwnNode)
{
    CAsMgr mgr;
    CQuenRosterInfo me;
    me.SetUserId(CQuenSID(0x01000200));
    me.SetImUserName("old");
    mgr.SetUserInfo(&me);
    EXPECT_EQ(0x01000200, mgr.SetUserNewName(0x01000300, "other"));
    EXPECT_EQ("old", mgr.GetOwnInfo().GetImUserName());
    EXPECT_EQ(0, mgr.SetUserNewName(0x01000200, "new"));
    EXPECT_EQ("new", mgr.GetOwnInfo().GetImUserName());
    EXPECT_EQ(0x40000000u, mgr.SetUserRole(0, 0, 0x40000000u));
    EXPECT_EQ(0x40000000u, mgr.GetOwnInfo().GetRole());
}

} // namespace
