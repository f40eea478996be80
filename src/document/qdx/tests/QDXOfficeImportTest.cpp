// Real documents made by LibreOffice in the test: metafiles it writes from a drawing convert as the outside
// readers (emf2svg-conv, wmf2svg) read them, and documents printed by the printer manager (office files through
// LibreOffice, PDF through poppler) become pages, drawn here and kept as goldens.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiPng.h"
#include "KwGdiTypes.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestGolden.h"
#include "KwTestOfficeFiles.h"
#include "KwTestTool.h"
#include "QDXEngineHost.h"
#include "QDXImportProvider.h"
#include "QDXTestPage.h"
#include "QDXTestSupport.h"
#include "engine/QDXApp.h"
#include "import/emf/QDXEmfConvert.h"
#include "import/wmf/QDXWmfConvert.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"

namespace {
const char* const kNamespaces =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" ";

// A flat ODF document of a kind ("text", "spreadsheet", "graphics") around its body.
std::string Flat(const char* aKind, const std::string& aBody)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document ";
    out += kNamespaces;
    out += "office:mimetype=\"application/vnd.oasis.opendocument.";
    out += aKind;
    out += "\">";
    out += aBody;
    out += "</office:document>\n";
    return out;
}

// Text, a polygon, a curve and a bitmap.
std::string Drawing()
{
    return Flat(
        "graphics",
        "<office:body><office:drawing>"
        "<draw:page draw:name=\"page1\">"
        "<draw:polygon svg:x=\"1cm\" svg:y=\"1cm\" svg:width=\"4cm\" svg:height=\"3cm\" svg:viewBox=\"0 0 4000 3000\" "
        "draw:points=\"0,3000 2000,0 4000,3000\"/>"
        "<draw:path svg:x=\"6cm\" svg:y=\"1cm\" svg:width=\"4cm\" svg:height=\"3cm\" svg:viewBox=\"0 0 4000 3000\" "
        "svg:d=\"M0 3000 C1000 0 3000 0 4000 3000\"/>"
        "<draw:frame svg:x=\"1cm\" svg:y=\"5cm\" svg:width=\"9cm\" svg:height=\"2cm\"><draw:text-box>"
        "<text:p>Kiwi text</text:p></draw:text-box></draw:frame>"
        "<draw:frame svg:x=\"11cm\" svg:y=\"1cm\" svg:width=\"3cm\" svg:height=\"3cm\"><draw:image><office:binary-data>"
        "iVBORw0KGgoAAAANSUhEUgAAAAgAAAAICAIAAABLbSncAAAAK0lEQVR4nGO8o6HBwMDgI7KFgYFhyxsfOJuJAQdg1LC5g6YWwsatgw52AAD6"
        "ExblLZzewQAAAABJRU5ErkJggg==</office:binary-data></draw:image></draw:frame>"
        "</draw:page></office:drawing></office:body>");
}

// A report of three pages.
std::string Report()
{
    return Flat("text", "<office:automatic-styles>"
                        "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
                        "fo:break-before=\"page\"/></style:style></office:automatic-styles><office:body><office:text>"
                        "<text:p>Page one of the report</text:p><text:p text:style-name=\"P1\">Page two</text:p>"
                        "<text:p text:style-name=\"P1\">Page three</text:p></office:text></office:body>");
}

std::string Sheet()
{
    return Flat(
        "spreadsheet",
        "<office:body><office:spreadsheet>"
        "<table:table table:name=\"Sheet1\"><table:table-row><table:table-cell office:value-type=\"string\">"
        "<text:p>Item</text:p></table:table-cell><table:table-cell office:value-type=\"float\" office:value=\"42\">"
        "<text:p>42</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
        "");
}

std::string Made(const std::string& aFlat, const char* aFlatExtension, const char* aTarget)
{
    std::string error;
    std::string path = KwTestOfficeFile(aFlat, aFlatExtension, aTarget, &error);
    EXPECT_FALSE(path.empty()) << error;
    return path;
}

std::vector<unsigned char> Bytes(const std::string& aPath)
{
    std::string text = KwTestReadFile(aPath);
    return std::vector<unsigned char>(text.begin(), text.end());
}

