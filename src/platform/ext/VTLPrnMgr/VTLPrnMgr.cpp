#include "VTLPrnMgr.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "KwOffice.h"
#include "KwPlatformFiles.h"

namespace {
std::atomic<int> g_nextJob{1};
std::atomic<bool> g_cancel{false};
HWND g_owner = nullptr;

// A page above this many pixels is refused rather than rendered.
constexpr uint64_t kVtlMaxPixels = 64ull * 1024 * 1024;

void Put32(std::vector<unsigned char>& aOut, size_t aAt, uint32_t aValue)
{
    std::memcpy(aOut.data() + aAt, &aValue, 4);
}

bool EndsWithNoCase(const std::string& aText, const char* aEnd)
{
    size_t n = std::strlen(aEnd);
    if (aText.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = aText[aText.size() - n + i], b = aEnd[i];
        if (std::tolower(static_cast<unsigned char>(a)) != std::tolower(static_cast<unsigned char>(b)))
            return false;
    }
    return true;
}

std::string JobFolder(int aJob)
{
    std::string root = KwOffice::ProfileFolder();
    root = root.substr(0, root.find_last_of('/')) + "/jobs";
    mkdir(root.c_str(), 0700);
    std::string folder = root + "/" + std::to_string(getpid()) + "-" + std::to_string(aJob);
    mkdir(folder.c_str(), 0700);
    return folder;
}

// Removes the job's own files: the folder holds only what LibreOffice wrote for this job, links not followed.
void RemoveJobFolder(const std::string& aFolder)
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(aFolder, ec)) {
        if (entry.is_regular_file(ec) || entry.is_symlink(ec))
            std::filesystem::remove(entry.path(), ec);
    }
    std::filesystem::remove(aFolder, ec);
}

int ImportPdf(const std::string& aNative, const char* aPath, int aJob, IImportProviderSink* aSink)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(aNative));
    if (document == nullptr || document->is_locked()) {
        aSink->OnImportFailure(kVtlErrorOpen, aPath, aJob);
        return 0;
    }
    int pages = document->pages();
    aSink->OnDocStart(aJob, aPath, pages, 0);
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_bgr24);
    for (int n = 0; n < pages && !g_cancel; ++n) {
        std::unique_ptr<poppler::page> page(document->create_page(n));
        if (page == nullptr)
            continue;
        poppler::image image = renderer.render_page(page.get(), kVtlPrinterDpi, kVtlPrinterDpi);
        if (!image.is_valid() || uint64_t(image.width()) * uint64_t(image.height()) > kVtlMaxPixels)
            continue;
        std::vector<unsigned char> emf =
            VtlDibMetafile(reinterpret_cast<const unsigned char*>(image.const_data()), image.width(), image.height(),
                           image.bytes_per_row(), kVtlPrinterDpi);
        aSink->OnPageImport(aJob, 0, n + 1, emf.data(), int(emf.size()), nullptr, 0);
    }
    aSink->OnDocEnd(aJob, 0);
    return 1;
}

int ImportOffice(const std::string& aNative, const char* aPath, int aJob, IImportProviderSink* aSink)
{
    std::string folder = JobFolder(aJob);
    std::string error;
    int pages = KwOffice::ExportPagesAsEmf(aNative, folder, &error);
    if (pages < 0) {
        fprintf(stderr, "VTLPrnMgr: %s: %s\n", aNative.c_str(), error.c_str());
        RemoveJobFolder(folder);
        aSink->OnImportFailure(kVtlErrorConvert, aPath, aJob);
        return 0;
    }
    aSink->OnDocStart(aJob, aPath, pages, 0);
    for (int n = 1; n <= pages && !g_cancel; ++n) {
        std::ifstream in(folder + "/page" + std::to_string(n) + ".emf", std::ios::binary);
        std::vector<unsigned char> emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!emf.empty())
            aSink->OnPageImport(aJob, 0, n, emf.data(), int(emf.size()), nullptr, 0);
    }
    aSink->OnDocEnd(aJob, 0);
    RemoveJobFolder(folder);
    return 1;
}
} // namespace

