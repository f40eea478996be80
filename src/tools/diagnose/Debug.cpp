/*
 * Gathers facts about the computer and the conference, logs them on request, and turns an
 * unhandled exception into a written report before it ends the process. Options are kept in static
 * members, so they can be set before Start installs the filter. Start also logs the computer
 * block, and that fills the static facts the filter later prints. On a crash DebugInfo writes
 * memory, registers and the frame chain, closes the conference mutex, reports the chained
 * exception records, and only then asks the user about feedback. Destory takes the filter out and
 * deletes the object, but leaves the stored options as they are.
 */
#include "Debug.h"

#include <fcntl.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cpuid.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformLocale.h"
#include "KwPlatformMessageBox.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "internal/DebugText.h"

CDebug* CDebug::m_pDebug = nullptr;
// The filter that was in place before Start, or null if there was none. Whether a filter is
// installed is told by m_bStarted, not by this pointer.
LPTOP_LEVEL_EXCEPTION_FILTER CDebug::m_pPre = nullptr;
CKwDebugConfInfo CDebug::m_ConfInfo = {};
char CDebug::m_pszWebURL[200] = {};
// Handed over through option 2 and not duplicated here. ImgStackWalk closes it during a crash, so
// after SetOption this class may be the one that ends the handle.
HANDLE CDebug::m_confMutex = nullptr;
char CDebug::m_pAppLog[260] = {};
bool CDebug::m_bStarted = false;

namespace {

const char kDash[] = "----------------------------------------------------------------------";

// What the crash report needs of the computer, gathered before any crash: the filter must not allocate or ask
// the resolver.
struct CKwComputerFacts
{
    char m_szOS[128];
    char m_szIP[64];
    char m_szCPU[80];
    char m_szDrives[1024];
    char m_szFont[64];
};
// Refilled by each WriteComputerInfo and read by DealExcep, so a crash report shows the drives and
// addresses as they were at the last refill. Memory figures are not kept here, because they are
// read anew for each report.
CKwComputerFacts g_facts;

// Cuts text that does not fit and always ends it with a zero byte, as long as aSize is not 0. A
// null text becomes an empty one, so callers can pass optional fields without a test.
void CopyBounded(char* aOut, size_t aSize, const char* aText)
{
    std::snprintf(aOut, aSize, "%s", aText != nullptr ? aText : "");
}

// Allocates (the drive list is a CKwString) and queries the system, so it belongs in
// WriteComputerInfo and must not be called from the crash filter.
void GatherFacts()
{
    CDebug::GetSystemOS(g_facts.m_szOS);
    CDebug::GetComputerIP(g_facts.m_szIP);
    CDebug::GetCPUInfo(g_facts.m_szCPU);
    CKwString drives;
    CDebug::GetDriverInfo(drives);
    CopyBounded(g_facts.m_szDrives, sizeof(g_facts.m_szDrives), drives.c_str());
    CDebug::CheckFont(g_facts.m_szFont);
}

// All values are in bytes. They stay 0 when /proc/meminfo cannot be opened or a key is not in it.
struct CKwMemory
{
    unsigned long long m_total = 0, m_free = 0, m_swapTotal = 0, m_swapFree = 0;
};

// From /proc/meminfo with a read into a buffer of its own (no stdio, no allocation).
CKwMemory ReadMemory()
{
    CKwMemory memory;
    // Static, so the 4 KB do not come off a stack that may be almost used up when the crash filter
    // calls. In return, all callers share the one buffer.
    static char text[4096];
    int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return memory;
    ssize_t n = ::read(fd, text, sizeof(text) - 1);
    ::close(fd);
    // A failed read gives -1 and an empty file 0. Both end the text at its start, so no key is
    // found and the zeros stay. The read leaves one byte free for this terminator.
    text[n > 0 ? n : 0] = '\0';
    struct
    {
        const char* m_key;
        unsigned long long* m_value;
    } keys[] = {{"MemTotal:", &memory.m_total},
                {"MemAvailable:", &memory.m_free},
                {"SwapTotal:", &memory.m_swapTotal},
                {"SwapFree:", &memory.m_swapFree}};
    // The number after a key is in kB and strtoull skips the blanks before it: "MemTotal: 16384000
    // kB" becomes 16384000 * 1024 bytes, which callers shift right by 20 to print 16000 MB. The
    // colon in the key keeps longer names with the same beginning from matching.
    for (auto& key : keys) {
        const char* at = std::strstr(text, key.m_key);
        if (at != nullptr)
            *key.m_value = std::strtoull(at + std::strlen(key.m_key), nullptr, 10) * 1024ULL;
    }
    return memory;
}

bool ContainsBytes(const char* aText, const char* aWord)
{
    return std::strstr(aText, aWord) != nullptr;
}

struct CKwModuleListing
{
    char m_line[1024];
};

// Enumeration callback that logs one module. It returns true for skipped modules too, so the
// enumeration goes on to the next one.
bool ListOne(const KwPlatformModuleInfo& aModule, void* aContext)
{
    CKwModuleListing& listing = *static_cast<CKwModuleListing*>(aContext);
    const char* name = aModule.m_name != nullptr ? aModule.m_name : "";
    const char* slash = std::strrchr(name, '/');
    const char* backslash = std::strrchr(name, '\\');
    // Takes the part after the last separator of either kind: "/usr/lib/libm.so" gives "libm.so"
    // and "C:\a\b.dll" gives "b.dll". With no separator both pointers are null and the whole name
    // is used.
    const char* bare = slash > backslash ? slash + 1 : (backslash != nullptr ? backslash + 1 : name);
    std::snprintf(listing.m_line, sizeof(listing.m_line),
                  "ModuleName: %s\n     Executable: %s\n     BaseAddress: 0x%016llX\n", bare, name,
                  static_cast<unsigned long long>(aModule.m_base));
    // Modules of the system itself say nothing about the client's fault.
    if (!ContainsBytes(listing.m_line, "system32") && !ContainsBytes(listing.m_line, "WINDOWS"))
        KwDebugLine("%s", listing.m_line);
    return true;
}

unsigned long long U(ULONGLONG aValue)
{
    return static_cast<unsigned long long>(aValue);
}

} // namespace

