// The manager and the tool registry: user name, palette building and its tool registrations, Stop and Destroy,
// and the registry's settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AtnTestHost.h"
#include "KwPlatformFiles.h"
#include "KwTestFolders.h"
#include "KwTestLogProbe.h"
#include "internal/AnnotationMgrImpl.h"
#include "internal/AtnModule.h"
#include "palette/AtnPalette.h"
#include "tools/AtnDrawToolMgrImpl.h"
#include "tools/AtnDrawingTool.h"

namespace {

// The cast is unchecked and relies on the manager really being a CAnnotationMgrImpl.
CAnnotationMgrImpl& Impl(IAnnotationMgr& aMgr)
{
    return static_cast<CAnnotationMgrImpl&>(aMgr);
}

// Lists the types in registry order, so comparisons with it check the order of registration as
// well as the set.
std::vector<int> ToolTypes(CAtnDrawToolMgrImpl& aTools)
{
    std::vector<int> types;
    for (size_t i = 0; i < aTools.GetToolCount(); ++i) {
        types.push_back(aTools.GetTool(i)->GetType());
    }
    return types;
}

int PaletteWidth(CAnnotationMgrImpl& aMgr)
{
    return aMgr.GetPalette()->GetCreatedWidth();
}

} // namespace

TEST(CAnnotationMgrTest, UserNameTakesWholeCodeUnitsAndIgnoresEmpty)
{
    // The custom deleter sends the manager back through the interface's own destroy function.
    std::unique_ptr<IAnnotationMgr, void (*)(IAnnotationMgr*)> mgr(IAnnotationMgr::CreateAnnotationMgr(),
                                                                   IAnnotationMgr::DestroyAnnotationMgr);
    EXPECT_EQ(std::u16string(Impl(*mgr).GetUserName()), u"");
    // The length counts bytes: 6 bytes are three UTF-16 units, hence "Ann".
    mgr->SetUserName(u"Annabel", 6);
    EXPECT_EQ(std::u16string(Impl(*mgr).GetUserName()), u"Ann");
    // A length of 0 must leave the earlier name alone, even with a text given.
    mgr->SetUserName(u"Zed", 0);
    EXPECT_EQ(std::u16string(Impl(*mgr).GetUserName()), u"Ann");
    mgr->SetUserName(u"Bo", 5); // an odd byte count keeps the whole units only
    EXPECT_EQ(std::u16string(Impl(*mgr).GetUserName()), u"Bo");
}

TEST(CAnnotationMgrTest, ShowToolBarBuildsTenGroupsAndRegistersTheirTools)
{
    // Runs below and at major version 6, where the layout constants change.
    for (DWORD major : {5u, 6u}) {
        SCOPED_TRACE(major);
        // Set before the host and palette are made, so that they are built under this version.
        KwPlatformSetVersionProfile(2, major, 1, 2600, "");
        CAtnTestHost host;
        CAnnotationMgrImpl& mgr = Impl(host.Mgr());
        // Tool 11 is not registered yet, so the common width of 1 applies; building the palette
        // gives it the 20 checked below.
        EXPECT_EQ(mgr.GetToolMgr()->GetToolLineWidth(11), 1);
        // The mask has bits 11 to 20 set, ten in all, one for each expected button. The thirteen
        // tools show that a button can stand for more than one tool.
        host.Mgr().ShowToolBar(host.Area(), 0x1FF800, 1);
        EXPECT_EQ(mgr.GetPalette()->GetButtonCount(), 10);
        EXPECT_EQ(PaletteWidth(mgr), major >= 6 ? 290 : 274);
        EXPECT_TRUE(IsWindowVisible(mgr.GetPalette()->m_hWnd));
        EXPECT_EQ(ToolTypes(*mgr.GetToolMgr()), (std::vector<int>{12, 7, 6, 15, 8, 9, 1, 4, 5, 10, 11, 13, 16}));
        EXPECT_EQ(mgr.GetToolMgr()->GetToolLineWidth(11), 20);
        // A last argument of 0 hides the window but keeps the tools registered.
        host.Mgr().ShowToolBar(host.Area(), 0x1FF800, 0);
        EXPECT_FALSE(IsWindowVisible(mgr.GetPalette()->m_hWnd));
        EXPECT_EQ(mgr.GetToolMgr()->GetToolCount(), 13u);
    }
}

