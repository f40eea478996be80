// Documents made from files: the checks and messages of the open flow, the extension table, and one-page
// documents from LibreOffice-made metafiles and ImageMagick-made pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "CDsApplication.h"
#include "CDsBlock.h"
#include "CDsDibObject.h"
#include "CDsDocument.h"
#include "CDsEmfObject.h"
#include "CDsJpegObject.h"
#include "CDsPage.h"
#include "CDsPngObject.h"
#include "CDsVPrinterAdapter.h"
#include "CDsWmfObject.h"
#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestFolders.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"

namespace {

// What the virtual printer was asked.
struct CPrinterCalls
{
    std::vector<std::string> m_Imports;
    std::vector<int> m_Modes;
};

struct CRecordingProvider : IDsPrinterProvider
{
    explicit CRecordingProvider(CPrinterCalls* aCalls) : m_pCalls(aCalls) {}
    int ImportFile(const std::string& aPath) override
    {
        m_pCalls->m_Imports.push_back(aPath);
        return 0;
    }
    void CancelImport(const std::string&) override {}
    int SetOption(int aType, const void* aValue) override
    {
        if (aType == 0)
            m_pCalls->m_Modes.push_back(*static_cast<const int*>(aValue));
        return 0;
    }
    int GetErrorCode() override { return 0; }
    CPrinterCalls* m_pCalls;
};

class DsCreationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = KwTestMakeTempDir("kwds-create-");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Folder));
        DsSetPrinterProviderMaker([this] { return new CRecordingProvider(&m_Printer); });
        m_App.m_bReady = 1;
        KwPlatformMessageBoxClearRecords();
    }
    void TearDown() override
    {
        DsSetPrinterProviderMaker(nullptr);
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        KwPlatformDialogClearSteps();
        KwTestRemoveTree(m_Folder);
    }
    // A file of the folder, in the Windows form the component is given.
    std::string File(const std::string& aName, const std::string& aBytes = "x")
    {
        const std::string native = m_Folder + "/" + aName;
        std::ofstream(native, std::ios::binary) << aBytes;
        return KwPlatformFromNativePath(native.c_str());
    }
    std::string Windows(const std::string& aName) const
    {
        return KwPlatformFromNativePath((m_Folder + "/" + aName).c_str());
    }
    // The message boxes shown since the last call, as "text|caption".
    static std::vector<std::string> Boxes()
    {
        std::vector<std::string> boxes;
        for (const KwPlatformMessageBoxRecord& box : KwPlatformMessageBoxRecords())
            boxes.push_back(box.m_text + "|" + box.m_caption);
        KwPlatformMessageBoxClearRecords();
        return boxes;
    }
    static std::string Read(const std::string& aNative)
    {
        std::ifstream in(aNative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    CDsPage* OnlyPage(size_t aIndex)
    {
        const auto& docs = m_App.m_DocMgr.Documents();
        if (aIndex >= docs.size() || docs[aIndex]->GetPageCount() != 1)
            return nullptr;
        return docs[aIndex]->GetPage(1);
    }

    std::string m_Folder;
    CPrinterCalls m_Printer;
    CDsApplication m_App;
};

} // namespace

