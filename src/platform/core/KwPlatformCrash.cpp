/*
 * Turns fatal signals and std::terminate into Win32-style exception records and hands them to one
 * process-wide filter. The first SetUnhandledExceptionFilter call starts a watchdog thread and
 * installs the handlers; a fault then passes the guard in EnterFilter, which also wakes the
 * watchdog, fills the static record and context, and runs the filter on the faulting thread. The
 * guard must come first, because those statics have no lock of their own. The module functions
 * walk the loader's list, so that an address can be reported as module, segment and offset.
 */
#include "KwPlatformCrash.h"

#include <link.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>

namespace {

const int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP};
// Room for a filter that formats a report with the framework log.
constexpr size_t kAltStackSize = 512 * 1024;
constexpr DWORD kDefaultWatchdogMs = 120000;

// Atomic because a handler on one thread may load it while another thread exchanges it.
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> g_filter{nullptr};
std::atomic<UINT> g_errorMode{0};
// Set by EnterFilter and cleared only when a filter answers EXCEPTION_CONTINUE_EXECUTION; on the
// other ways out the process is ending.
std::atomic<bool> g_inFilter{false};
std::once_flag g_installOnce;
// A semaphore rather than a condition variable, since sem_post may be called from a signal
// handler.
sem_t g_watchdogStart;
// Install sets this before it creates the watchdog thread, so that thread can read it without a
// lock.
DWORD g_watchdogMs = kDefaultWatchdogMs;

// Written only by the one thread that passed the re-entrance guard.
EXCEPTION_RECORD g_record;
CONTEXT g_context;
EXCEPTION_POINTERS g_pointers;

const KwPlatformModuleInfo* g_testModules = nullptr;
int g_testModuleCount = 0;

// Owns the alternate signal stack of one thread; as a thread_local, its destructor takes the stack
// down when the thread ends.
struct CKwAltStack
{
    // Start of the whole mapping, guard page included. Null means this thread has no alternate
    // stack from here, which both the start and the end function test first.
    void* m_memory = nullptr;
    ULONG_PTR m_stackLow = 0; // lowest address of the thread's own stack, 0 when unknown
    ~CKwAltStack() { KwPlatformCrashThreadEnd(); }
};
thread_local CKwAltStack t_altStack;

void* WatchdogMain(void*)
{
    while (sem_wait(&g_watchdogStart) != 0 && errno == EINTR) {
    }
    // Splits milliseconds into seconds and nanoseconds: 2500 gives 2 s and 500,000,000 ns.
    timespec wait{static_cast<time_t>(g_watchdogMs / 1000), static_cast<long>(g_watchdogMs % 1000) * 1000000L};
    // clock_nanosleep returns its error instead of setting errno. It writes the time left back
    // into wait, so an interrupted sleep goes on with the remainder and does not start over.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &wait, &wait) == EINTR) {
    }
    static const char kLine[] = "crash filter did not finish in time\n";
    ssize_t ignored = ::write(2, kLine, sizeof(kLine) - 1);
    (void)ignored;
    // _exit runs no exit handlers or static destructors, which could block on a lock the faulting
    // thread holds.
    _exit(255);
}

bool IsStackOverflow(ULONG_PTR aAddress, ULONG_PTR aStackPointer)
{
    // A push or call below the guard faults just under the stack pointer; with the thread's bounds known, an address
    // in the guard region below the stack says the same.
    if (aAddress <= aStackPointer + 256 && aStackPointer - aAddress <= 65536)
        return true;
    // The window runs from 1 MiB below the stack's lowest address to the end of its first 4096
    // bytes. With low at 0x7f0000800000, addresses 0x7f0000700000 to 0x7f0000800fff count as
    // overflow. A low of 0 means the bounds are unknown and the test is skipped.
    ULONG_PTR low = t_altStack.m_stackLow;
    return low != 0 && aAddress < low + 4096 && aAddress + 1024 * 1024 >= low;
}