TEST(CAnnotationMgrTest, PointerMaskBuildsOneGroupAndNoMaskNoWindow)
{
    KwPlatformSetVersionProfile(2, 5, 1, 2600, "");
    CAtnTestHost host;
    CAnnotationMgrImpl& mgr = Impl(host.Mgr());
    host.Mgr().ShowToolBar(host.Area(), 0x100000, 1);
    EXPECT_EQ(mgr.GetPalette()->GetButtonCount(), 1);
    // One cell of 25 pixels plus 24. The ten-button palette under version 5 has the same 24 over
    // its cells: 250 + 24 = 274.
    EXPECT_EQ(PaletteWidth(mgr), 49);
    EXPECT_EQ(ToolTypes(*mgr.GetToolMgr()), (std::vector<int>{12}));

    // A fresh host, so the window made above cannot affect the result. The mask 0x7FF covers bits
    // 0 to 10 and none of the ten button bits; Stop still succeeds afterwards.
    CAtnTestHost bare;
    bare.Mgr().ShowToolBar(bare.Area(), 0x7FF, 1);
    EXPECT_EQ(Impl(bare.Mgr()).GetPalette()->m_hWnd, nullptr);
    EXPECT_TRUE(bare.Mgr().Stop(0));
}

// Rebuilding the palette reuses the tools it registered, and removed tools are destroyed (the sanitizer build
// reports any that are not).
TEST(CAnnotationMgrTest, StopAndRebuildReuseTheRegisteredTools)
{
    CAtnTestHost host;
    CAnnotationMgrImpl& mgr = Impl(host.Mgr());
    // Before any ShowToolBar there is nothing to stop, and the result says so.
    EXPECT_FALSE(host.Mgr().Stop(0));
    host.Mgr().ShowToolBar(host.Area(), 0x1FF800, 1);
    // Kept to compare after the rebuild: the same pointer shows that the tool was reused, not made
    // again.
    CAtnDrawingTool* pen = mgr.GetToolMgr()->FindTool(10);
    EXPECT_TRUE(host.Mgr().SelectTool(10));
    EXPECT_TRUE(host.Mgr().Stop(0));
    // Stop drops the current tool and destroys the window, yet the registered tools stay for the
    // rebuild.
    EXPECT_EQ(mgr.GetToolMgr()->GetCurrentTool(), nullptr);
    EXPECT_FALSE(IsWindow(mgr.GetPalette()->m_hWnd));
    host.Mgr().ShowToolBar(host.Area(), 0x1FF800, 1);
    EXPECT_EQ(mgr.GetToolMgr()->GetToolCount(), 13u);
    EXPECT_EQ(mgr.GetToolMgr()->FindTool(10), pen);
    mgr.GetToolMgr()->RemoveAtnDrawTool(10);
    // Removing a type that is already gone must do nothing, so the count ends at 12, not 11.
    mgr.GetToolMgr()->RemoveAtnDrawTool(10);
    EXPECT_EQ(mgr.GetToolMgr()->FindTool(10), nullptr);
    EXPECT_EQ(mgr.GetToolMgr()->GetToolCount(), 12u);
    // Destroying a null manager has to be harmless.
    IAnnotationMgr::DestroyAnnotationMgr(nullptr);
}

TEST(CAnnotationMgrTest, ProcessMessageWithoutAToolLeavesTheHandledFlag)
{
    CAtnTestHost host;
    // 7 is neither TRUE nor FALSE, so a write of either value to the flag would show.
    BOOL handled = 7;
    EXPECT_EQ(host.Mgr().ProcessMessage(host.Area(), WM_LBUTTONDOWN, 0, 0, &handled, 0), 0);
    EXPECT_EQ(handled, 7);
    EXPECT_FALSE(host.Mgr().SelectTool(6)); // never registered
    // Type 0 is accepted although no tool is registered, unlike the unknown type 6.
    EXPECT_TRUE(host.Mgr().SelectTool(0));
}

