#include "VTLPrnMgr.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <poppler-document.h>
#include <poppler-image.h>
#include <poppler-page-renderer.h>
#include <poppler-page.h>

#include "KwOffice.h"
#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"

namespace {
// A page above this many pixels is refused rather than rendered.
constexpr uint64_t kVtlMaxPixels = 64ull * 1024 * 1024;
// Pages converted ahead of the caller's thread: the job thread waits for it beyond this many.
constexpr size_t kVtlPagesAhead = 4;
// How long Destroy waits for the job thread to finish the step it is in (platform milliseconds).
constexpr DWORD kVtlStopWaitMs = 30000;
constexpr UINT kVtlWakeMessage = WM_APP + 81;
constexpr const char* kVtlWindowClass = "VTLPrnMgrSink";

void Note(const std::string& aText)
{
    OutputDebugStringA(("VTLPrnMgr: " + aText + "\n").c_str());
}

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

enum class EVtlCall
{
    Start,
    Page,
    End,
    Failure
};

// One sink call made on the job thread, waiting to be made on the caller's.
struct CVtlCall
{
    EVtlCall kind;
    int value = 0; // page count, page number, end type or error
    std::vector<unsigned char> bytes;
};

// A job: made on the caller's thread, run on the job thread, its calls delivered through a hidden window of the
// caller's thread. The window's procedure makes the sink calls; the last one (end or failure) destroys the window.
struct CVtlJob
{
    int id = 0;
    std::string path; // as the caller gave it, for the sink
    IImportProviderSink* sink = nullptr;
    HWND window = nullptr;
    std::atomic<bool> cancelled{false};
    // Caller's thread only: OnDocStart was made.
    bool started = false;
    // Guarded by the manager's lock.
    std::deque<CVtlCall> calls;
    size_t pagesAhead = 0;
    bool done = false; // its last call was made (or it was dropped by Destroy)
};

struct CVtlManager
{
    std::mutex lock;
    std::condition_variable wake; // the job thread: a job queued, room for a page, or stop
    std::deque<std::shared_ptr<CVtlJob>> queue;
    std::shared_ptr<CVtlJob> running;
    std::vector<std::shared_ptr<CVtlJob>> open; // every job whose last call is not made yet
    HANDLE thread = nullptr;
    bool stop = false;
    bool classRegistered = false;
    int nextJob = 1;
    HWND owner = nullptr;
};

CVtlManager* g_manager = nullptr;

// Made on first use; freed when the library is unloaded (unless a job thread that did not stop still uses it).
CVtlManager& Manager()
{
    static std::once_flag made;
    std::call_once(made, [] { g_manager = new CVtlManager; });
    return *g_manager;
}

// Job thread: queues a call and wakes the caller's window. A page waits while the caller is kVtlPagesAhead pages
// behind, unless the job is cancelled or the manager stops.
void Post(const std::shared_ptr<CVtlJob>& aJob, CVtlCall aCall)
{
    CVtlManager& m = Manager();
    std::unique_lock<std::mutex> hold(m.lock);
    if (aCall.kind == EVtlCall::Page) {
        m.wake.wait(hold, [&] { return aJob->pagesAhead < kVtlPagesAhead || aJob->cancelled || m.stop; });
        if (aJob->cancelled || m.stop)
            return;
        ++aJob->pagesAhead;
    }
    aJob->calls.push_back(std::move(aCall));
    PostMessageA(aJob->window, kVtlWakeMessage, 0, 0);
}

bool Cancelled(const std::shared_ptr<CVtlJob>& aJob)
{
    return aJob->cancelled || Manager().stop;
}

void RunPdf(const std::shared_ptr<CVtlJob>& aJob, const std::string& aNative)
{
    std::unique_ptr<poppler::document> document(poppler::document::load_from_file(aNative));
    if (document == nullptr || document->is_locked()) {
        Post(aJob, CVtlCall{EVtlCall::Failure, kVtlErrorOpen, {}});
        return;
    }
    int pages = document->pages();
    Post(aJob, CVtlCall{EVtlCall::Start, pages, {}});
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing, true);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing, true);
    renderer.set_image_format(poppler::image::format_bgr24);
    for (int n = 0; n < pages && !Cancelled(aJob); ++n) {
        std::unique_ptr<poppler::page> page(document->create_page(n));
        if (page == nullptr)
            continue;
        poppler::image image = renderer.render_page(page.get(), kVtlPrinterDpi, kVtlPrinterDpi);
        if (!image.is_valid() || uint64_t(image.width()) * uint64_t(image.height()) > kVtlMaxPixels)
            continue;
        Post(aJob, CVtlCall{EVtlCall::Page, n + 1,
                            VtlDibMetafile(reinterpret_cast<const unsigned char*>(image.const_data()), image.width(),
                                           image.height(), image.bytes_per_row(), kVtlPrinterDpi)});
    }
    Post(aJob, CVtlCall{EVtlCall::End, 0, {}});
}