// Maps the signal, and for some signals its si_code, to a Win32 exception code. aStackPointer must
// be that of the faulting code, not the handler's, as it separates a stack overflow from another
// bad access.
DWORD CodeOf(int aSignal, const siginfo_t* aInfo, ULONG_PTR aStackPointer)
{
    switch (aSignal) {
    case SIGSEGV:
        return IsStackOverflow(reinterpret_cast<ULONG_PTR>(aInfo->si_addr), aStackPointer) ? EXCEPTION_STACK_OVERFLOW
                                                                                           : EXCEPTION_ACCESS_VIOLATION;
    case SIGILL:
        return aInfo->si_code == ILL_PRVOPC ? EXCEPTION_PRIV_INSTRUCTION : EXCEPTION_ILLEGAL_INSTRUCTION;
    case SIGFPE:
        switch (aInfo->si_code) {
        case FPE_INTDIV:
            return EXCEPTION_INT_DIVIDE_BY_ZERO;
        case FPE_INTOVF:
            return EXCEPTION_INT_OVERFLOW;
        case FPE_FLTDIV:
            return EXCEPTION_FLT_DIVIDE_BY_ZERO;
        case FPE_FLTOVF:
            return EXCEPTION_FLT_OVERFLOW;
        case FPE_FLTUND:
            return EXCEPTION_FLT_UNDERFLOW;
        case FPE_FLTRES:
            return EXCEPTION_FLT_INEXACT_RESULT;
        // Takes FPE_FLTINV and every si_code not listed above.
        default:
            return EXCEPTION_FLT_INVALID_OPERATION;
        }
    case SIGBUS:
        return EXCEPTION_DATATYPE_MISALIGNMENT;
    // SIGTRAP ends up here, the one signal in kCrashSignals without a case of its own.
    default:
        return EXCEPTION_BREAKPOINT;
    }
}

// Copies the registers the kernel saved at the fault. Fields not assigned here keep what the
// caller put there, so OnCrashSignal zeroes the context first.
void FillContext(const ucontext_t* aContext, CONTEXT* aOut)
{
    const greg_t* r = aContext->uc_mcontext.gregs;
    aOut->Rip = static_cast<ULONGLONG>(r[REG_RIP]);
    aOut->Rsp = static_cast<ULONGLONG>(r[REG_RSP]);
    aOut->Rbp = static_cast<ULONGLONG>(r[REG_RBP]);
    aOut->Rax = static_cast<ULONGLONG>(r[REG_RAX]);
    aOut->Rbx = static_cast<ULONGLONG>(r[REG_RBX]);
    aOut->Rcx = static_cast<ULONGLONG>(r[REG_RCX]);
    aOut->Rdx = static_cast<ULONGLONG>(r[REG_RDX]);
    aOut->Rsi = static_cast<ULONGLONG>(r[REG_RSI]);
    aOut->Rdi = static_cast<ULONGLONG>(r[REG_RDI]);
    aOut->R8 = static_cast<ULONGLONG>(r[REG_R8]);
    aOut->R9 = static_cast<ULONGLONG>(r[REG_R9]);
    aOut->R10 = static_cast<ULONGLONG>(r[REG_R10]);
    aOut->R11 = static_cast<ULONGLONG>(r[REG_R11]);
    aOut->R12 = static_cast<ULONGLONG>(r[REG_R12]);
    aOut->R13 = static_cast<ULONGLONG>(r[REG_R13]);
    aOut->R14 = static_cast<ULONGLONG>(r[REG_R14]);
    aOut->R15 = static_cast<ULONGLONG>(r[REG_R15]);
    aOut->EFlags = static_cast<DWORD>(r[REG_EFL]);
    // REG_CSGSFS packs cs, gs and fs in its low three 16-bit fields; the kernel keeps no ss, ds or es for user code.
    ULONGLONG segments = static_cast<ULONGLONG>(r[REG_CSGSFS]);
    // For example, 0x0000000200010033 gives cs 0x33, gs 1 and fs 2.
    aOut->SegCs = static_cast<WORD>(segments & 0xFFFF);
    aOut->SegGs = static_cast<WORD>((segments >> 16) & 0xFFFF);
    aOut->SegFs = static_cast<WORD>((segments >> 32) & 0xFFFF);
}