std::string Unescape(std::string aText)
{
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (const auto& e : entities) {
        for (size_t at = aText.find(e.first); at != std::string::npos; at = aText.find(e.first, at))
            aText.replace(at, std::strlen(e.first), e.second);
    }
    return aText;
}

// The texts of an SVG picture in order (plain or CDATA content), and its figures (paths, polylines, polygons)
// and images.
std::vector<std::string> SvgTexts(const std::string& aSvg)
{
    std::vector<std::string> out;
    std::string flat = aSvg;
    for (char& c : flat)
        c = c == '\n' ? ' ' : c;
    std::regex text("<text[^>]*>(?:<!\\[CDATA\\[(.*?)\\]\\]>|([^<]*))</text>");
    for (auto it = std::sregex_iterator(flat.begin(), flat.end(), text); it != std::sregex_iterator(); ++it)
        out.push_back(Unescape((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    return out;
}

size_t SvgCount(const std::string& aSvg, const char* aPattern)
{
    std::regex element(aPattern);
    return size_t(std::distance(std::sregex_iterator(aSvg.begin(), aSvg.end(), element), std::sregex_iterator()));
}

std::string Joined(const std::vector<std::string>& aTexts)
{
    std::string out;
    for (const std::string& t : aTexts)
        out += t;
    return out;
}

std::string Utf8(const std::u16string& aText)
{
    std::string out;
    for (char16_t c : aText) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A converted metafile on a page of its own, drawn at a resolution.
class CQDXConvertedPage
{
public:
    CQDXConvertedPage() : m_screen(CreateCompatibleDC(nullptr)) {}
    ~CQDXConvertedPage()
    {
        m_canvas.reset();
        DeleteDC(m_screen);
    }
    int Emf(const std::vector<unsigned char>& aBytes)
    {
        m_shape = new CQDXShapeGeneral;
        CQDXEmfConvert convert(aBytes.data(), DWORD(aBytes.size()), &m_page.Document(), m_shape);
        return Place(convert.Convert());
    }
    int Wmf(const std::vector<unsigned char>& aBytes)
    {
        m_shape = new CQDXShapeGeneral;
        CQDXWmfConvert convert(aBytes.data(), DWORD(aBytes.size()), &m_page.Document(), m_shape);
        int result = convert.Run();
        // A Windows metafile has no page of its own: its frame is the picture's.
        const int32_t* frame = convert.GetFrame();
        QDXPoint end = convert.MapPoint(frame[0] + frame[2], frame[1] + frame[3]);
        m_page.Page().SetPageSize(int16_t(end.x), int16_t(end.y));
        return Place(result);
    }
    // The strings of the text records, in drawing order.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (CQDXIDObject* record : m_shape->GetRecords()) {
            if (record->GetType() != 5)
                continue;
            auto* string = static_cast<CQDXStringObject*>(
                m_page.Page().GetObjectByID(static_cast<CQDXText*>(record)->GetHeader().stringId));
            if (string == nullptr)
                continue;
            const char16_t* chars = reinterpret_cast<const char16_t*>(string->GetText().m_pData);
            out.push_back(Utf8(std::u16string(chars, chars + string->GetHeader().count)));
        }
        return out;
    }
    size_t Count(BYTE aType) const
    {
        size_t n = 0;
        for (CQDXIDObject* record : m_shape->GetRecords())
            n += record->GetType() == aType;
        return n;
    }
    // The page at aDpi on white (or at the given pixel size).
    CQDXDibSection& Draw(int aDpi, int aWidth = 0, int aHeight = 0)
    {
        int w = m_page.Page().GetWidth(), h = m_page.Page().GetHeight();
        int pw = aWidth > 0 ? aWidth : std::max(1, w * aDpi / 1440);
        int ph = aHeight > 0 ? aHeight : std::max(1, h * aDpi / 1440);
        m_canvas = std::make_unique<CQDXDibSection>(m_screen);
        m_canvas->QDXCreateDibSection(pw, ph);
        m_canvas->QDXFill(255, 255, 255, 255);
        HDC dc = m_canvas->GetDC();
        SetMapMode(dc, MM_ANISOTROPIC);
        SetWindowExtEx(dc, w, h, nullptr);
        SetViewportExtEx(dc, pw, ph, nullptr);
        QDXResetLastTextPointForTesting();
        for (CQDXIDObject* record : m_shape->GetRecords())
            record->SetDocument(&m_page.Document());
        // The page's one group, as the page view draws it.
        m_group->Draw(&dc);
        SetMapMode(dc, MM_TEXT);
        return *m_canvas;
    }

private:
    int Place(int aResult)
    {
        m_group = m_page.Group(m_shape, 0, 0, m_page.Page().GetWidth(), m_page.Page().GetHeight());
        return aResult;
    }

    CQDXTestPage m_page;
    CQDXShapeGeneral* m_shape = nullptr;
    CQDXShapeGroup* m_group = nullptr;
    HDC m_screen;
    std::unique_ptr<CQDXDibSection> m_canvas;
};

std::string Golden(const std::string& aName)
{
    return KwTestSourceDir() + "/golden/" + aName + ".png";
}

// What the printer manager hands back for a job: kVtlErrorOpen, kVtlErrorCancelled and kVtlEndCancelled.
constexpr int kPrinterCannotOpen = 10001;
constexpr int kPrinterCancelled = 10009;
constexpr int kPrinterEndCancelled = 3;

// The pages a printer manager delivers, kept as their metafile bytes, with every call in order ("start", "page 2",
// "end 0", "failure 10001") and the threads the calls came on.
class CQDXPrintedPages : public IImportProviderSink
{
public:
    int OnImportFailure(int aError, const char*, int aJobId) override
    {
        m_failure = aError;
        return Called("failure " + std::to_string(aError), aJobId);
    }
    int OnDocStart(int aJobId, const char*, int aPageCount, int) override
    {
        m_announced = aPageCount;
        return Called("start", aJobId);
    }
    int OnDocEnd(int aJobId, int aEndType) override
    {
        m_ended = true;
        return Called("end " + std::to_string(aEndType), aJobId);
    }
    int OnPageImport(int aJobId, int, int aPageNo, const BYTE* aData, int aLength, const BYTE*, int) override
    {
        m_pages.emplace_back(aData, aData + aLength);
        m_numbers.push_back(aPageNo);
        if (m_onPage)
            m_onPage(aPageNo);
        return Called("page " + std::to_string(aPageNo), aJobId);
    }
    bool Over() const
    {
        return !m_calls.empty() && (m_calls.back().starts_with("end") || m_calls.back().starts_with("failure"));
    }

    int m_failure = 0;
    int m_announced = -1;
    bool m_ended = false;
    std::vector<std::vector<unsigned char>> m_pages;
    std::vector<int> m_numbers;
    std::vector<std::string> m_calls;
    std::vector<DWORD> m_threads;
    std::vector<int> m_jobs;
    std::function<void(int)> m_onPage;

private:
    int Called(std::string aWhat, int aJobId)
    {
        m_calls.push_back(std::move(aWhat));
        m_threads.push_back(GetCurrentThreadId());
        m_jobs.push_back(aJobId);
        return 0;
    }
};

// The printer manager the engine loads: the library beside the test program.
class CQDXPrinterLibrary
{
public:
    CQDXPrinterLibrary()
    {
        char program[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, program, sizeof(program));
        std::string path(program);
        path = path.substr(0, path.find_last_of('\\') + 1) + "VTLPrnMgr.dll";
        m_module = LoadLibraryA(path.c_str());
        if (m_module != nullptr) {
            m_import = reinterpret_cast<QDXPrnMgrImportFileFn>(GetProcAddress(m_module, "ImportFile"));
            m_cancel = reinterpret_cast<QDXPrnMgrCancelImportFn>(GetProcAddress(m_module, "CancelImport"));
            m_destroy = reinterpret_cast<QDXPrnMgrDestroyFn>(GetProcAddress(m_module, "Destroy"));
        }
    }
    ~CQDXPrinterLibrary()
    {
        if (m_module != nullptr)
            FreeLibrary(m_module);
    }
    // Queues the job: its calls come later, from this thread's queue.
    int Start(const std::string& aNativePath, CQDXPrintedPages* aSink)
    {
        return m_import != nullptr ? m_import(KwPlatformFromNativePath(aNativePath.c_str()).c_str(), aSink) : 0;
    }
    // Pumps this thread's queue until the job's last call (a real-time guard against a hang only).
    static bool Finish(CQDXPrintedPages* aSink)
    {
        return KwPlatformPumpUntil([&] { return aSink->Over(); }, 240000, "the printed job's end");
    }
    bool Print(const std::string& aNativePath, CQDXPrintedPages* aSink)
    {
        return Start(aNativePath, aSink) == 1 && Finish(aSink) && aSink->m_ended;
    }
    int Cancel() { return m_cancel != nullptr ? m_cancel() : 0; }
    int Destroy() { return m_destroy != nullptr ? m_destroy() : 0; }

private:
    HMODULE m_module = nullptr;
    QDXPrnMgrImportFileFn m_import = nullptr;
    QDXPrnMgrCancelImportFn m_cancel = nullptr;
    QDXPrnMgrDestroyFn m_destroy = nullptr;
};

// Runs this thread's queue until nothing in it is ready: what was posted has been delivered.
void Drain()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

double Psnr(const std::vector<uint32_t>& aOurs, const std::vector<uint32_t>& aTheirs)
{
    double sum = 0;
    for (size_t i = 0; i < aOurs.size(); ++i) {
        for (int shift : {0, 8, 16}) {
            double d = double((aOurs[i] >> shift) & 0xFF) - double((aTheirs[i] >> shift) & 0xFF);
            sum += d * d;
        }
    }
    double mse = sum / double(aOurs.size() * 3);
    return mse == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

std::vector<uint32_t> Pixels(const CQDXDibSection& aCanvas)
{
    std::vector<uint32_t> out(aCanvas.GetBits(), aCanvas.GetBits() + aCanvas.GetPixelCount());
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

// A binary PPM (P6) as 0x00RRGGBB pixels.
bool ReadPpm(const std::string& aPath, int* aWidth, int* aHeight, std::vector<uint32_t>* aPixels)
{
    std::string data = KwTestReadFile(aPath);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255)
        return false;
    size_t at = size_t(used) + 1;
    if (data.size() < at + size_t(w) * size_t(h) * 3)
        return false;
    aPixels->resize(size_t(w) * size_t(h));
    for (size_t i = 0; i < aPixels->size(); ++i) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(data.data()) + at + 3 * i;
        (*aPixels)[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    *aWidth = w, *aHeight = h;
    return true;
}
// The dark ink of a picture (every channel below 80: in the drawing only its text is that dark, not the fills, the
// outlines or the bitmap), placed from the top-left corner of all that is not white.
struct QDXInk
{
    RECT box;
    size_t count;
};

QDXInk TextInk(const std::vector<uint32_t>& aPixels, int aWidth, int aHeight, bool aFromDrawing = true)
{
    RECT drawing{aWidth, aHeight, 0, 0};
    QDXInk ink{RECT{aWidth, aHeight, 0, 0}, 0};
    auto grow = [](RECT& aBox, int aX, int aY) {
        aBox = RECT{std::min<LONG>(aBox.left, aX), std::min<LONG>(aBox.top, aY), std::max<LONG>(aBox.right, aX + 1),
                    std::max<LONG>(aBox.bottom, aY + 1)};
    };
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x) {
            const uint32_t p = aPixels[size_t(y) * size_t(aWidth) + size_t(x)] & 0xFFFFFF;
            if (p != 0xFFFFFF)
                grow(drawing, x, y);
            if (((p >> 16) & 0xFF) < 80 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80)
                grow(ink.box, x, y), ++ink.count;
        }
    if (!aFromDrawing)
        return ink;
    ink.box = RECT{ink.box.left - drawing.left, ink.box.top - drawing.top, ink.box.right - drawing.left,
                   ink.box.bottom - drawing.top};
    return ink;
}
} // namespace

// The text of a converted metafile is set where and as large as LibreOffice sets it on its own PNG of the drawing
// (both at 96 dpi): the ink's box within 2 pixels, its pixel count within 15 %. A text drawn a cell height instead
// of a character height misses the box; a text left out has no ink.
TEST(QDXOfficeFilesTest, ConvertedMetafileTextStandsWhereLibreOfficeSetsIt)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    std::string png = Made(Drawing(), "fodg", "png");
    std::string emf = Made(Drawing(), "fodg", "emf");
    std::string wmf = Made(Drawing(), "fodg", "wmf");
    ASSERT_FALSE(png.empty() || emf.empty() || wmf.empty());
    int w = 0, h = 0;
    std::vector<uint32_t> theirs;
    ASSERT_TRUE(KwGdiReadPng(png, w, h, theirs));
    const QDXInk expected = TextInk(theirs, w, h);
    ASSERT_GT(expected.count, 100u);
    for (const char* kind : {"emf", "wmf"}) {
        CQDXConvertedPage page;
        ASSERT_EQ(kind[0] == 'e' ? page.Emf(Bytes(emf)) : page.Wmf(Bytes(wmf)), 1) << kind;
        const CQDXDibSection& ours = page.Draw(96);
        const QDXInk ink = TextInk(Pixels(ours), ours.GetWidth(), ours.GetHeight());
        EXPECT_NEAR(ink.box.left, expected.box.left, 2) << kind;
        EXPECT_NEAR(ink.box.top, expected.box.top, 2) << kind;
        EXPECT_NEAR(ink.box.right, expected.box.right, 2) << kind;
        EXPECT_NEAR(ink.box.bottom, expected.box.bottom, 2) << kind;
        EXPECT_NEAR(double(ink.count), double(expected.count), 0.15 * double(expected.count)) << kind;
    }
}

TEST(QDXOfficeFilesTest, LibreOfficeMetafilesConvertAsTheOutsideReadersReadThem)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("emf2svg-conv");
    KW_TEST_REQUIRE_TOOL("wmf2svg");
    std::string emf = Made(Drawing(), "fodg", "emf");
    std::string wmf = Made(Drawing(), "fodg", "wmf");
    ASSERT_FALSE(emf.empty() || wmf.empty());
    KwTestCommandResult emfSvg = KwTestRunCommand({"emf2svg-conv", "-i", emf, "-o", emf + ".svg"});
    ASSERT_EQ(emfSvg.status, 0);
    KwTestCommandResult wmfSvg = KwTestRunCommand({"wmf2svg", "-o", wmf + ".svg", wmf});
    ASSERT_EQ(wmfSvg.status, 0);

    // Texts, figures (polygons, polylines, curves, stroked paths) and bitmaps as each outside reader sees them.
    const std::string emfSvgText = KwTestReadFile(emf + ".svg");
    CQDXConvertedPage fromEmf;
    ASSERT_EQ(fromEmf.Emf(Bytes(emf)), 1);
    EXPECT_EQ(fromEmf.Texts(), SvgTexts(emfSvgText));
    EXPECT_EQ(fromEmf.Texts(), std::vector<std::string>{"Kiwi text"});
    // emf2svg-conv paints its canvas with a path of its own first.
    EXPECT_EQ(fromEmf.Count(1) + 1, SvgCount(emfSvgText, "<path"));
    EXPECT_EQ(fromEmf.Count(3), SvgCount(emfSvgText, "<image"));
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-libreoffice-emf"), fromEmf.Draw(96).GetDC()));

    // libwmf writes a text of several advances as one text a character.
    const std::string wmfSvgText = KwTestReadFile(wmf + ".svg");
    CQDXConvertedPage fromWmf;
    ASSERT_EQ(fromWmf.Wmf(Bytes(wmf)), 1);
    EXPECT_EQ(Joined(fromWmf.Texts()), Joined(SvgTexts(wmfSvgText)));
    EXPECT_EQ(Joined(fromWmf.Texts()), "Kiwi text");
    EXPECT_EQ(fromWmf.Count(1), SvgCount(wmfSvgText, "<path|<polyline|<polygon"));
    EXPECT_EQ(fromWmf.Count(3), SvgCount(wmfSvgText, "<image"));
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-libreoffice-wmf"), fromWmf.Draw(96).GetDC()));
}