void RunOffice(const std::shared_ptr<CVtlJob>& aJob, const std::string& aNative)
{
    std::string folder = JobFolder(aJob->id);
    std::string error;
    // LibreOffice lays the whole document out in one request: a job cancelled meanwhile drops its pages after it.
    int pages = KwOffice::ExportPagesAsEmf(aNative, folder, &error);
    if (pages < 0) {
        Note(aNative + ": " + error);
        RemoveJobFolder(folder);
        Post(aJob, CVtlCall{EVtlCall::Failure, kVtlErrorConvert, {}});
        return;
    }
    Post(aJob, CVtlCall{EVtlCall::Start, pages, {}});
    for (int n = 1; n <= pages && !Cancelled(aJob); ++n) {
        std::ifstream in(folder + "/page" + std::to_string(n) + ".emf", std::ios::binary);
        std::vector<unsigned char> emf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!emf.empty())
            Post(aJob, CVtlCall{EVtlCall::Page, n, std::move(emf)});
    }
    RemoveJobFolder(folder);
    Post(aJob, CVtlCall{EVtlCall::End, 0, {}});
}

void Run(const std::shared_ptr<CVtlJob>& aJob)
{
    if (Cancelled(aJob)) {
        Post(aJob, CVtlCall{EVtlCall::End, 0, {}});
        return;
    }
    std::string native = KwPlatformToNativePath(aJob->path.c_str());
    struct stat st
    {};
    if (stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        Post(aJob, CVtlCall{EVtlCall::Failure, kVtlErrorOpen, {}});
        return;
    }
    if (EndsWithNoCase(native, ".pdf"))
        RunPdf(aJob, native);
    else
        RunOffice(aJob, native);
}

DWORD WINAPI JobThread(LPVOID)
{
    CVtlManager& m = Manager();
    for (;;) {
        std::shared_ptr<CVtlJob> job;
        {
            std::unique_lock<std::mutex> hold(m.lock);
            m.wake.wait(hold, [&] { return m.stop || !m.queue.empty(); });
            if (m.stop)
                return 0;
            job = m.queue.front();
            m.queue.pop_front();
            m.running = job;
        }
        Run(job);
        std::lock_guard<std::mutex> hold(m.lock);
        m.running.reset();
    }
}

// The caller's thread: makes the calls queued for the job. After a cancel, pages are dropped and the job ends with
// OnDocEnd (end type 3) once it started, else with OnImportFailure (kVtlErrorCancelled): the sink always hears the
// job end, exactly once.
void Deliver(const std::shared_ptr<CVtlJob>& aJob)
{
    CVtlManager& m = Manager();
    for (;;) {
        CVtlCall call{EVtlCall::End, 0, {}};
        {
            std::lock_guard<std::mutex> hold(m.lock);
            if (aJob->done || aJob->calls.empty())
                return;
            call = std::move(aJob->calls.front());
            aJob->calls.pop_front();
            if (call.kind == EVtlCall::Page) {
                --aJob->pagesAhead;
                m.wake.notify_all();
            }
            if (call.kind == EVtlCall::End || call.kind == EVtlCall::Failure)
                aJob->done = true;
        }
        const bool cancelled = aJob->cancelled;
        const char* path = aJob->path.c_str();
        switch (call.kind) {
        case EVtlCall::Start:
            if (!cancelled) {
                aJob->started = true;
                aJob->sink->OnDocStart(aJob->id, path, call.value, 0);
            }
            break;
        case EVtlCall::Page:
            if (!cancelled && aJob->started)
                aJob->sink->OnPageImport(aJob->id, 0, call.value, call.bytes.data(), int(call.bytes.size()), nullptr,
                                         0);
            break;
        case EVtlCall::End:
        case EVtlCall::Failure:
            if (cancelled && aJob->started)
                aJob->sink->OnDocEnd(aJob->id, kVtlEndCancelled);
            else if (cancelled)
                aJob->sink->OnImportFailure(kVtlErrorCancelled, path, aJob->id);
            else if (call.kind == EVtlCall::End)
                aJob->sink->OnDocEnd(aJob->id, 0);
            else
                aJob->sink->OnImportFailure(call.value, path, aJob->id);
            break;
        }
        if (call.kind == EVtlCall::End || call.kind == EVtlCall::Failure) {
            std::shared_ptr<CVtlJob> keep = aJob;
            {
                std::lock_guard<std::mutex> hold(m.lock);
                std::erase(m.open, aJob);
            }
            DestroyWindow(keep->window);
            return;
        }
    }
}