// Passes the guard (or ends the process) and starts the watchdog.
void EnterFilter()
{
    // exchange returns the old value, so of several threads faulting together exactly one sees
    // false and goes on; the others end the process here.
    if (g_inFilter.exchange(true)) {
        static const char kLine[] = "second fault while reporting a crash\n";
        ssize_t ignored = ::write(2, kLine, sizeof(kLine) - 1);
        (void)ignored;
        _exit(255);
    }
    sem_post(&g_watchdogStart);
}

// Runs on the faulting thread, on its alternate stack if it has one. The context is filled before
// the code is chosen, because CodeOf needs the saved Rsp.
void OnCrashSignal(int aSignal, siginfo_t* aInfo, void* aContext)
{
    EnterFilter();
    const ucontext_t* context = static_cast<const ucontext_t*>(aContext);
    std::memset(&g_record, 0, sizeof(g_record));
    std::memset(&g_context, 0, sizeof(g_context));
    FillContext(context, &g_context);
    g_record.ExceptionCode = CodeOf(aSignal, aInfo, static_cast<ULONG_PTR>(g_context.Rsp));
    g_record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    g_record.ExceptionAddress = reinterpret_cast<LPVOID>(g_context.Rip);
    // For these two signals parameter 0 is 1 for a write and 0 otherwise, and parameter 1 is the
    // address touched. For the other signals the count stays 0 from the memset.
    if (aSignal == SIGSEGV || aSignal == SIGBUS) {
        g_record.NumberParameters = 2;
        // Bit 1 of the page-fault error code is set for a write.
        g_record.ExceptionInformation[0] = (context->uc_mcontext.gregs[REG_ERR] & 2) != 0 ? 1 : 0;
        g_record.ExceptionInformation[1] = reinterpret_cast<ULONG_PTR>(aInfo->si_addr);
    }
    g_pointers.ExceptionRecord = &g_record;
    g_pointers.ContextRecord = &g_context;
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    LONG verdict = filter != nullptr ? filter(&g_pointers) : EXCEPTION_CONTINUE_SEARCH;
    // Returning lets the kernel restore the registers it saved and run the faulting instruction
    // again, so the filter must have removed the cause. The guard is released first, so that a
    // later fault can be reported too.
    if (verdict == EXCEPTION_CONTINUE_EXECUTION) {
        g_inFilter.store(false);
        return;
    }
    // Nobody handled it: the default action ends the process as without a filter.
    struct sigaction fallback
    {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(aSignal, &fallback, nullptr);
    // SA_NODEFER left the signal unblocked, so with the default action restored this raise takes
    // effect at once and the parent sees the process end by the original signal.
    raise(aSignal);
}

// The terminate handler has no saved signal context, so it takes its own return address, frame
// address and the address of a local as Rip, Rbp and Rsp; the other registers stay 0. The filter's
// answer is ignored, since a terminate handler must not return.
[[noreturn]] void OnTerminate()
{
    EnterFilter();
    std::memset(&g_record, 0, sizeof(g_record));
    std::memset(&g_context, 0, sizeof(g_context));
    g_context.Rip = reinterpret_cast<ULONGLONG>(__builtin_return_address(0));
    g_context.Rbp = reinterpret_cast<ULONGLONG>(__builtin_frame_address(0));
    ULONGLONG here = 0;
    g_context.Rsp = reinterpret_cast<ULONGLONG>(&here);
    // current_exception is null when std::terminate was called with no exception being handled;
    // that case is reported as a breakpoint.
    g_record.ExceptionCode = std::current_exception() != nullptr ? EXCEPTION_CPP_UNCAUGHT : EXCEPTION_BREAKPOINT;
    g_record.ExceptionFlags = EXCEPTION_NONCONTINUABLE;
    g_record.ExceptionAddress = reinterpret_cast<LPVOID>(g_context.Rip);
    g_pointers.ExceptionRecord = &g_record;
    g_pointers.ContextRecord = &g_context;
    LPTOP_LEVEL_EXCEPTION_FILTER filter = g_filter.load();
    if (filter != nullptr)
        filter(&g_pointers);
    // Restores the default action so that a SIGABRT handler of the program does not run; the _exit
    // below covers a raise that comes back.
    signal(SIGABRT, SIG_DFL);
    raise(SIGABRT);
    _exit(255);
}

// Runs once, under g_installOnce. The semaphore has to exist before the handlers do, because
// EnterFilter posts it.
void Install()
{
    const char* watchdog = getenv("KW_CRASH_WATCHDOG_MS");
    if (watchdog != nullptr && *watchdog != '\0') {
        long ms = std::strtol(watchdog, nullptr, 10);
        // Takes 1 ms to one hour. Text without a leading number parses as 0 and, like a negative
        // value, leaves the default in place.
        if (ms > 0 && ms <= 3600000)
            g_watchdogMs = static_cast<DWORD>(ms);
    }
    sem_init(&g_watchdogStart, 0, 0);
    pthread_t thread;
    // If the thread cannot be made, crashes are still reported, but without a time limit.
    if (pthread_create(&thread, nullptr, &WatchdogMain, nullptr) == 0)
        pthread_detach(thread);
    struct sigaction action
    {};
    action.sa_sigaction = &OnCrashSignal;
    // NODEFER: a fault inside the filter comes back here and meets the guard instead of killing the process.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int signalNumber : kCrashSignals)
        sigaction(signalNumber, &action, nullptr);
    std::set_terminate(&OnTerminate);
}

// Question and answer of one FindSegment walk: the first three fields are set by the caller, the
// rest keep their zeros when no segment matches.
struct CKwFindModule
{
    ULONG_PTR m_address;
    char* m_name;
    SIZE_T m_nameSize;
    ULONG_PTR m_base = 0;
    DWORD m_section = 0;
    ULONG_PTR m_offset = 0;
    bool m_found = false;
};

// Cuts the name to fit and always ends it with a NUL: "libc" into 4 bytes gives "lib". A null name
// gives an empty string.
void CopyName(char* aOut, SIZE_T aSize, const char* aName)
{
    if (aOut == nullptr || aSize == 0)
        return;
    SIZE_T i = 0;
    for (; aName != nullptr && aName[i] != '\0' && i + 1 < aSize; ++i)
        aOut[i] = aName[i];
    aOut[i] = '\0';
}

// The main program has an empty name in the loader's list; its path is read once, before any crash.
const char* ProgramPath()
{
    static char path[MAX_PATH] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
        // readlink adds no NUL, so it is placed at the returned length; a failure gives an empty
        // path.
        path[n > 0 ? n : 0] = '\0';
    });
    return path;
}