TEST(QDXOfficeFilesTest, PrintedDocumentsBecomeTheirPages)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    CQDXPrinterLibrary printer;
    const struct
    {
        std::string flat;
        const char* flatExtension;
        const char* target;
        int pages;
        std::vector<std::string> texts;
        const char* golden; // page n is golden-n (the sheet's cell grid is not printed)
    } cases[] = {
        {Report(), "fodt", "docx", 3, {"Page one of the report", "Page two", "Page three"}, "qdx-printed-docx"},
        {Sheet(), "fods", "xlsx", 1, {"Sheet1Page 1Item42"}, "qdx-printed-xlsx"}, // its header and footer too
    };
    std::string folder = KwTestMakeTempDir("qdx-printed-");
    for (const auto& c : cases) {
        std::string file = Made(c.flat, c.flatExtension, c.target);
        ASSERT_FALSE(file.empty());
        // The same document as LibreOffice's PDF, drawn by poppler: where its text stands on each page.
        std::string pdf = Made(c.flat, c.flatExtension, "pdf");
        ASSERT_FALSE(pdf.empty());
        ASSERT_EQ(KwTestRunCommand({"pdftoppm", "-r", "96", pdf, folder + "/" + c.target}).status, 0);
        CQDXPrintedPages pages;
        ASSERT_TRUE(printer.Print(file, &pages)) << c.target << " failed with " << pages.m_failure;
        EXPECT_EQ(pages.m_announced, c.pages) << c.target;
        ASSERT_EQ(int(pages.m_pages.size()), c.pages) << c.target;
        for (int n = 0; n < c.pages; ++n) {
            CQDXConvertedPage page;
            ASSERT_EQ(page.Emf(pages.m_pages[size_t(n)]), 1) << c.target << " page " << n + 1;
            // Text stays text: each page's own words.
            EXPECT_EQ(Joined(page.Texts()), c.texts[n]) << c.target << " page " << n + 1;
            const CQDXDibSection& ours = page.Draw(48);
            EXPECT_TRUE(KwTestMatchesGolden(Golden(std::string(c.golden) + "-" + std::to_string(n + 1)), ours.GetDC()));
            // At 96 dpi the text where poppler sets it: the ink's box within 2 pixels, its count within 50 % (the
            // drawing layer's hinted stems are darker than poppler's: a third more pixels below 80).
            int w = 0, h = 0;
            std::vector<uint32_t> theirs;
            ASSERT_TRUE(ReadPpm(folder + "/" + c.target + "-" + std::to_string(n + 1) + ".ppm", &w, &h, &theirs));
            // The printed page is the paper's printable area, without its margins: the ink is placed from the top-left
            // corner of what is drawn on either page.
            const CQDXDibSection& sized = page.Draw(96);
            const QDXInk ink = TextInk(Pixels(sized), sized.GetWidth(), sized.GetHeight());
            const QDXInk expected = TextInk(theirs, w, h);
            ASSERT_GT(expected.count, 20u) << c.target << " page " << n + 1;
            EXPECT_NEAR(ink.box.left, expected.box.left, 2) << c.target << " page " << n + 1;
            EXPECT_NEAR(ink.box.top, expected.box.top, 2) << c.target << " page " << n + 1;
            EXPECT_NEAR(ink.box.right, expected.box.right, 2) << c.target << " page " << n + 1;
            EXPECT_NEAR(ink.box.bottom, expected.box.bottom, 2) << c.target << " page " << n + 1;
            EXPECT_NEAR(double(ink.count), double(expected.count), 0.5 * double(expected.count))
                << c.target << " page " << n + 1;
        }
    }
    KwTestRemoveTree(folder);
}