LRESULT CALLBACK SinkWindow(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage != kVtlWakeMessage)
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    std::shared_ptr<CVtlJob> job;
    {
        CVtlManager& m = Manager();
        std::lock_guard<std::mutex> hold(m.lock);
        for (const auto& j : m.open)
            if (j->window == aWindow)
                job = j;
    }
    if (job != nullptr)
        Deliver(job);
    return 0;
}

bool StartLocked(CVtlManager& aManager)
{
    if (!aManager.classRegistered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = SinkWindow;
        wc.lpszClassName = kVtlWindowClass;
        if (RegisterClassA(&wc) == 0)
            return false;
        aManager.classRegistered = true;
    }
    if (aManager.thread == nullptr) {
        aManager.stop = false;
        aManager.thread = CreateThread(nullptr, 0, JobThread, nullptr, 0, nullptr);
    }
    return aManager.thread != nullptr;
}

// The library's code must stay mapped while a job thread that would not stop still runs it.
void KeepLoaded()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&KeepLoaded), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NODELETE);
}
// Cancels what is open and ends the job thread; false when it did not stop in time (it is then left to finish, the
// library kept mapped).
bool StopJobThread()
{
    CVtlManager& m = Manager();
    HANDLE thread = nullptr;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        m.stop = true;
        for (const auto& job : m.open)
            job->cancelled = true;
        m.queue.clear();
        thread = m.thread;
        m.thread = nullptr;
        m.wake.notify_all();
    }
    bool stopped = true;
    if (thread != nullptr) {
        // A job thread inside a LibreOffice request ends when the request does.
        stopped = WaitForSingleObject(thread, kVtlStopWaitMs) == WAIT_OBJECT_0;
        if (!stopped) {
            Note("the job thread did not stop: it is left to finish on its own");
            KeepLoaded();
        }
        CloseHandle(thread);
    }
    return stopped;
}

// Ends the job thread and every open job without further calls, and takes the window class back.
bool Close(bool aShutdownOffice)
{
    CVtlManager& m = Manager();
    const bool stopped = StopJobThread();
    std::vector<std::shared_ptr<CVtlJob>> open;
    {
        std::lock_guard<std::mutex> hold(m.lock);
        open.swap(m.open);
        for (const auto& job : open)
            job->done = true;
        m.owner = nullptr;
    }
    // Their windows go with their queued wake-ups; a window of another thread goes when that thread ends.
    for (const auto& job : open)
        DestroyWindow(job->window);
    if (m.classRegistered && UnregisterClassA(kVtlWindowClass, nullptr))
        m.classRegistered = false;
    // A request still running holds LibreOffice: it is left to end with the process.
    if (stopped && aShutdownOffice)
        KwOffice::Shutdown();
    return stopped;
}

// Unloaded without Destroy: neither the job thread nor the window class may outlive the code they run.
__attribute__((destructor)) void CloseOnUnload()
{
    if (g_manager != nullptr && Close(false)) {
        delete g_manager;
        g_manager = nullptr;
    }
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
    std::lock_guard<std::mutex> hold(Manager().lock);
    Manager().owner = aOwner;
    return 1;
}

int Destroy()
{
    Close(true);
    return 1;
}

int ImportFile(const char* aPath, IImportProviderSink* aSink)
{
    if (aPath == nullptr || aSink == nullptr)
        return 0;
    CVtlManager& m = Manager();
    auto job = std::make_shared<CVtlJob>();
    job->path = aPath;
    job->sink = aSink;
    std::lock_guard<std::mutex> hold(m.lock);
    if (!StartLocked(m))
        return 0;
    // The window belongs to the calling thread: the sink hears the job there.
    job->window = CreateWindowExA(0, kVtlWindowClass, "", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    if (job->window == nullptr)
        return 0;
    job->id = m.nextJob++;
    m.open.push_back(job);
    m.queue.push_back(job);
    m.wake.notify_all();
    return 1;
}

int CancelImport()
{
    CVtlManager& m = Manager();
    std::lock_guard<std::mutex> hold(m.lock);
    for (const auto& job : m.open)
        job->cancelled = true;
    m.wake.notify_all();
    return 1;
}
}