// Creates the object at first use without a lock, so the first call should not race with another
// thread. After Destory the next call makes a new object.
CDebug* CDebug::Instance()
{
    if (m_pDebug == nullptr)
        m_pDebug = new CDebug;
    return m_pDebug;
}

// The meaning of aValue depends on the option: 0 takes a CKwDebugConfRecord, 1 a zero-ended
// address, 2 the mutex handle itself rather than a pointer to it. Nothing checks the type, so a
// wrong pairing is read as the wrong memory.
int CDebug::SetOption(WORD aOption, void* aValue)
{
    switch (aOption) {
    case 0: {
        const CKwDebugConfRecord* info = static_cast<const CKwDebugConfRecord*>(aValue);
        if (info == nullptr)
            return KW_DEBUG_BAD_OPTION;
        // The texts are copied, so the caller may free its strings after the call. Overlong ones
        // are cut without an error, unlike the web address below.
        CopyBounded(m_ConfInfo.szConfID, sizeof(m_ConfInfo.szConfID), info->pszConfID);
        CopyBounded(m_ConfInfo.szServer, sizeof(m_ConfInfo.szServer), info->pszServer);
        CopyBounded(m_ConfInfo.szUserName, sizeof(m_ConfInfo.szUserName), info->pszUserName);
        CopyBounded(m_ConfInfo.szEMail, sizeof(m_ConfInfo.szEMail), info->pszEMail);
        CopyBounded(m_ConfInfo.szUserRole, sizeof(m_ConfInfo.szUserRole), info->pszUserRole);
        m_ConfInfo.nUserID = info->nUserID;
        m_ConfInfo.nUserNodeID = info->nUserNodeID;
        m_ConfInfo.nSiteID = info->nSiteID;
        m_ConfInfo.nConfType = info->nConfType;
        m_ConfInfo.nReserved = info->nReserved;
        return KW_DEBUG_OK;
    }
    case 1: {
        const char* url = static_cast<const char*>(aValue);
        if (url == nullptr)
            url = "";
        // The buffer holds 200 bytes with the terminator, so 199 characters are accepted and 200
        // are refused. A cut address would lead somewhere else, so the old one stays. Null counts
        // as an empty address and clears it.
        if (std::strlen(url) >= sizeof(m_pszWebURL)) {
            KW_ERROR_TRACE("CDebug::SetOption, web address refused, length=" << std::strlen(url));
            return KW_DEBUG_TOO_LONG;
        }
        CopyBounded(m_pszWebURL, sizeof(m_pszWebURL), url);
        return KW_DEBUG_OK;
    }
    case 2:
        m_confMutex = static_cast<HANDLE>(aValue);
        return KW_DEBUG_OK;
    default:
        return KW_DEBUG_BAD_OPTION;
    }
}