TEST(QDXOfficeFilesTest, PrintedPdfPagesMatchPdftoppm)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    KW_TEST_REQUIRE_TOOL("pdftoppm");
    std::string pdf = Made(Report(), "fodt", "pdf");
    ASSERT_FALSE(pdf.empty());
    CQDXPrinterLibrary printer;
    CQDXPrintedPages pages;
    ASSERT_TRUE(printer.Print(pdf, &pages));
    ASSERT_EQ(pages.m_announced, 3);
    ASSERT_EQ(pages.m_pages.size(), 3u);
    std::string folder = KwTestMakeTempDir("qdx-pdftoppm-");
    ASSERT_EQ(KwTestRunCommand({"pdftoppm", "-r", "150", pdf, folder + "/page"}).status, 0);
    // The page bitmap travels JPEG-coded at quality 30: 28 dB keeps text and edges in place.
    const double kMinPsnr = 28.0;
    for (int n = 1; n <= 3; ++n) {
        CQDXConvertedPage page;
        ASSERT_EQ(page.Emf(pages.m_pages[size_t(n - 1)]), 1);
        int w = 0, h = 0;
        std::vector<uint32_t> theirs;
        ASSERT_TRUE(ReadPpm(folder + "/page-" + std::to_string(n) + ".ppm", &w, &h, &theirs));
        // The page's twips round its size; the picture is drawn at pdftoppm's pixel size.
        EXPECT_LE(std::abs(page.Draw(150).GetWidth() - w), 3);
        const CQDXDibSection& ours = page.Draw(150, w, h);
        EXPECT_GE(Psnr(Pixels(ours), theirs), kMinPsnr) << "page " << n;
        if (n == 1) {
            CQDXConvertedPage small;
            small.Emf(pages.m_pages[0]);
            EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-printed-pdf-1"), small.Draw(48).GetDC()));
        }
    }
    KwTestRemoveTree(folder);
}