TEST(CAtnDrawToolMgrImplTest, UnsupportedTypesAreRefusedAndLogged)
{
    CKwTestLogProbe probe;
    CAtnDrawToolMgrImpl tools;
    for (unsigned type : {0u, 2u, 3u, 14u, 17u}) {
        EXPECT_EQ(tools.AddAtnDrawTool(type), nullptr);
    }
    std::vector<std::string> lines;
    // Other log lines are filtered out, so that only the registry's own warnings are compared.
    for (const std::string& line : probe.Lines()) {
        if (line.find("AddAtnDrawTool") != std::string::npos) {
            lines.push_back(line);
        }
    }
    // All five types are refused, but 2 and 3 without a warning.
    EXPECT_EQ(lines, (std::vector<std::string>{"WARN: CAtnDrawToolMgrImpl::AddAtnDrawTool, enumType = 0",
                                               "WARN: CAtnDrawToolMgrImpl::AddAtnDrawTool, enumType = 14",
                                               "WARN: CAtnDrawToolMgrImpl::AddAtnDrawTool, enumType = 17"}));
    EXPECT_EQ(tools.GetToolCount(), 0u);
}

TEST(CAtnDrawToolMgrImplTest, SettingsAndTheirToolOverrides)
{
    CAtnDrawToolMgrImpl tools;
    // 255 is RGB(255, 0, 0), since a COLORREF keeps red in its low byte.
    EXPECT_EQ(tools.GetColor(), 255u);
    EXPECT_EQ(tools.GetLineWidth(), 1);
    EXPECT_EQ(tools.GetToolColor(16), 255u);
    EXPECT_EQ(tools.GetToolLineWidth(11), 1);
    EXPECT_EQ(tools.GetLogFont()->lfHeight, -21);
    EXPECT_STREQ(tools.GetLogFont()->lfFaceName, "Arial");
    // Both heights fit 16 points rounded to the nearest pixel: 16 * 96 / 72 = 21.3 and 16 * 120 /
    // 72 = 26.7. Scaling 21 by 120 / 96 would give 26 instead.
    EXPECT_EQ(CAtnDrawToolMgrImpl::TextFontHeight(96), -21);
    EXPECT_EQ(CAtnDrawToolMgrImpl::TextFontHeight(120), -27);

    tools.AddAtnDrawTool(16);
    tools.AddAtnDrawTool(11);
    // Neither tool has a colour of its own yet, so tool 16 follows the common one until
    // SetToolColor gives it one.
    tools.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(tools.GetToolColor(16), RGB(1, 2, 3));
    tools.SetToolColor(RGB(9, 9, 9), 16);
    EXPECT_EQ(tools.GetToolColor(16), RGB(9, 9, 9));
    tools.SetLineWidth(4);
    EXPECT_EQ(tools.GetToolLineWidth(11), 4);
    tools.SetToolLineWidth(0, 11); // an own width of 0 falls back on the common one
    EXPECT_EQ(tools.GetToolLineWidth(11), 4);
    tools.SetToolLineWidth(30, 11);
    EXPECT_EQ(tools.GetToolLineWidth(11), 30);
    LOGFONTA font{};
    font.lfHeight = -40;
    tools.SetLogFont(&font);
    // A null font is ignored and the height of -40 set just before stays.
    tools.SetLogFont(nullptr);
    EXPECT_EQ(tools.GetLogFont()->lfHeight, -40);
}

// The resource library is taken from the library's own folder only: a folder without it refuses the start-up,
// even with the current directory where a copy is, and keeps what was loaded before.
TEST(CAtnModuleTest, StartUpWithoutTheResourceLibraryBesideItFails)
{
    std::string empty = KwTestScratchDir() + "/atn-no-resources";
    std::filesystem::create_directories(empty);
    char program[260] = {};
    GetModuleFileNameA(nullptr, program, sizeof program);
    std::filesystem::path here = std::filesystem::current_path();
    // Moves to the program's folder, which holds a copy of the library; a search that fell back on
    // the current directory would find it and fail the test.
    std::filesystem::current_path(std::filesystem::read_symlink("/proc/self/exe").parent_path());
    HINSTANCE before = AtnGetResourceInstance();
    // Without a library loaded beforehand, the later check that the handle is unchanged would
    // prove nothing.
    ASSERT_NE(before, nullptr);
    EXPECT_FALSE(AtnStartUp(nullptr, (empty + "/libkwannotations.so").c_str()));
    // The current directory belongs to the whole process, so it is put back for what runs next.
    std::filesystem::current_path(here);
    EXPECT_EQ(AtnGetResourceInstance(), before);
    EXPECT_NE(AtnGetModuleInstance(), nullptr);
    // Beside the program, where the build puts it, it loads.
    EXPECT_TRUE(AtnStartUp(AtnGetModuleInstance(), program));
    EXPECT_NE(AtnGetResourceInstance(), nullptr);
    FreeLibrary(before); // the second start-up took one more reference
}