// Answers only option 2, through an int: 1 when no mutex is held, 0 when one is. For other options
// aValue is left untouched, so the caller should set it beforehand.
void CDebug::GetOption(WORD aOption, void* aValue)
{
    if (aOption == 2 && aValue != nullptr)
        *static_cast<int*>(aValue) = m_confMutex == nullptr ? 1 : 0;
}

// A second call does nothing until Destory has run. Without that test the second call would store
// DebugInfo itself in m_pPre as the earlier filter.
void CDebug::Start()
{
    if (m_bStarted)
        return;
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The crash box and the report take their texts from memory that is ready before any fault.
    KwDebugLoadTexts();
    m_pPre = SetUnhandledExceptionFilter(&CDebug::DebugInfo);
    // Set before the computer information is gathered, because DebugInfo writes no report while
    // this is false. A fault during the gathering is thus reported too, with the facts collected
    // so far.
    m_bStarted = true;
    WriteComputerInfo(0);
}

// Deletes the object it is called on, so neither this method nor its caller may touch the object
// afterwards. Clearing m_bStarted lets a later Start install the filter again.
void CDebug::Destory()
{
    SetErrorMode(0);
    SetUnhandledExceptionFilter(nullptr);
    m_pPre = nullptr;
    m_bStarted = false;
    CDebug* debug = m_pDebug;
    m_pDebug = nullptr;
    delete debug;
}

// Gives back the reference first and then closes the site, the same order as the failure path of
// InitAsyncSite. An object that never opened a site has nothing to do here.
CDebug::~CDebug()
{
    if (m_siteClient == nullptr)
        return;
    m_siteClient->ReleaseReference();
    if (IHttpClient* http = IHttpClient::Instance())
        http->CloseSite(m_siteClient);
    m_siteClient = nullptr;
}

// The address must have been set through option 1 before this call, since it is handed to InitSite
// here and a later change does not reach a site that is already open.
int CDebug::InitAsyncSite()
{
    if (m_siteClient != nullptr)
        return 0;
    IHttpClient* http = IHttpClient::Instance();
    if (http == nullptr)
        return KW_DEBUG_NO_HTTP_CLIENT;
    int ret = http->InitSite(m_pszWebURL, m_siteClient);
    if (ret != 0) {
        KW_ERROR_TRACE("CDebug::InitAsyncSite, initsite failed. ret=" << ret << ",m_siteClient="
                                                                      << reinterpret_cast<uintptr_t>(m_siteClient));
        return ret;
    }
    ret = m_siteClient->OpenWith(this);
    if (ret != 0) {
        KW_ERROR_TRACE("CDebug::InitAsyncSite, OpenWith failed. ret=" << ret);
        // Undoes InitSite when opening fails. The null afterwards matters twice: the destructor
        // does not release the site again, and a later call tries afresh instead of reporting an
        // open site.
        m_siteClient->ReleaseReference();
        http->CloseSite(m_siteClient);
        m_siteClient = nullptr;
        return ret;
    }
    return 0;
}

// The result only chooses the log level: 0 goes out as information, anything else as a warning
// with its code.
int CDebug::OnRequest(unsigned long aRequest, int aResult, CKwString& aContent)
{
    if (aResult == 0)
        KW_INFO_TRACE("CDebug::OnRequest, hRequest=" << aRequest << ", aContent=" << aContent.c_str());
    else
        KW_WARNING_TRACE("CDebug::OnRequest, hRequest=" << aRequest << ", ret=" << aResult
                                                        << ", aContent=" << aContent.c_str());
    return 0;
}