TEST(QDXOfficeFilesTest, TheEngineImportsADocumentThroughThePrinterManager)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    std::string docx = Made(Report(), "fodt", "docx");
    ASSERT_FALSE(docx.empty());
    CQDXTestSink sink;
    IQDXProvider* engine = Instance(nullptr, 0);
    ASSERT_NE(engine, nullptr);
    engine->SetSink(&sink);
    std::string path = KwPlatformFromNativePath(docx.c_str());
    QDXCommandArgs args{5, DWORD(path.size()), path.c_str()};
    engine->Command(QDX_API_COMMAND_TYPE_IMPORT, 0, &args);
    // LibreOffice works on the printer manager's thread: the engine's thread goes on, the import still running.
    EXPECT_EQ(engine->Command(QDX_API_COMMAND_TYPE_IMPORTSTATE, 0, nullptr), 0);
    EXPECT_TRUE(KwPlatformPumpUntil([&] { return engine->Command(QDX_API_COMMAND_TYPE_IMPORTSTATE, 0, nullptr) == -1; },
                                    240000, "the import's end"));
    // The document went out as units and was dropped again.
    EXPECT_EQ(static_cast<CQDXApp*>(engine)->FindDocument(5), nullptr);
    EXPECT_GE(sink.m_units.size(), 5u); // the document, three pages, its end
    Destroy(engine);
}