std::vector<unsigned char> VtlDibMetafile(const unsigned char* aPixels, int aWidth, int aHeight, int aStride, int aDpi)
{
    const uint32_t rowBytes = ((uint32_t(aWidth) * 24 + 31) / 32) * 4;
    const uint32_t bits = rowBytes * uint32_t(aHeight);
    const uint32_t headerSize = 88, dibRecord = 80 + 40 + bits, eofSize = 20;
    std::vector<unsigned char> out(headerSize + dibRecord + eofSize, 0);
    const int32_t mmX = int32_t(int64_t(aWidth) * 254 / (aDpi * 10)),
                  mmY = int32_t(int64_t(aHeight) * 254 / (aDpi * 10));
    // Header: bounds in pixels, frame in 0.01 mm, the device as the page itself.
    Put32(out, 0, 1);
    Put32(out, 4, headerSize);
    Put32(out, 16, uint32_t(aWidth - 1));
    Put32(out, 20, uint32_t(aHeight - 1));
    Put32(out, 32, uint32_t(int64_t(aWidth) * 2540 / aDpi));
    Put32(out, 36, uint32_t(int64_t(aHeight) * 2540 / aDpi));
    Put32(out, 40, 0x464D4520);
    Put32(out, 44, 0x10000);
    Put32(out, 48, uint32_t(out.size()));
    Put32(out, 52, 3);
    Put32(out, 56, 1);
    Put32(out, 72, uint32_t(aWidth));
    Put32(out, 76, uint32_t(aHeight));
    Put32(out, 80, uint32_t(mmX > 0 ? mmX : 1));
    Put32(out, 84, uint32_t(mmY > 0 ? mmY : 1));
    // STRETCHDIBITS of the whole image, source copy.
    size_t r = headerSize;
    Put32(out, r, 81);
    Put32(out, r + 4, dibRecord);
    Put32(out, r + 16, uint32_t(aWidth - 1));
    Put32(out, r + 20, uint32_t(aHeight - 1));
    Put32(out, r + 40, uint32_t(aWidth));
    Put32(out, r + 44, uint32_t(aHeight));
    Put32(out, r + 48, 80);
    Put32(out, r + 52, 40);
    Put32(out, r + 56, 120);
    Put32(out, r + 60, bits);
    Put32(out, r + 64, 0);
    Put32(out, r + 68, 0x00CC0020);
    Put32(out, r + 72, uint32_t(aWidth));
    Put32(out, r + 76, uint32_t(aHeight));
    size_t h = r + 80;
    Put32(out, h, 40);
    Put32(out, h + 4, uint32_t(aWidth));
    Put32(out, h + 8, uint32_t(aHeight)); // bottom-up
    out[h + 12] = 1;
    out[h + 14] = 24;
    Put32(out, h + 20, bits);
    unsigned char* dst = out.data() + h + 40;
    for (int y = 0; y < aHeight; ++y)
        std::memcpy(dst + size_t(aHeight - 1 - y) * rowBytes, aPixels + size_t(y) * size_t(aStride),
                    size_t(aWidth) * 3);
    size_t e = r + dibRecord;
    Put32(out, e, 14);
    Put32(out, e + 4, eofSize);
    Put32(out, e + 12, 16);
    Put32(out, e + 16, eofSize);
    return out;
}

extern "C" {
int Instance(HWND aOwner)
{
    g_owner = aOwner;
    return 1;
}

int Destroy()
{
    KwOffice::Shutdown();
    g_owner = nullptr;
    return 1;
}

int ImportFile(const char* aPath, IImportProviderSink* aSink)
{
    if (aPath == nullptr || aSink == nullptr)
        return 0;
    g_cancel = false;
    int job = g_nextJob++;
    std::string native = KwPlatformToNativePath(aPath);
    struct stat st
    {};
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        aSink->OnImportFailure(kVtlErrorOpen, aPath, job);
        return 0;
    }
    if (EndsWithNoCase(native, ".pdf"))
        return ImportPdf(native, aPath, job, aSink);
    return ImportOffice(native, aPath, job, aSink);
}

int CancelImport()
{
    g_cancel = true;
    return 1;
}
}
