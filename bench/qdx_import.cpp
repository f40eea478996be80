// The importers' hot paths beside outside tools doing the same work on the same file, in one run:
//   EmfConvert (a multi-megabyte EMF LibreOffice wrote of a dense drawing, into page records; records/s and MB/s)
//   / Emf2svgConv (libemf2svg's converter on that file); WmfConvert / Wmf2svg (libwmf) on the WMF of the same
//   drawing; PdfImport (a 20-page PDF printed by VTLPrnMgr through poppler at 150 dpi, pages/s) / Pdftoppm (the
//   same pages to PNG at the same resolution). The outside tools run as processes: their times include start-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwTestChild.h"
#include "KwTestOfficeFiles.h"
#include "QDXImportProvider.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "import/emf/QDXEmfConvert.h"
#include "import/wmf/QDXWmfConvert.h"
#include "records/QDXShapeGeneral.h"

namespace {
// A dense drawing: rows of polygons, curves and labels.
std::string DenseDrawing(int aShapes)
{
    // Places the shapes on a grid 40 across, in hundredths of a millimetre that are divided by 100
    // on output: steps are 5 mm across and 4 mm down. Shape 1234 is in column 34 of row 30, so its
    // polygon is at 170 mm, 120 mm and its curve 2 mm lower. The 3000 shapes File asks for fill 75
    // rows.
    std::string body;
    for (int i = 0; i < aShapes; ++i) {
        int x = (i % 40) * 500, y = (i / 40) * 400;
        char shape[512];
        // Each piece has to stay below 512 bytes: snprintf cuts a longer one, and the XML would no
        // longer parse.
        std::snprintf(shape, sizeof(shape),
                      "<draw:polygon svg:x=\"%dmm\" svg:y=\"%dmm\" svg:width=\"4mm\" svg:height=\"3mm\" "
                      "svg:viewBox=\"0 0 400 300\" draw:points=\"0,300 200,0 400,300 300,150\"/>"
                      "<draw:path svg:x=\"%dmm\" svg:y=\"%dmm\" svg:width=\"4mm\" svg:height=\"3mm\" "
                      "svg:viewBox=\"0 0 400 300\" svg:d=\"M0 300 C100 0 300 0 400 300\"/>",
                      x / 100, y / 100, x / 100, y / 100 + 2);
        body += shape;
        if (i % 4 == 0) {
            std::snprintf(shape, sizeof(shape),
                          "<draw:frame svg:x=\"%dmm\" svg:y=\"%dmm\" svg:width=\"10mm\" svg:height=\"3mm\">"
                          "<draw:text-box><text:p>Label %d</text:p></draw:text-box></draw:frame>",
                          x / 100, y / 100 + 3, i);
            body += shape;
        }
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
           "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.graphics\"><office:body><office:drawing>"
           "<draw:page draw:name=\"page1\">" +
           body + "</draw:page></office:drawing></office:body></office:document>\n";
}

std::string TwentyPages()
{
    std::string body;
    // Paragraph 1 has no style and each later one takes P1, which puts a page break before it, so
    // 20 paragraphs make 20 pages. Pdftoppm counts on that number.
    for (int i = 1; i <= 20; ++i)
        body += "<text:p" + std::string(i > 1 ? " text:style-name=\"P1\"" : "") + ">Page " + std::to_string(i) +
                " of the bench document, with a line of ordinary text on it.</text:p>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.2\" "
           "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
           "<style:style style:name=\"P1\" style:family=\"paragraph\"><style:paragraph-properties "
           "fo:break-before=\"page\"/></style:style></office:automatic-styles><office:body><office:text>" +
           body + "</office:text></office:body></office:document>\n";
}

// Makes a test file on first use and gives back its path. The first letter chooses: e for the EMF,
// w for the WMF, p for the PDF. The paths are static, so both benchmarks of a pair work on one
// file; while a path is still empty, the next call tries again.
const std::string& File(const char* aTarget)
{
    static std::string emf, wmf, pdf;
    std::string& out = aTarget[0] == 'e' ? emf : (aTarget[0] == 'w' ? wmf : pdf);
    if (out.empty())
        out = aTarget[0] == 'p' ? KwTestOfficeFile(TwentyPages(), "fodt", "pdf")
                                : KwTestOfficeFile(DenseDrawing(3000), "fodg", aTarget);
    return out;
}

// Reads the whole file. One that can't be opened gives an empty vector, which EmfConvert and
// WmfConvert take as a missing file.
std::vector<unsigned char> Bytes(const std::string& aPath)
{
    std::vector<unsigned char> out;
    if (FILE* f = std::fopen(aPath.c_str(), "rb")) {
        unsigned char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
            out.insert(out.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return out;
}

// Times one process run per pass and reports it through SetIterationTime, so the benchmarks that
// use it are registered with UseManualTime. aBytes is the input size for the byte rate; Pdftoppm
// passes 0 and reports pages instead.
void RunTool(benchmark::State& aState, const std::vector<std::string>& aArgv, double aBytes)
{
    for (auto _ : aState) {
        auto start = std::chrono::steady_clock::now();
        KwTestCommandResult r = KwTestRunCommand(aArgv, 600000);
        auto end = std::chrono::steady_clock::now();
        if (r.status != 0) {
            aState.SkipWithError("the outside tool failed");
            return;
        }
        aState.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    aState.SetBytesProcessed(int64_t(aBytes * double(aState.iterations())));
}

void EmfConvert(benchmark::State& aState)
{
    std::vector<unsigned char> bytes = Bytes(File("emf"));
    if (bytes.empty()) {
        aState.SkipWithError("LibreOffice made no EMF");
        return;
    }
    DWORD records = 0;
    for (auto _ : aState) {
        // A new document and shape for each pass keep the records of one from piling up in the
        // next. The converter is given pointers to both, so it is declared after them and
        // destroyed first.
        CQDXDocument document;
        document.SetCurrentPage(document.NewPage(1));
        CQDXShapeGeneral shape;
        CQDXEmfConvert convert(bytes.data(), DWORD(bytes.size()), &document, &shape);
        benchmark::DoNotOptimize(convert.Convert());
        records = convert.GetRecordsRead();
    }
    aState.SetBytesProcessed(int64_t(bytes.size()) * int64_t(aState.iterations()));
    // The input is the same on each pass, so the count from the last one times the iterations is
    // the total; kIsRate divides that by the time.
    aState.counters["records/s"] =
        benchmark::Counter(double(records) * double(aState.iterations()), benchmark::Counter::kIsRate);
    aState.counters["file MB"] = double(bytes.size()) / 1e6;
}

void Emf2svgConv(benchmark::State& aState)
{
    const std::string& emf = File("emf");
    RunTool(aState, {"emf2svg-conv", "-i", emf, "-o", emf + ".bench.svg"}, double(Bytes(emf).size()));
}

void WmfConvert(benchmark::State& aState)
{
    std::vector<unsigned char> bytes = Bytes(File("wmf"));
    if (bytes.empty()) {
        aState.SkipWithError("LibreOffice made no WMF");
        return;
    }
    for (auto _ : aState) {
        CQDXDocument document;
        document.SetCurrentPage(document.NewPage(1));
        CQDXShapeGeneral shape;
        CQDXWmfConvert convert(bytes.data(), DWORD(bytes.size()), &document, &shape);
        benchmark::DoNotOptimize(convert.Run());
    }
    aState.SetBytesProcessed(int64_t(bytes.size()) * int64_t(aState.iterations()));
}

void Wmf2svg(benchmark::State& aState)
{
    const std::string& wmf = File("wmf");
    RunTool(aState, {"wmf2svg", "-o", wmf + ".bench.svg", wmf}, double(Bytes(wmf).size()));
}

// Receives the import's callbacks, counts pages and bytes, and raises m_over at the end. A failure
// raises it as well, so a wait on m_over ends either way, with m_pages holding what came before.
class CBenchPages : public IImportProviderSink
{
public:
    int OnImportFailure(int, const char*, int) override
    {
        m_over = true;
        return 0;
    }
    int OnDocStart(int, const char*, int, int) override { return 0; }
    int OnDocEnd(int, int) override
    {
        m_over = true;
        return 0;
    }
    int OnPageImport(int, int, int, const BYTE* aData, int aLength, const BYTE*, int) override
    {
        ++m_pages;
        m_bytes += uint64_t(aLength);
        benchmark::DoNotOptimize(aData);
        return 0;
    }
    int m_pages = 0;
    uint64_t m_bytes = 0;
    bool m_over = false;
};

void PdfImport(benchmark::State& aState)
{
    const std::string& pdf = File("pdf");
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, sizeof(program));
    std::string path(program);
    // Keeps the path up to the last backslash, so C:\bin\bench.exe gives C:\bin\VTLPrnMgr.dll.
    // Without a backslash, npos + 1 wraps to 0 and the bare DLL name is left.
    path = path.substr(0, path.find_last_of('\\') + 1) + "VTLPrnMgr.dll";
    HMODULE module = LoadLibraryA(path.c_str());
    auto import =
        module != nullptr ? reinterpret_cast<QDXPrnMgrImportFileFn>(GetProcAddress(module, "ImportFile")) : nullptr;
    if (pdf.empty() || import == nullptr) {
        aState.SkipWithError("no PDF or no printer manager");
        return;
    }
    std::string windows = KwPlatformFromNativePath(pdf.c_str());
    int pages = 0;
    for (auto _ : aState) {
        // Each pass has its own sink, so the count starts at 0. It is a local that the job calls
        // back into, so the pump has to see the job through before the pass ends.
        CBenchPages sink;
        // The job runs on the printer manager's thread; its pages come through this thread's queue.
        import(windows.c_str(), &sink);
        KwPlatformPumpUntil([&] { return sink.m_over; }, 600000, "the PDF import's end");
        pages = sink.m_pages;
    }
    aState.counters["pages/s"] =
        benchmark::Counter(double(pages) * double(aState.iterations()), benchmark::Counter::kIsRate);
    // The module stays loaded until after the loop, as import points into it.
    FreeLibrary(module);
}

void Pdftoppm(benchmark::State& aState)
{
    const std::string& pdf = File("pdf");
    RunTool(aState, {"pdftoppm", "-png", "-r", "150", pdf, pdf + ".bench"}, 0);
    // RunTool brings back no page count, so the 20 of TwentyPages is written here and must change
    // with it.
    aState.counters["pages/s"] = benchmark::Counter(20.0 * double(aState.iterations()), benchmark::Counter::kIsRate);
}
} // namespace

BENCHMARK(EmfConvert)->Unit(benchmark::kMillisecond);
// The number of runs is fixed at 3, so the library does not repeat the process to reach its
// minimum time.
BENCHMARK(Emf2svgConv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(WmfConvert)->Unit(benchmark::kMillisecond);
BENCHMARK(Wmf2svg)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
// Wall-clock time is used because the work is done on another thread, which the CPU time of this
// one would miss.
BENCHMARK(PdfImport)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(Pdftoppm)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK_MAIN();