// ImportFile only queues: the job runs on the printer manager's thread and every call comes on the caller's, from
// its queue, in order; a file that cannot be opened fails the same way, after the call.
TEST(QDXOfficeFilesTest, PrinterJobsRunOnTheirThreadAndCallBackOnTheCallers)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    std::string pdf = Made(Report(), "fodt", "pdf");
    ASSERT_FALSE(pdf.empty());
    CQDXPrinterLibrary printer;
    CQDXPrintedPages pages;
    ASSERT_EQ(printer.Start(pdf, &pages), 1);
    EXPECT_TRUE(pages.m_calls.empty()) << "nothing inside the call";
    ASSERT_TRUE(CQDXPrinterLibrary::Finish(&pages));
    EXPECT_EQ(pages.m_calls, (std::vector<std::string>{"start", "page 1", "page 2", "page 3", "end 0"}));
    EXPECT_EQ(pages.m_threads, std::vector<DWORD>(pages.m_calls.size(), GetCurrentThreadId()));

    CQDXPrintedPages missing;
    ASSERT_EQ(printer.Start(pdf + ".gone", &missing), 1);
    EXPECT_TRUE(missing.m_calls.empty());
    ASSERT_TRUE(CQDXPrinterLibrary::Finish(&missing));
    EXPECT_EQ(missing.m_calls, std::vector<std::string>{"failure " + std::to_string(kPrinterCannotOpen)});
    EXPECT_EQ(missing.m_threads, std::vector<DWORD>{GetCurrentThreadId()});
    EXPECT_NE(missing.m_jobs[0], pages.m_jobs[0]);

    EXPECT_EQ(printer.Start(pdf, nullptr), 0);
}