struct CKwVisit
{
    KwPlatformModuleVisitor m_visitor;
    void* m_context;
    bool m_stopped = false;
};

// Called by dl_iterate_phdr for each module; a nonzero return ends the walk. The size is the
// highest segment end relative to the load base: segments at 0 with 0x1000 bytes and at 0x2000
// with 0x800 bytes give 0x2800.
int VisitLoaded(dl_phdr_info* aInfo, size_t, void* aData)
{
    CKwVisit& visit = *static_cast<CKwVisit*>(aData);
    if (visit.m_stopped)
        return 1;
    ULONG_PTR end = 0;
    for (int i = 0; i < aInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = aInfo->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && header.p_vaddr + header.p_memsz > end)
            end = header.p_vaddr + header.p_memsz;
    }
    if (end == 0)
        return 0;
    const char* name = aInfo->dlpi_name != nullptr && aInfo->dlpi_name[0] != '\0' ? aInfo->dlpi_name : ProgramPath();
    KwPlatformModuleInfo module{name, static_cast<ULONG_PTR>(aInfo->dlpi_addr), end};
    if (!visit.m_visitor(module, visit.m_context)) {
        visit.m_stopped = true;
        return 1;
    }
    return 0;
}

int FindSegment(dl_phdr_info* aInfo, size_t, void* aData)
{
    CKwFindModule& find = *static_cast<CKwFindModule*>(aData);
    DWORD index = 0;
    for (int i = 0; i < aInfo->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = aInfo->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        // Counts loadable segments only and before the test, so the first is 1 and 0 is left to
        // mean not found. With base 0x10000 and a second segment at 0x2000, address 0x12345 gives
        // section 2, offset 0x345.
        ++index;
        ULONG_PTR start = aInfo->dlpi_addr + header.p_vaddr;
        if (find.m_address >= start && find.m_address < start + header.p_memsz) {
            find.m_found = true;
            find.m_base = aInfo->dlpi_addr;
            find.m_section = index;
            find.m_offset = find.m_address - start;
            const char* name =
                aInfo->dlpi_name != nullptr && aInfo->dlpi_name[0] != '\0' ? aInfo->dlpi_name : ProgramPath();
            CopyName(find.m_name, find.m_nameSize, name);
            return 1;
        }
    }
    return 0;
}

} // namespace

LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER aFilter)
{
    // Caches the path now, so that a lookup during a crash only reads it.
    ProgramPath();
    std::call_once(g_installOnce, &Install);
    KwPlatformCrashThreadStart();
    // Published last, when handlers and this thread's alternate stack have been set up; a fault
    // before this line still meets the previous filter.
    return g_filter.exchange(aFilter);
}

UINT WINAPI SetErrorMode(UINT aMode)
{
    return g_errorMode.exchange(aMode);
}

void WINAPI ExitProcess(UINT aCode)
{
    _exit(static_cast<int>(aCode & 0xFF));
}

// Does nothing when the thread already has its stack. On failure m_memory stays null, so a later
// call tries again.
void KwPlatformCrashThreadStart()
{
    CKwAltStack& own = t_altStack;
    if (own.m_memory != nullptr)
        return;
    // A guard page under the alternate stack: a filter that overflows it faults into the guard, not other memory.
    void* memory =
        mmap(nullptr, kAltStackSize + 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, 4096, PROT_NONE);
    stack_t stack{};
    // The stack grows down, so the guard page is the lowest page of the mapping and ss_sp starts
    // just above it.
    stack.ss_sp = static_cast<char*>(memory) + 4096;
    stack.ss_size = kAltStackSize;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, kAltStackSize + 4096);
        return;
    }
    own.m_memory = memory;
    // Looks up the lowest address of the thread's normal stack for IsStackOverflow; if this fails,
    // the bound stays 0.
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        void* low = nullptr;
        size_t size = 0;
        if (pthread_attr_getstack(&attr, &low, &size) == 0)
            own.m_stackLow = reinterpret_cast<ULONG_PTR>(low);
        pthread_attr_destroy(&attr);
    }
}

void KwPlatformCrashThreadEnd()
{
    CKwAltStack& own = t_altStack;
    if (own.m_memory == nullptr)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    // Must come before the munmap, or a signal arriving in between would be delivered onto
    // unmapped memory.
    sigaltstack(&off, nullptr);
    munmap(own.m_memory, kAltStackSize + 4096);
    own.m_memory = nullptr;
}

bool KwPlatformCrashInFilter()
{
    return g_inFilter.load();
}

void KwPlatformEnumModules(KwPlatformModuleVisitor aVisitor, void* aContext)
{
    if (aVisitor == nullptr)
        return;
    if (g_testModules != nullptr) {
        for (int i = 0; i < g_testModuleCount; ++i) {
            if (!aVisitor(g_testModules[i], aContext))
                return;
        }
        return;
    }
    CKwVisit visit{aVisitor, aContext};
    dl_iterate_phdr(&VisitLoaded, &visit);
}

BOOL KwPlatformModuleOfAddress(ULONG_PTR aAddress, char* aName, SIZE_T aNameSize, ULONG_PTR* aBase, DWORD* aSection,
                               ULONG_PTR* aOffset)
{
    CKwFindModule find{aAddress, aName, aNameSize};
    // Empties the name first, because FindSegment writes it only on a hit. The lookup asks the
    // loader even while a test module list is set.
    CopyName(aName, aNameSize, "");
    dl_iterate_phdr(&FindSegment, &find);
    if (aBase != nullptr)
        *aBase = find.m_base;
    if (aSection != nullptr)
        *aSection = find.m_section;
    if (aOffset != nullptr)
        *aOffset = find.m_offset;
    return find.m_found ? TRUE : FALSE;
}

void KwPlatformSetTestModules(const KwPlatformModuleInfo* aModules, int aCount)
{
    g_testModules = aModules;
    g_testModuleCount = aModules != nullptr ? aCount : 0;
}