TEST_F(DsCreationTest, TheOpenFlowChecksThePathTheSessionTheFileAndDuplicates)
{
    const std::string shared = File("shared.png", Read(KwTestSourceDir() + "/golden/wbview-zoom1.png"));
    std::string longName = "p";
    const size_t base = Windows("x").size() - 1;
    longName.append(200 - base - 5, 'a');
    struct Case
    {
        const char* m_Name;
        std::string m_Path;
        bool m_Ready;
        std::string m_Box; // "" none
        size_t m_Documents;
    };
    const std::vector<Case> cases = {
        {"200 bytes are accepted", File(longName + ".png", Read(KwTestSourceDir() + "/golden/wbview-zoom1.png")), true,
         "", 1},
        {"201 bytes are too long", Windows(longName + "b.png"), true,
         "The file's path is too long: at most 200 characters can be shared.|Document sharing", 1},
        {"not enrolled", shared, false,
         "Documents can be shared once the meeting's document session is ready.|Document sharing", 1},
        {"a file that is not there", Windows("gone.png"), true,
         "The file " + Windows("gone.png") + " cannot be opened.|Document sharing", 1},
        {"first share", shared, true, "", 2},
        {"the same file in another case", File("SHARED.PNG", "x"), true,
         "This file is already shared.|Share a document", 2},
        {"the same file again", shared, true, "This file is already shared.|Share a document", 2},
        {"no extension", File("readme"), true, "", 2},
        {"a recognised metafile that makes nothing", File("a.imf"), true, "", 2},
    };
    ASSERT_EQ(cases[0].m_Path.size(), 200u);
    for (const Case& c : cases) {
        m_App.m_bReady = c.m_Ready ? 1 : 0;
        KwPlatformMessageBoxPushAnswer(IDOK);
        m_App.OpenFile(c.m_Path, 1);
        const std::vector<std::string> boxes = Boxes();
        KwPlatformMessageBoxClearScript();
        if (c.m_Box.empty())
            EXPECT_TRUE(boxes.empty()) << c.m_Name << ": " << (boxes.empty() ? "" : boxes[0]);
        else
            EXPECT_EQ(boxes, std::vector<std::string>{c.m_Box}) << c.m_Name;
        EXPECT_EQ(m_App.m_DocMgr.GetCount(), c.m_Documents) << c.m_Name;
    }
    EXPECT_EQ(m_App.GetVPrinterAdapter(), nullptr);
}

TEST_F(DsCreationTest, OtherExtensionsGoToThePrinterImportWithTheirMode)
{
    // Presentations ask how first; a cancel shares nothing.
    KwPlatformDialogSteps cancel;
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    m_App.OpenFile(File("slide.PPTX"), 1);
    EXPECT_EQ(m_App.GetVPrinterAdapter(), nullptr);
    KwPlatformDialogSteps ok;
    ok.m_Button = IDOK;
    KwPlatformDialogPushSteps(ok);
    const std::string slide = Windows("slide.PPTX");
    m_App.OpenFile(slide, 1);
    m_App.OpenFile(File("report.doc"), 1);
    m_App.OpenFile(File("book.qdx"), 1);
    EXPECT_EQ(m_Printer.m_Imports, (std::vector<std::string>{slide, Windows("report.doc"), Windows("book.qdx")}));
    EXPECT_EQ(m_Printer.m_Modes, (std::vector<int>{1, 3}));
    // A file being imported is not taken twice.
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_App.OpenFile(Windows("report.doc"), 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"This file is already shared.|Share a document"});
    EXPECT_EQ(m_Printer.m_Imports.size(), 3u);
    EXPECT_EQ(m_App.m_DocMgr.GetCount(), 0u);
}

TEST_F(DsCreationTest, AFileTooLargeToReadIsRefusedAsOneThatCannotBeOpened)
{
    const std::string native = m_Folder + "/huge.png";
    std::ofstream(native).put('x');
    std::filesystem::resize_file(native, kDsMostFileBytes + 1);
    KwPlatformMessageBoxPushAnswer(IDOK);
    const std::string path = Windows("huge.png");
    m_App.OpenFile(path, 1);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"The file " + path + " cannot be opened.|Document sharing"});
    EXPECT_EQ(m_App.GetFileData(path), 0u);
    EXPECT_EQ(m_App.m_DocMgr.GetCount(), 0u);
}