// A cancel inside a running job (here from its first page) drops the pages not yet delivered and ends the job once,
// as cancelled; jobs still queued, or started but not yet heard of, end with the cancelled failure; the job thread
// then serves the next job whole.
TEST(QDXOfficeFilesTest, ACancelInsideARunningJobEndsItOnce)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    std::string pdf = Made(Report(), "fodt", "pdf");
    std::string docx = Made(Report(), "fodt", "docx");
    ASSERT_FALSE(pdf.empty() || docx.empty());
    CQDXPrinterLibrary printer;
    for (const std::string& file : {pdf, docx}) {
        CQDXPrintedPages running;
        running.m_onPage = [&](int aPage) {
            if (aPage == 1)
                printer.Cancel();
        };
        ASSERT_EQ(printer.Start(file, &running), 1);
        ASSERT_TRUE(CQDXPrinterLibrary::Finish(&running)) << file;
        Drain();
        EXPECT_EQ(running.m_calls,
                  (std::vector<std::string>{"start", "page 1", "end " + std::to_string(kPrinterEndCancelled)}))
            << file;
    }

    CQDXPrintedPages first, second;
    ASSERT_EQ(printer.Start(pdf, &first), 1);
    ASSERT_EQ(printer.Start(docx, &second), 1);
    printer.Cancel();
    ASSERT_TRUE(CQDXPrinterLibrary::Finish(&first));
    ASSERT_TRUE(CQDXPrinterLibrary::Finish(&second));
    Drain();
    const std::vector<std::string> cancelled{"failure " + std::to_string(kPrinterCancelled)};
    EXPECT_EQ(first.m_calls, cancelled);
    EXPECT_EQ(second.m_calls, cancelled);

    CQDXPrintedPages next;
    ASSERT_TRUE(printer.Print(pdf, &next));
    EXPECT_EQ(next.m_numbers, (std::vector<int>{1, 2, 3}));
}