// Writes two entries, a local time stamp and then the text. A null text is logged as an empty
// entry.
void CDebug::WriteLog(WORD, const char* aText)
{
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[96];
    std::snprintf(stamp, sizeof(stamp), "Diagnose Date: %d-%d-%d %d:%d:%d \n", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    KW_INFO_TRACE(stamp);
    KW_INFO_TRACE((aText != nullptr ? aText : ""));
}

// Refreshes g_facts as a side effect, and the crash report depends on that. With 0 only system,
// address, processor and memory are logged; any other value adds the conference, drives and font.
void CDebug::WriteComputerInfo(int aWithConference)
{
    GatherFacts();
    CKwMemory memory = ReadMemory();
    char line[4096];
    CKwString text = "Computer Info \n";
    // A getter that found nothing leaves its text empty, and skipping it avoids a blank line in
    // the block.
    for (const char* piece : {g_facts.m_szOS, g_facts.m_szIP, g_facts.m_szCPU}) {
        if (*piece != '\0') {
            text += piece;
            text += "\n";
        }
    }
    // The shift to MB comes before the cast to int: 16 GB in bytes would not fit an int, but 16384
    // MB does.
    std::snprintf(line, sizeof(line), "physics Memory Account: %d MB \r\nusable physics Memory: %d MB \r\n",
                  static_cast<int>(memory.m_total >> 20), static_cast<int>(memory.m_free >> 20));
    text += line;
    if (aWithConference) {
        const CKwDebugConfInfo& c = m_ConfInfo;
        std::snprintf(line, sizeof(line),
                      "Conference Info \nConfID: %s \nConfType: %d \nQuenSvrIP: %s \nSiteID: %d \nUserName: %s \n"
                      "UserID: %d \nUserNodeID: %d \nUserRole: %s \nEMail: %s \nLanguageID: 0x%04x \n",
                      c.szConfID, c.nConfType, c.szServer, c.nSiteID, c.szUserName, c.nUserID, c.nUserNodeID,
                      c.szUserRole, c.szEMail, static_cast<unsigned>(GetSystemDefaultLangID()));
        text += line;
        text += "Driver Info: \n\t\tDisk Space\tUsable Space\n";
        text += g_facts.m_szDrives;
        text += " \n";
        text += g_facts.m_szFont;
    }
    KW_INFO_TRACE(text.c_str());
}

// Returns string literals from a fixed table, so it needs no allocation and is fit for the crash
// filter. 0xC0000005 gives "ACCESS_VIOLATION"; a code not in the table gives "UNKNOWN".
const char* CDebug::ExceptionName(DWORD aCode)
{
    static const struct
    {
        DWORD m_code;
        const char* m_name;
    } kNames[] = {
        {0x80000001, "GUARD_PAGE"},
        {0x80000002, "DATATYPE_MISALIGNMENT"},
        {0x80000003, "BREAKPOINT"},
        {0x80000004, "SINGLE_STEP"},
        {0xC0000005, "ACCESS_VIOLATION"},
        {0xC0000006, "IN_PAGE_ERROR"},
        {0xC0000008, "INVALID_HANDLE"},
        {0xC000001D, "ILLEGAL_INSTRUCTION"},
        {0xC0000025, "NONCONTINUABLE_EXCEPTION"},
        {0xC0000026, "INVALID_DISPOSITION"},
        {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
        {0xC000008D, "FLT_DENORMAL_OPERAND"},
        {0xC000008E, "FLT_DIVIDE_BY_ZERO"},
        {0xC000008F, "FLT_INEXACT_RESULT"},
        {0xC0000090, "FLT_INVALID_OPERATION"},
        {0xC0000091, "FLT_OVERFLOW"},
        {0xC0000092, "FLT_STACK_CHECK"},
        {0xC0000093, "FLT_UNDERFLOW"},
        {0xC0000094, "INT_DIVIDE_BY_ZERO"},
        {0xC0000095, "INT_OVERFLOW"},
        {0xC0000096, "PRIV_INSTRUCTION"},
        {0xC00000FD, "STACK_OVERFLOW"},
        // No system message table here: the code that program code throws gets a name of its own.
        {0xE06D7363, "CPP_EXCEPTION"},
    };
    for (const auto& entry : kNames) {
        if (entry.m_code == aCode)
            return entry.m_name;
    }
    return "UNKNOWN";
}

// Runs in the crashed process, so its larger buffers are static and its texts were loaded by
// Start. The order is deliberate: everything that can be written without waiting comes first, the
// dialog and the network last. Once started it does not return but ends the process.
LONG WINAPI CDebug::DebugInfo(EXCEPTION_POINTERS* aPointers)
{
    // Start set the filter, so a report is written whether or not a filter was there before it.
    if (!m_bStarted)
        return EXCEPTION_EXECUTE_HANDLER;
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    static char message[512];
    std::snprintf(message, sizeof(message), "[%04d-%02d-%02d %02d:%02d:%02d] %s", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, KwDebugText(1115));
    KwDebugLine("Client Crash ********************************************************* ");
    KwDebugLine("GenerateExceptionReport Enter");
    // Either pointer may be missing. Registers and call stack need both, while the DealExcep loop
    // below needs only the record.
    const EXCEPTION_RECORD* record = aPointers != nullptr ? aPointers->ExceptionRecord : nullptr;
    const CONTEXT* context = aPointers != nullptr ? aPointers->ContextRecord : nullptr;
    if (record != nullptr && context != nullptr) {
        CKwMemory memory = ReadMemory();
        KwDebugLine("Total Physical Memory: %dMB, Free Physical Memory: %dMB", static_cast<int>(memory.m_total >> 20),
                    static_cast<int>(memory.m_free >> 20));
        KwDebugLine("Total Page File: %dMB, Free Page File: %dMB", static_cast<int>(memory.m_swapTotal >> 20),
                    static_cast<int>(memory.m_swapFree >> 20));
        // Virtual memory is reported as physical memory plus swap: 16000 MB and 2000 MB give 18000
        // MB.
        KwDebugLine("Total Virtual Memory: %dMB, Free Virtual Memory: %dMB",
                    static_cast<int>((memory.m_total + memory.m_swapTotal) >> 20),
                    static_cast<int>((memory.m_free + memory.m_swapFree) >> 20));
        KwDebugLine("%s", kDash);
        static char module[MAX_PATH];
        DWORD section = 0;
        ULONG_PTR base = 0, offset = 0;
        ULONG_PTR address = reinterpret_cast<ULONG_PTR>(record->ExceptionAddress);
        KwPlatformModuleOfAddress(address, module, sizeof(module), &base, &section, &offset);
        KwDebugLine("Exception code: %08X %s", record->ExceptionCode, ExceptionName(record->ExceptionCode));
        KwDebugLine("Exception addr: %016llX %02X:%08llX %s", static_cast<unsigned long long>(address), section,
                    static_cast<unsigned long long>(offset), module);
        KwDebugLine("%s", kDash);
        KwDebugLine("Registers:");
        KwDebugLine("EAX:%016llX EBX:%016llX ECX:%016llX EDX:%016llX ESI:%016llX EDI:%016llX", U(context->Rax),
                    U(context->Rbx), U(context->Rcx), U(context->Rdx), U(context->Rsi), U(context->Rdi));
        KwDebugLine("R8:%016llX R9:%016llX R10:%016llX R11:%016llX R12:%016llX R13:%016llX R14:%016llX R15:%016llX",
                    U(context->R8), U(context->R9), U(context->R10), U(context->R11), U(context->R12), U(context->R13),
                    U(context->R14), U(context->R15));
        KwDebugLine("CS:EIP:%04X:%016llX ", context->SegCs, U(context->Rip));
        KwDebugLine("SS:ESP:%04X:%016llX  EBP:%016llX ", context->SegSs, U(context->Rsp), U(context->Rbp));
        KwDebugLine("DS:%04X  ES:%04X  FS:%04X  GS:%04X ", context->SegDs, context->SegEs, context->SegFs,
                    context->SegGs);
        KwDebugLine("Flags:%08X ", context->EFlags);
        KwDebugLine("%s", kDash);
        WriteCallStack(context);
    }
    KwDebugLine("GenerateExceptionReport Exit");
    // Uses nothing of the context, so a null one is fine here. It must come before the message
    // box, which can stay open for as long as the user likes.
    ImgStackWalk(context);
    // An exception raised while another was handled links to the earlier one. Every record in the
    // chain gets a full DealExcep block, from the newest to the oldest.
    for (const EXCEPTION_RECORD* at = record; at != nullptr; at = at->ExceptionRecord)
        DealExcep(at);
    // The report is in the file: only now the box and the upload, which may wait or fail.
    int answer = MessageBoxA(nullptr, message, KwDebugText(1113), MB_OKCANCEL | MB_ICONQUESTION);
    // Cancel or a closed box skips the upload; the report is already logged either way. Rating 4
    // is above the limit of 3, so the logs are sent along.
    if (answer == IDOK) {
        KwDebugLine("Client Crash: feedback, rating 4");
        _SendFeedBack("Client Crash", "Client Crash", 4);
    }
    ExitProcess(static_cast<UINT>(-1));
}

// Follows saved frame pointers, so it gets only as far as the code on the stack keeps them. The
// context must not be null; DebugInfo checks that before the call.
void CDebug::WriteCallStack(const CONTEXT* aContext)
{
    KwDebugLine("Call stack:");
    KwDebugLine("Address   Frame     Logical addr  Module");
    ULONG_PTR pc = static_cast<ULONG_PTR>(aContext->Rip);
    ULONG_PTR frame = static_cast<ULONG_PTR>(aContext->Rbp);
    static char module[MAX_PATH];
    // The cap of 256 lines keeps a runaway recursion, such as one behind a stack overflow, from
    // flooding the log.
    for (int depth = 0; depth < 256; ++depth) {
        DWORD section = 0;
        ULONG_PTR base = 0, offset = 0;
        KwPlatformModuleOfAddress(pc, module, sizeof(module), &base, &section, &offset);
        KwDebugLine("%016llX  %016llX  %04X:%08llX %s ", static_cast<unsigned long long>(pc),
                    static_cast<unsigned long long>(frame), section, static_cast<unsigned long long>(offset), module);
        // At the frame pointer lie the caller's saved frame pointer and, above it, the return
        // address. The guarded read is needed because the register may hold anything after a
        // crash, and a plain read could fault inside the filter.
        ULONG_PTR pair[2] = {};
        if (KwPlatformReadGuarded(pair, reinterpret_cast<const void*>(frame), sizeof(pair), nullptr) != sizeof(pair))
            break;
        ULONG_PTR next = pair[0];
        pc = pair[1];
        // The stack grows downwards, so a caller's frame must lie higher. From 0x1000 a next frame
        // of 0x1040 is followed, while 0x0FF0 (lower) and 0x1042 (not a multiple of 4) end the
        // walk. Demanding a rise also rules out an endless loop through a damaged chain.
        if (next % 4 != 0 || next <= frame)
            break;
        // Tests that the next frame is readable before moving to it. If it is not, the walk ends
        // without printing the return address just read.
        ULONG_PTR probe[2];
        if (KwPlatformReadGuarded(probe, reinterpret_cast<const void*>(next), sizeof(probe), nullptr) != sizeof(probe))
            break;
        frame = next;
    }
    KwDebugLine("<End of Call Stack>");
    KwDebugLine("%s", kDash);
}

// Walks no stack: it closes the conference mutex. The null afterwards keeps a second call from
// closing the handle twice and makes GetOption answer 1 from then on.
void CDebug::ImgStackWalk(const CONTEXT*)
{
    // The user can start the client again while the report is on screen.
    if (m_confMutex != nullptr) {
        CloseHandle(m_confMutex);
        m_confMutex = nullptr;
    }
}

// Writes the computer, conference and exception blocks for one record, then the module list. It
// prints the gathered facts and the bounded copies in m_ConfInfo, so it follows no pointer that
// belongs to the client core.
void CDebug::DealExcep(const EXCEPTION_RECORD* aRecord)
{
    CKwMemory memory = ReadMemory();
    KwDebugLine("Computer Information:");
    KwDebugLine("%s", g_facts.m_szOS);
    KwDebugLine("%s", g_facts.m_szIP);
    KwDebugLine("%s", g_facts.m_szCPU);
    KwDebugLine("Physics Memory Account: %d MB", static_cast<int>(memory.m_total >> 20));
    KwDebugLine("Usable Physics Memory: %d MB", static_cast<int>(memory.m_free >> 20));
    KwDebugLine("Hard disk Info:\n  Partition    |%13s|%13s\n%s", "Total Space", "Available Space", g_facts.m_szDrives);
    KwDebugLine("%s", kDash);
    const CKwDebugConfInfo& c = m_ConfInfo;
    KwDebugLine("Conference Information:");
    KwDebugLine("ConfID: %s", c.szConfID);
    KwDebugLine("ConfType: %d", c.nConfType);
    KwDebugLine("QuenSvrIP: %s", c.szServer);
    KwDebugLine("SiteID: %d", c.nSiteID);
    KwDebugLine("UserName: %s", c.szUserName);
    KwDebugLine("UserID: %d", c.nUserID);
    KwDebugLine("UserNodeID: %d", c.nUserNodeID);
    KwDebugLine("UserRole: %s", c.szUserRole);
    KwDebugLine("EMail: %s", c.szEMail);
    KwDebugLine("LanguageID: 0x%04x", static_cast<unsigned>(GetSystemDefaultLangID()));
    KwDebugLine("%s", g_facts.m_szFont);
    KwDebugLine("%s", kDash);
    DWORD code = aRecord->ExceptionCode;
    // Stays null only for an uncaught C++ exception. That case takes the shorter message below,
    // without the error code.
    const char* detail = nullptr;
    switch (code) {
    case EXCEPTION_CPP_UNCAUGHT:
        break;
    case EXCEPTION_ACCESS_VIOLATION:
        detail = "EXCEPTION_ACCESS_VIOLATION";
        break;
    case EXCEPTION_STACK_OVERFLOW:
        detail = "EXCEPTION_STACK_OVERFLOW";
        break;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        detail = "EXCEPTION_INT_DIVIDE_BY_ZERO";
        break;
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        detail = "EXCEPTION_FLT_DIVIDE_BY_ZERO";
        break;
    default:
        detail = "Runtime Error";
        break;
    }
    ULONG_PTR address = reinterpret_cast<ULONG_PTR>(aRecord->ExceptionAddress);
    static char module[MAX_PATH];
    DWORD section = 0;
    ULONG_PTR base = 0, offset = 0;
    BOOL found = KwPlatformModuleOfAddress(address, module, sizeof(module), &base, &section, &offset);
    static char sectionText[96];
    // The buffer is static and this method runs once per chained record, so text from the record
    // before would otherwise show up again when this address has no section.
    sectionText[0] = '\0';
    if (found && section != 0)
        std::snprintf(sectionText, sizeof(sectionText), "\nSection name: LOAD%u - offset(rva) : %llx", section,
                      static_cast<unsigned long long>(offset));
    if (detail == nullptr)
        KwDebugLine("Runtime Error: \nSEH Error Code:  \nFile Lines: \tFileName:\nException Address: 0x%016llx \n"
                    "Exception Module: %s%s",
                    static_cast<unsigned long long>(address), module, sectionText);
    else
        KwDebugLine("Error Code: %8x\t%s\nSEH Error Code:  \nFile Lines: \tFileName:\nException Address: 0x%016llx \n"
                    "Exception Module: %s%s",
                    code, detail, static_cast<unsigned long long>(address), module, sectionText);
    KwDebugLine("%s", kDash);
    ListProcessModules(GetCurrentProcessId());
}

namespace {

struct CKwModuleLookup
{
    ULONG_PTR m_address;
    const char* m_name;
};

// Enumeration callback: true asks for the next module, false ends the search once the address is
// found.
bool FindModule(const KwPlatformModuleInfo& aModule, void* aContext)
{
    auto* lookup = static_cast<CKwModuleLookup*>(aContext);
    // The end is exclusive: with base 0x1000 and size 0x200, 0x11FF is inside and 0x1200 is not.
    // Subtracting the base, after checking that the address is not below it, avoids the overflow
    // that base plus size could have near the top of the address space.
    if (lookup->m_address < aModule.m_base || lookup->m_address - aModule.m_base >= aModule.m_size)
        return true;
    lookup->m_name = aModule.m_name;
    return false;
}

} // namespace

CKwString CDebug::getSourceInfo(ULONG_PTR aAddress)
{
    // Steps back one byte at a time, with a whole enumeration per step. The second condition stops
    // the unsigned subtraction from wrapping: address 5 is tried with steps 0 to 5 and no further.
    for (ULONG_PTR back = 0; back < 100 && back <= aAddress; ++back) {
        CKwModuleLookup lookup{aAddress - back, nullptr};
        KwPlatformEnumModules(&FindModule, &lookup);
        if (lookup.m_name != nullptr) {
            const char* name = lookup.m_name;
            for (const char* p = lookup.m_name; *p != '\0'; ++p) {
                if (*p == '/' || *p == '\\')
                    name = p + 1;
            }
            return name;
        }
    }
    return "<NoModule>";
}

// The process id is ignored; the modules listed are those KwPlatformEnumModules reports.
void CDebug::ListProcessModules(DWORD)
{
    // Static because the crash filter comes through here: the 1 KB line buffer stays off the
    // stack.
    static CKwModuleListing listing;
    KwPlatformEnumModules(&ListOne, &listing);
}

// Writes up to 128 bytes. The text stays empty when the query fails, the platform is not NT or no
// branch matches the version.
void CDebug::GetSystemOS(char* aOut)
{
    aOut[0] = '\0';
    OSVERSIONINFOA version{};
    // GetVersionExA reads this size to learn which structure it was given and fails without it.
    version.dwOSVersionInfoSize = sizeof(version);
    if (!GetVersionExA(&version) || version.dwPlatformId != 2 /* NT */)
        return;
    char inner[160];
    std::snprintf(inner, sizeof(inner), "%s Build %d", version.szCSDVersion, static_cast<int>(version.dwBuildNumber));
    const DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion;
    const char* format = nullptr;
    // The branches run from old to new, and the first takes everything up to major version 4.
    // Version 5.1 with build 2600 and "Service Pack 3" gives "OS Version: WINXP Service Pack 3
    // Build 2600".
    if (major <= 4)
        format = "OS Version: WINNT %s";
    else if (major == 5 && minor == 0)
        format = "OS Version: WIN2000 %s";
    else if (major == 5 && minor == 1)
        format = "OS Version: WINXP %s";
    else if (major == 5 && minor == 2)
        format = "OS Version: WIN2003 %s";
    else if (major == 6 && minor == 0)
        format = "OS Version Windows Vista %s";
    if (format != nullptr)
        std::snprintf(aOut, 128, format, inner);
}

// Takes the first IPv4 address that is not a loopback one, in the order the system lists the
// interfaces. With none, the text stays empty.
void CDebug::GetComputerIP(char* aOut)
{
    // The interfaces' own addresses: a report never waits on a name server.
    aOut[0] = '\0';
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* at = list; at != nullptr; at = at->ifa_next) {
        if (at->ifa_addr == nullptr || at->ifa_addr->sa_family != AF_INET)
            continue;
        // The address is stored in network byte order, so its bytes in memory are already in
        // printing order, whatever the processor's own order is.
        const unsigned char* b =
            reinterpret_cast<const unsigned char*>(&reinterpret_cast<const sockaddr_in*>(at->ifa_addr)->sin_addr);
        if (b[0] == 127)
            continue;
        std::snprintf(aOut, 64, "Local IP: %d.%d.%d.%d", b[0], b[1], b[2], b[3]);
        break;
    }
    // The loop leaves with break rather than return, so the list is freed whether or not an
    // address was found.
    freeifaddrs(list);
}

void CDebug::GetCPUInfo(char* aOut)
{
    unsigned int words[12] = {};
    unsigned int top = __get_cpuid_max(0x80000000u, nullptr);
    // The brand text is spread over three extended leaves, 0x80000002 to 0x80000004, with 16 bytes
    // in the four registers of each. The highest supported leaf is checked first; on a processor
    // without them the words stay zero and the brand is empty.
    if (top >= 0x80000004u) {
        for (unsigned int i = 0; i < 3; ++i)
            __get_cpuid(0x80000002u + i, &words[i * 4], &words[i * 4 + 1], &words[i * 4 + 2], &words[i * 4 + 3]);
    }
    // The brand can fill all 48 bytes with no zero at its end, so the 49th byte serves as the
    // terminator.
    char brand[49] = {};
    std::memcpy(brand, words, 48);
    std::snprintf(aOut, 80, "CPU Info: %s", brand);
}

// Builds one line per drive, starting at C, so A and B are left out. GatherFacts cuts the result
// to the fixed buffer the crash report reads.
void CDebug::GetDriverInfo(CKwString& aOut)
{
    aOut.clear();
    DWORD drives = GetLogicalDrives();
    char line[96];
    for (char letter = 'C'; letter <= 'Z'; ++letter) {
        // Bit 0 of the mask stands for A, so C is tested with bit 2.
        if ((drives & (1u << (letter - 'A'))) == 0)
            continue;
        char root[4] = {letter, ':', '\\', '\0'};
        const char* label = nullptr;
        switch (GetDriveTypeA(root)) {
        case DRIVE_REMOVABLE:
            label = "Move Disk   |";
            break;
        case DRIVE_FIXED:
            label = "Loacl Disk  |";
            break;
        case DRIVE_REMOTE:
            label = "Network Disk|";
            break;
        case DRIVE_CDROM:
            label = "CDROM       |";
            break;
        case DRIVE_NO_ROOT_DIR:
            continue;
        default:
            break;
        }
        std::snprintf(line, sizeof(line), "%c: ", letter);
        aOut += line;
        // A drive of a type without a label gets only its letter, and its space is not queried.
        if (label != nullptr) {
            // Zeroed first, so a drive that does not answer, such as an empty CDROM, is listed
            // with 0 MB. The number and " MB" take 13 columns, matching the headings in DealExcep.
            // The free figure is what the caller may use, which a quota can make smaller than the
            // disk's free space.
            ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
            GetDiskFreeSpaceExA(root, &freeToCaller, &total, &totalFree);
            std::snprintf(line, sizeof(line), "%s%10d MB|%10d MB", label, static_cast<int>(total.QuadPart >> 20),
                          static_cast<int>(freeToCaller.QuadPart >> 20));
            aOut += line;
        }
        aOut += "\n";
    }
}

// Leaves an empty text when the font is missing; the message with its line breaks fits the 64
// bytes callers provide.
void CDebug::CheckFont(char* aOut)
{
    aOut[0] = '\0';
    if (KwDebugHasFontFace("宋体"))
        std::snprintf(aOut, 64, "%s", "语言：操作系统支持宋体！\n\n\n");
}

// Needs neither Start nor an object, so a host can hand over its data first and have it ready when
// the filter is installed.
int VTDebugOption(int aOption, void* aValue)
{
    return CDebug::SetOption(static_cast<WORD>(aOption), aValue);
}

void VTDebugStart()
{
    CDebug::Instance()->Start();
}

// Goes through Instance, so without an earlier start an object is made just to be deleted. The
// error mode and the filter are reset in that case too.
void VTDebugDestory()
{
    CDebug::Instance()->Destory();
}