TEST_F(DsCreationTest, PicturesAndMetafilesMadeByOtherProgramsBecomeOnePageDocuments)
{
    KW_TEST_REQUIRE_TOOL("convert");
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("zlib-flate");
    const std::string& f = m_Folder;
    // A photo-like picture in three formats, and a drawing as both metafiles.
    for (const char* name : {"photo.png", "photo.jpg", "photo.bmp"})
        ASSERT_EQ(KwTestRunCommand({"convert", "-size", "160x120", "plasma:fractal", "-seed", "7", "-type", "TrueColor",
                                    f + "/" + name})
                      .status,
                  0);
    ASSERT_EQ(KwTestRunCommand({"convert", "-size", "64x48", "gradient:red-blue", "-type", "Palette", "-colors", "200",
                                "BMP3:" + f + "/palette.bmp"})
                  .status,
              0);
    ASSERT_EQ(
        KwTestRunCommand({"convert", "-size", "2x2", "xc:#336699", "-type", "TrueColor", "BMP3:" + f + "/tiny.bmp"})
            .status,
        0);
    // Enough shapes that the metafile is well over the packing threshold.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200px\" height=\"120px\" "
                      "viewBox=\"0 0 200 120\">";
    for (int i = 0; i < 40; ++i)
        svg += "<ellipse cx=\"" + std::to_string(10 + (i * 37) % 180) + "\" cy=\"" +
               std::to_string(10 + (i * 23) % 100) + "\" rx=\"12\" ry=\"8\" fill=\"#" +
               std::to_string(100000 + i * 2311) + "\"/>";
    svg += "<text x=\"20\" y=\"110\" font-size=\"14\">Shared drawing</text></svg>\n";
    std::ofstream(f + "/scene.svg") << svg;
    for (const char* format : {"emf", "wmf"})
        ASSERT_EQ(KwTestRunCommand({"env", "HOME=" + f, "soffice", "-env:UserInstallation=file://" + f + "/profile",
                                    "--headless", "--convert-to", format, "--outdir", f, f + "/scene.svg"})
                      .status,
                  0)
            << format;
    struct Case
    {
        const char* m_File;
        uint32_t m_Kind;
        uint32_t m_Body;
    };
    const Case cases[] = {
        {"scene.emf", 1, kDsBodyEmf},  {"scene.wmf", 7, kDsBodyWmf},  {"photo.png", 8, kDsBodyPng},
        {"photo.jpg", 3, kDsBodyJpeg}, {"photo.bmp", 2, kDsBodyJpeg}, {"palette.bmp", 2, kDsBodyDib},
        {"tiny.bmp", 2, kDsBodyDib},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        m_App.OpenFile(Windows(c.m_File), 1);
        ASSERT_EQ(m_App.m_DocMgr.GetCount(), i + 1) << c.m_File;
        const CDsDocument& doc = *m_App.m_DocMgr.Documents()[i];
        EXPECT_EQ(doc.GetType(), c.m_Kind) << c.m_File;
        EXPECT_EQ(doc.m_strTitle, c.m_File);
        EXPECT_EQ(doc.m_nBuildState, 2u) << c.m_File;
        EXPECT_EQ(doc.m_nFitMode, 2) << c.m_File;
        CDsPage* page = OnlyPage(i);
        ASSERT_NE(page, nullptr) << c.m_File;
        ASSERT_NE(page->GetPageBody(), nullptr) << c.m_File;
        EXPECT_EQ(page->GetPageBody()->GetObjType(), c.m_Body) << c.m_File;
        EXPECT_GT(page->GetWidth(), 0) << c.m_File;
        EXPECT_TRUE(m_App.FileData().empty()) << c.m_File;
    }
    // The metafile travels packed: zlib's own tool unpacks the block to the file's bytes.
    int owned = 0;
    CDsBlock* block = OnlyPage(0)->GetPageBody()->GetBlock(&owned);
    ASSERT_NE(block, nullptr);
    const std::string emf = Read(f + "/scene.emf");
    const uint8_t* record = block->GetData();
    ASSERT_GE(block->GetLength(), 8u);
    const uint32_t raw = record[0] | record[1] << 8 | record[2] << 16 | static_cast<uint32_t>(record[3]) << 24;
    const uint32_t packed = record[4] | record[5] << 8 | record[6] << 16 | static_cast<uint32_t>(record[7]) << 24;
    EXPECT_EQ(raw, emf.size());
    ASSERT_GT(packed, 0u);
    ASSERT_LT(packed, raw);
    ASSERT_EQ(block->GetLength(), 8u + packed);
    std::ofstream(f + "/block.z", std::ios::binary).write(reinterpret_cast<const char*>(record + 8), packed);
    KwTestCommandResult inflated =
        KwTestRunCommand({"sh", "-c", "zlib-flate -uncompress < \"$0\" > \"$1\"", f + "/block.z", f + "/block.emf"});
    ASSERT_EQ(inflated.status, 0);
    EXPECT_EQ(Read(f + "/block.emf"), emf);
}

