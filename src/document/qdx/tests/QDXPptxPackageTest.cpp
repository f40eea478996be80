/*
 * Checks the pptx reader from the zip archive up: what it agrees to open, how it unpacks, what it
 * refuses and how it follows the relationships between parts. The fixture prepares the temp folder
 * and the path to unpack to, and cleans up afterwards; a typical test writes an archive with
 * WriteZip(), opens it, looks at the unpacked files and closes the reader, which deletes them. The
 * last test repeats this with a deck converted by LibreOffice and takes its expected values from
 * unzip and xmllint instead of fixed strings.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "KwLog.h"
#include "KwLogForTesting.h"
#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestTool.h"
#include "KwTestLogProbe.h"
#include "QDXTestSupport.h"
#include "import/pptx/QDXPptxRd.h"
#include "import/pptx/QDXXmlDom.h"
#include "util/QDXTempPath.h"

namespace {

struct ZipEntry
{
    std::string name;
    std::string content;
    // When set, content is the path the link points at.
    bool link = false;
};

// A package written through minizip's own writer, names and attributes exactly as given.
bool WriteZip(const std::string& aNative, const std::vector<ZipEntry>& aEntries)
{
    zipFile zip = zipOpen64(aNative.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return false;
    for (const ZipEntry& e : aEntries) {
        zip_fileinfo info{};
        // The upper 16 bits hold the Unix file mode: 0120777 marks a symbolic link, 0100644 an
        // ordinary file.
        info.external_fa = e.link ? (0120777UL << 16) : (0100644UL << 16);
        // The 3 << 8 names Unix as the system the entry was made on, which is what gives the mode
        // bits above their meaning; -MAX_WBITS asks for raw deflate data without a zlib header, as
        // zip needs.
        if (zipOpenNewFileInZip4_64(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6, 0,
                                    -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 3 << 8, 0, 0) != ZIP_OK)
            return false;
        zipWriteInFileInZip(zip, e.content.data(), unsigned(e.content.size()));
        zipCloseFileInZip(zip);
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

// Numbers the targets rId1, rId2 and so on in the order given. The Type is the same x for all of
// them, so a reader can tell a layout from an image only by its Target. Targets go in unescaped
// and must therefore be free of XML special characters.
std::string Rels(const std::vector<std::string>& aTargets)
{
    std::string xml = "<?xml version=\"1.0\"?><Relationships "
                      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    int id = 1;
    for (const std::string& t : aTargets)
        xml += "<Relationship Id=\"rId" + std::to_string(id++) + "\" Type=\"x\" Target=\"" + t + "\"/>";
    return xml + "</Relationships>";
}

class CQDXPptxPackageTest : public CQDXTestFolder
{
protected:
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        QDXStampSessionTemp();
        QDXStampImportTemp();
        ASSERT_TRUE(QDXPptZlibUtil::CreateQDXTempPath(2));
        char unzip[260] = {};
        ASSERT_TRUE(QDXGetPptxUnzipPath(unzip, sizeof(unzip)));
        // The same folder in two spellings, both ending in a separator so that names can be
        // appended directly: the platform form goes to the code under test, the native one to the
        // checks on disk.
        m_unzip = unzip;
        m_unzipNative = KwPlatformToNativePath(unzip);
    }
    void TearDown() override
    {
        QDXPptZlibUtil::RemoveQDXTempPath(0);
        CQDXTestFolder::TearDown();
    }
    // Lists the files below the unpack folder as sorted relative paths; directories are left out.
    // A folder that does not exist gives an empty list instead of an exception, so an empty result
    // means either no folder or no files.
    std::vector<std::string> Unpacked() const
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(m_unzipNative, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (!it->is_directory())
                names.push_back(std::filesystem::relative(it->path(), m_unzipNative).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string m_unzip;
    std::string m_unzipNative;
};

} // namespace

TEST(QDXPptxEntryNameTest, NamesThatLeaveTheFolderAreRefused)
{
    // Two dots are refused only as a whole path component, so a..b/c passes, but ppt/.. is refused
    // although it would stay inside the folder. Backslashes separate like slashes, and a colon is
    // refused after a drive letter as well as further in.
    struct Case
    {
        const char* name;
        bool safe;
    } cases[] = {{"ppt/slides/slide1.xml", true},
                 {"[Content_Types].xml", true},
                 {"a..b/c", true},
                 {"ppt\\media\\image1.png", true},
                 {"../evil", false},
                 {"ppt/../../evil", false},
                 {"ppt\\..\\..\\evil", false},
                 {"/etc/passwd", false},
                 {"\\evil", false},
                 {"C:evil", false},
                 {"ppt/x:stream", false},
                 {"ppt/..", false},
                 {"", false}};
    for (const Case& c : cases)
        EXPECT_EQ(QDXIsSafeEntryName(c.name), c.safe) << c.name;
}

TEST_F(CQDXPptxPackageTest, APackageUnpacksIntoTheFolderAndCloseRemovesIt)
{
    // A folder left over from a previous run is emptied first.
    ASSERT_TRUE(CreateDirEx((m_unzip + "old").c_str()));
    std::ofstream(m_unzipNative + "old/stale.xml") << "x";
    std::string deck = NativePath("deck.pptx");
    ASSERT_TRUE(WriteZip(deck, {{"[Content_Types].xml", "<Types/>"},
                                {"ppt/slides/slide1.xml", "<sld/>"},
                                {"ppt\\media\\image1.png", std::string(70000, 'p')}}));
    CQDXPptxRd reader;
    ASSERT_EQ(reader.CanOpenPptx(Path("deck.pptx").c_str()), 1);
    ASSERT_EQ(reader.OpenPptx(Path("deck.pptx").c_str()), 1);
    EXPECT_EQ(Unpacked(),
              (std::vector<std::string>{"[Content_Types].xml", "ppt/media/image1.png", "ppt/slides/slide1.xml"}));
    EXPECT_EQ(KwTestReadFile(m_unzipNative + "ppt/media/image1.png"), std::string(70000, 'p'));
    reader.SetCurSlide(1);
    char slide[260] = {};
    ASSERT_TRUE(reader.GetCurSlideXmlFile(slide, sizeof(slide)));
    EXPECT_EQ(std::string(slide), m_unzip + "ppt\\slides\\slide1.xml");
    EXPECT_TRUE(QDXFileExists(slide));
    // The first close answers 1 and removes the folder; with nothing open any more, the second
    // answers 0.
    EXPECT_EQ(reader.ClosePptx(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_unzipNative));
    EXPECT_EQ(reader.ClosePptx(), 0);
}

TEST_F(CQDXPptxPackageTest, CraftedPackagesAreRefusedAndWriteNothingOutside)
{
    // The absolute and link cases aim exactly at outside.txt in the test folder, the link case by
    // unpacking a link first and then writing below it. In the too large case each entry of 4000
    // bytes fits the 6000 allowed and only their sum of 8000 does not, so the limit must count
    // across entries.
    struct Case
    {
        const char* what;
        std::vector<ZipEntry> entries;
        // The first number caps the entries, the second the total unpacked size in bytes; empty
        // braces take the defaults.
        QDXUnzipLimits limits;
    } cases[] = {
        {"climbs out", {{"ppt/a.xml", "<a/>"}, {"../../../../../../outside.txt", "owned"}}, {}},
        {"climbs out backslash", {{"ppt\\..\\..\\..\\..\\..\\..\\..\\outside.txt", "owned"}}, {}},
        {"absolute", {{"/" + NativePath("outside.txt").substr(1), "owned"}}, {}},
        {"drive", {{"C:outside.txt", "owned"}}, {}},
        {"link", {{"ppt/link", NativePath("outside.txt"), true}, {"ppt/link/x", "owned"}}, {}},
        {"too many entries", {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}, {3, 1 << 20}},
        {"too large", {{"a", std::string(4000, 'z')}, {"b", std::string(4000, 'z')}}, {100, 6000}},
    };
    for (const Case& c : cases) {
        CKwTestLogProbe log;
        std::string deck = NativePath("crafted.pptx");
        std::filesystem::remove(deck);
        ASSERT_TRUE(WriteZip(deck, c.entries)) << c.what;
        CQDXPptxRd reader;
        EXPECT_EQ(reader.OpenPptx(Path("crafted.pptx").c_str(), c.limits), 0) << c.what;
        EXPECT_FALSE(reader.IsOpen()) << c.what;
        // Some packages begin with an ordinary entry, such as ppt/a.xml, and even that must not be
        // left behind.
        EXPECT_TRUE(Unpacked().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(NativePath("outside.txt"))) << c.what;
        KwLogWaitWrittenForTest();
        EXPECT_EQ(log.CountContaining("CQDXPptxRd::OpenPptx(). Failed to unpack pptx file"), 1u) << c.what;
    }
    // The same limits let a package within them through.
    ASSERT_TRUE(WriteZip(NativePath("fits.pptx"), {{"a", "1"}, {"b", "2"}, {"c", std::string(5000, 'z')}}));
    CQDXPptxRd reader;
    // Three entries and 5002 bytes: reaching the entry limit is allowed, only passing it is
    // refused.
    EXPECT_EQ(reader.OpenPptx(Path("fits.pptx").c_str(), {3, 6000}), 1);
}

TEST_F(CQDXPptxPackageTest, CleanUpRemovesPlantedLinksButNotWhatTheyPointAt)
{
    ASSERT_TRUE(WriteZip(NativePath("deck.pptx"), {{"ppt/slides/slide1.xml", "<sld/>"}}));
    std::filesystem::create_directories(NativePath("keep"));
    std::ofstream(NativePath("keep/file.txt")) << "mine";
    CQDXPptxRd reader;
    ASSERT_EQ(reader.OpenPptx(Path("deck.pptx").c_str()), 1);
    // The links are added after unpacking, so closing meets entries that did not come from the
    // package. It must remove each link itself and neither descend into keep nor touch file.txt.
    ASSERT_EQ(symlink(NativePath("keep").c_str(), (m_unzipNative + "ppt/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(NativePath("keep/file.txt").c_str(), (m_unzipNative + "filelink").c_str()), 0);
    EXPECT_EQ(reader.ClosePptx(), 1);
    EXPECT_FALSE(std::filesystem::exists(m_unzipNative));
    EXPECT_EQ(KwTestReadFile(NativePath("keep/file.txt")), "mine");
    // A tree outside the temp root is never deleted.
    EXPECT_FALSE(QDXDeleteDirectoryTree(Path("keep").c_str(), nullptr));
    EXPECT_TRUE(std::filesystem::exists(NativePath("keep/file.txt")));
}

TEST_F(CQDXPptxPackageTest, RelationshipsLeadFromSlideToMasterAndTheme)
{
    // The chain runs slide1, slideLayout2, slideMaster1, theme1. Each relationship list on that
    // way puts another target first, so taking the first relationship would give the wrong part.
    // slide2 and bad.rels hold targets that begin with the right folder name and then climb out.
    ASSERT_TRUE(WriteZip(
        NativePath("deck.pptx"),
        {{"ppt/slides/slide1.xml", "<sld/>"},
         {"ppt/slides/_rels/slide1.xml.rels", Rels({"../media/image1.png", "../slideLayouts/slideLayout2.xml"})},
         {"ppt/slideLayouts/_rels/slideLayout2.xml.rels",
          Rels({"../media/image2.png", "../slideMasters/slideMaster1.xml"})},
         {"ppt/slideMasters/_rels/slideMaster1.xml.rels",
          Rels({"../slideLayouts/slideLayout1.xml", "../theme/theme1.xml"})},
         {"ppt/slides/slide2.xml", "<sld/>"},
         {"ppt/slides/_rels/slide2.xml.rels", Rels({"../slideLayouts/../../../../etc/x.xml"})},
         {"ppt/media/_rels/bad.rels", Rels({"../media/../../secret.png", "../media/ok.png"})}}));
    CQDXPptxRd reader;
    ASSERT_EQ(reader.OpenPptx(Path("deck.pptx").c_str()), 1);
    EXPECT_EQ(QDXGetSlideLayoutName((m_unzip + "ppt\\slides\\_rels\\slide1.xml.rels").c_str()), "slideLayout2.xml");
    EXPECT_EQ(QDXGetSlideMasterName((m_unzip + "ppt\\slideLayouts\\_rels\\slideLayout2.xml.rels").c_str()),
              "slideMaster1.xml");
    EXPECT_EQ(QDXGetThemeName((m_unzip + "ppt\\slideMasters\\_rels\\slideMaster1.xml.rels").c_str()), "theme1.xml");
    // Takes the slide itself and follows two relationship files in one call. The package contains
    // no slideMaster1.xml, so the answer does not depend on the master being there.
    EXPECT_EQ(QDXGetMasterPartPath((m_unzip + "ppt\\slides\\slide1.xml").c_str()),
              m_unzip + "ppt\\slideMasters\\slideMaster1.xml");
    // Matches rId1, so the case of an id does not matter.
    EXPECT_EQ(QDXGetMediaTarget((m_unzip + "ppt\\slides\\_rels\\slide1.xml.rels").c_str(), "RID1"), "image1.png");
    // rId2 exists but leads to a layout, and only targets in the media folder count.
    EXPECT_EQ(QDXGetMediaTarget((m_unzip + "ppt\\slides\\_rels\\slide1.xml.rels").c_str(), "rId2"), "");
    // Targets that climb out of their folder are refused.
    CKwTestLogProbe log;
    EXPECT_EQ(QDXGetSlideLayoutName((m_unzip + "ppt\\slides\\_rels\\slide2.xml.rels").c_str()), "");
    EXPECT_EQ(QDXGetMasterPartPath((m_unzip + "ppt\\slides\\slide2.xml").c_str()), "");
    EXPECT_EQ(QDXGetMediaTarget((m_unzip + "ppt\\media\\_rels\\bad.rels").c_str(), "rId1"), "");
    EXPECT_EQ(QDXGetMediaTarget((m_unzip + "ppt\\media\\_rels\\bad.rels").c_str(), "rId2"), "ok.png");
    EXPECT_EQ(QDXGetSlideLayoutName((m_unzip + "ppt\\slides\\_rels\\missing.rels").c_str()), "");
    KwLogWaitWrittenForTest();
    // Three of the lookups above run into a climbing target: the layout, the master that is
    // reached through that layout, and the image.
    EXPECT_GE(log.CountContaining("refused"), 3u);
}

TEST_F(CQDXPptxPackageTest, WhatIsOpenedDirectlyAndTheWorkingCopy)
{
    ASSERT_TRUE(WriteZip(NativePath("deck.pptx"), {{"a", "1"}}));
    ASSERT_TRUE(WriteZip(NativePath("zip.PpT"), {{"a", "1"}}));
    std::ofstream(NativePath("plain.pptx")) << "not a zip";
    std::ofstream(NativePath("talk.ppt")) << "binary deck";
    CKwTestLogProbe log;
    CQDXPptxRd reader;
    EXPECT_EQ(reader.CanOpenPptx(Path("deck.pptx").c_str()), 1);
    EXPECT_EQ(reader.CanOpenPptx(Path("zip.PpT").c_str()), 0);
    EXPECT_EQ(reader.CanOpenPptx(Path("talk.ppt").c_str()), 0);
    EXPECT_EQ(reader.CanOpenPptx(Path("missing.pptx").c_str()), 0);
    EXPECT_EQ(reader.CanOpenPptx(Path("plain.pptx").c_str()), 0);
    KwLogWaitWrittenForTest();
    // Four files are turned down but a single message is expected, so a refusal is not always
    // logged.
    EXPECT_EQ(log.CountContaining("CQDXPptxRd::CanOpenPptx(). Failed to open pptx file"), 1u);

    char temp[260] = {};
    ASSERT_TRUE(QDXGetTempPath(temp, 2));
    const char* drp = reader.GetPptxDrpFile(Path("talk.ppt").c_str());
    ASSERT_NE(drp, nullptr);
    EXPECT_EQ(std::string(drp), std::string(temp) + "talk.pptX");
    EXPECT_TRUE(reader.DeletesWorkingCopy());
    // The test writes the file under that name itself, and CloseXml() then has to delete it.
    std::ofstream(KwPlatformToNativePath(drp)) << "copy";
    reader.CloseXml();
    EXPECT_FALSE(std::filesystem::exists(KwPlatformToNativePath(drp)));
    EXPECT_EQ(reader.GetPptxDrpFile(Path("missing.ppt").c_str()), nullptr);

    // Slides count from one, so 0 means none is chosen: no file name and no XPath.
    reader.SetCurSlide(0);
    char slide[260] = {};
    EXPECT_FALSE(reader.GetCurSlideXmlFile(slide, sizeof(slide)));
    EXPECT_FALSE(reader.GenerateXPath());
}

namespace {

// Three slides of flat ODP text: a text frame, a rectangle, an ellipse.
const char kFlatDeck[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:body><office:presentation>"
    "<draw:page draw:name=\"one\"><draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"10cm\" svg:height=\"3cm\">"
    "<draw:text-box><text:p>First</text:p></draw:text-box></draw:frame></draw:page>"
    "<draw:page draw:name=\"two\"><draw:rect svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"5cm\" svg:height=\"3cm\"/>"
    "</draw:page><draw:page draw:name=\"three\"><draw:ellipse svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"5cm\" "
    "svg:height=\"3cm\"/></draw:page></office:presentation></office:body></office:document>";

std::string XPath(const std::string& aFile, const std::string& aExpression)
{
    KwTestCommandResult r = KwTestRunCommand({"xmllint", "--xpath", aExpression, aFile});
    return r.status == 0 ? r.output : std::string();
}

} // namespace

TEST_F(CQDXPptxPackageTest, ADeckLibreOfficeWroteReadsAsUnzipAndXmllintSeeIt)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("unzip");
    KW_TEST_REQUIRE_TOOL("xmllint");
    std::ofstream(NativePath("deck.fodp")) << kFlatDeck;
    // Its own HOME and profile folder keep the run apart from a LibreOffice the user has open,
    // which would otherwise share the profile and take over the request.
    KwTestCommandResult converted = KwTestRunCommand(
        {"env", "HOME=" + NativePath("profile"), "soffice", "-env:UserInstallation=file://" + NativePath("profile"),
         "--headless", "--convert-to", "pptx", "--outdir", m_dir, NativePath("deck.fodp")});
    ASSERT_EQ(converted.status, 0);
    ASSERT_TRUE(std::filesystem::exists(NativePath("deck.pptx")));

    CQDXPptxRd reader;
    ASSERT_EQ(reader.CanOpenPptx(Path("deck.pptx").c_str()), 1);
    ASSERT_EQ(reader.OpenPptx(Path("deck.pptx").c_str()), 1);
    KwTestCommandResult listed = KwTestRunCommand({"unzip", "-Z1", NativePath("deck.pptx")});
    ASSERT_EQ(listed.status, 0);
    std::vector<std::string> names;
    std::istringstream lines(listed.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() != '/')
            names.push_back(line);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(Unpacked(), names);

    const std::string rel = "//*[local-name()='Relationship'][contains(@Target,'%s')]/@Target";
    auto target = [&](const std::string& aFile, const std::string& aFolder) {
        std::string expr = rel;
        expr.replace(expr.find("%s"), 2, aFolder);
        std::string out = XPath(m_unzipNative + aFile, "string(" + expr + ")");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
            out.pop_back();
        // Keeps the part after the last slash. With no slash rfind() gives npos, and npos + 1
        // wraps to 0, so the whole text is kept.
        return out.substr(out.rfind('/') + 1);
    };
    for (int n = 1; n <= 3; ++n) {
        std::string slide = "slide" + std::to_string(n) + ".xml";
        std::string layout = target("ppt/slides/_rels/" + slide + ".rels", "slideLayouts/");
        std::string master = target("ppt/slideLayouts/_rels/" + layout + ".rels", "slideMasters/");
        // Guards the comparisons below, since two empty names would also be equal.
        ASSERT_FALSE(master.empty()) << slide;
        EXPECT_EQ(QDXGetSlideLayoutName((m_unzip + "ppt\\slides\\_rels\\" + slide + ".rels").c_str()), layout);
        EXPECT_EQ(QDXGetMasterPartPath((m_unzip + "ppt\\slides\\" + slide).c_str()),
                  m_unzip + "ppt\\slideMasters\\" + master);
        EXPECT_EQ(QDXGetThemeName((m_unzip + "ppt\\slideMasters\\_rels\\" + master + ".rels").c_str()),
                  target("ppt/slideMasters/_rels/" + master + ".rels", "theme/"));

        CXMLDocument doc;
        ASSERT_TRUE(QDXParseXmlFile((m_unzip + "ppt\\slides\\" + slide).c_str(), &doc)) << slide;
        // spTree is not a direct child of the slide's root, so this search has to go deep. The one
        // for sp below stays at one level, like the single slash in the XPath count, so shapes
        // within groups are left out of both.
        const CXMLElement* tree = doc.m_pRoot->FindChildElement("spTree", "p", true);
        ASSERT_NE(tree, nullptr);
        CQDXPtrArray sps;
        tree->FindChildElements("sp", "p", sps, false);
        std::string count =
            XPath(m_unzipNative + "ppt/slides/" + slide, "count(//*[local-name()='spTree']/*[local-name()='sp'])");
        EXPECT_EQ(std::to_string(sps.GetCount()), count.substr(0, count.find_first_of("\n ")));
    }
    EXPECT_EQ(reader.ClosePptx(), 1);
}