// Destroy while a job runs stops the job thread and leaves the job without further calls; the next job starts the
// manager again.
TEST(QDXOfficeFilesTest, DestroyingThePrinterManagerEndsItsJobsWithoutCalls)
{
    KW_TEST_REQUIRE_TOOL("soffice");
    std::string pdf = Made(Report(), "fodt", "pdf");
    ASSERT_FALSE(pdf.empty());
    CQDXPrinterLibrary printer;
    CQDXPrintedPages dropped;
    dropped.m_onPage = [&](int) { printer.Destroy(); };
    ASSERT_EQ(printer.Start(pdf, &dropped), 1);
    ASSERT_TRUE(KwPlatformPumpUntil([&] { return !dropped.m_calls.empty() && dropped.m_calls.size() >= 2; }, 240000,
                                    "the first page"));
    Drain();
    EXPECT_EQ(dropped.m_calls, (std::vector<std::string>{"start", "page 1"}));

    CQDXPrintedPages queued;
    ASSERT_EQ(printer.Start(pdf, &queued), 1);
    printer.Destroy();
    Drain();
    EXPECT_TRUE(queued.m_calls.empty());

    CQDXPrintedPages again;
    ASSERT_TRUE(printer.Print(pdf, &again));
    EXPECT_EQ(again.m_numbers, (std::vector<int>{1, 2, 3}));
}