TEST_F(DsCreationTest, ASmallMetafileIsSharedUncompressedAndTheDocumentEnds)
{
    // The least enhanced metafile: a header and an end record, far under the packing threshold.
    std::string emf(108 + 20, '\0');
    auto put = [&](size_t aAt, uint32_t aValue) {
        for (int i = 0; i < 4; ++i)
            emf[aAt + i] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
    };
    put(0, 1);
    put(4, 108);
    put(16, 99);
    put(20, 99);
    put(24, 0);
    put(28, 0);
    put(32, 2000);
    put(36, 2000);
    put(40, 0x464D4520);
    put(44, 0x10000);
    put(48, static_cast<uint32_t>(emf.size()));
    put(52, 2);
    put(72, 1024);
    put(76, 768);
    put(80, 320);
    put(84, 240);
    put(108, 14);
    put(112, 20);
    put(124, 20);
    m_App.OpenFile(File("small.emf", emf), 1);
    ASSERT_EQ(m_App.m_DocMgr.GetCount(), 1u);
    EXPECT_EQ(m_App.m_DocMgr.Documents()[0]->m_nBuildState, 2u);
    CDsPage* page = OnlyPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPageBody(), nullptr);
    int owned = 0;
    CDsBlock* block = page->GetPageBody()->GetBlock(&owned);
    ASSERT_NE(block, nullptr);
    ASSERT_EQ(block->GetLength(), 8u + emf.size());
    EXPECT_EQ(block->GetData()[4], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block->GetData() + 8), emf.size()), emf);
}

TEST_F(DsCreationTest, AJpegFileThatIsABitmapIsCodedAsJpeg)
{
    KW_TEST_REQUIRE_TOOL("convert");
    ASSERT_EQ(KwTestRunCommand(
                  {"convert", "-size", "40x30", "xc:#808040", "-type", "TrueColor", "BMP3:" + m_Folder + "/fake.jpg"})
                  .status,
              0);
    m_App.OpenFile(Windows("fake.jpg"), 1);
    CDsPage* page = OnlyPage(0);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetPageBody(), nullptr);
    int owned = 0;
    CDsBlock* block = page->GetPageBody()->GetBlock(&owned);
    ASSERT_NE(block, nullptr);
    ASSERT_GE(block->GetLength(), 2u);
    EXPECT_EQ(block->GetData()[0], 0xFF);
    EXPECT_EQ(block->GetData()[1], 0xD8);
}

TEST_F(DsCreationTest, OpenDocumentAsksForAFileThroughTheHookedPicker)
{
    const std::string picture = File("chosen.png", Read(KwTestSourceDir() + "/golden/wbview-zoom1.png"));
    KwPlatformPickerClearRecords();
    KwPlatformPickerAnswer answer;
    answer.m_Paths = {picture};
    KwPlatformPickerPushAnswer(answer);
    EXPECT_EQ(m_App.OpenDocument(1), 0);
    ASSERT_EQ(m_App.m_DocMgr.GetCount(), 1u);
    EXPECT_EQ(m_App.m_DocMgr.Documents()[0]->GetFileName(), picture);
    const std::vector<KwPlatformPickerRecord> pickers = KwPlatformPickerRecords();
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_TRUE(pickers[0].m_bHooked);
    EXPECT_EQ(pickers[0].m_Flags & (OFN_ENABLEHOOK | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING),
              OFN_ENABLEHOOK | OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING);
    EXPECT_EQ(pickers[0].m_Filter.substr(0, 23), "Pictures and documents|");
    EXPECT_EQ(pickers[0].m_Filter.substr(pickers[0].m_Filter.size() - 14), "|All files|*.*");
    // A cancelled picker opens nothing; presentations need the presentation program.
    KwPlatformPickerAnswer cancel;
    cancel.m_Ok = false;
    KwPlatformPickerPushAnswer(cancel);
    m_App.OpenDocument(1);
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_App.OpenDocument(2);
    EXPECT_EQ(Boxes(),
              std::vector<std::string>{"PowerPoint is not installed: presentations cannot be imported.|Presentations"});
    EXPECT_EQ(m_App.m_DocMgr.GetCount(), 1u);
}
