/*
 * Runs an update from the request to the installed files. Download3 queues a description and its
 * signature; OnDownloadComplete waits for both, ProcessDescription checks and reads them, and the
 * file sink then fetches the listed files and reports through OnUpdateStatus, which installs them
 * and passes the outcome to the caller's sink. Download1 skips the description and starts from the
 * caller's own file list. A source must be given through SetRootWebURL before either call. Reports
 * can come from worker threads, so the source list, the description's state and the user texts
 * each have their own lock.
 */
#include "ConfSink.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <cstring>

#include "ConfDescription.h"
#include "DownloadClientImp.h"
#include "ErrorReport.h"
#include "FileSink.h"
#include "KwPlatformFiles.h"
#include "KwPlatformLocale.h"
#include "KwPlatformMemory.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserInput.h"
#include "KwUserWindows.h"
#include "MessageWnd.h"
#include "KwPlatformErrors.h"
#include "UpdateDescription.h"
#include "UpdateInstaller.h"
#include "UpdateStopPoint.h"
#include "UpdateIntegrity.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"
#include "VersionComparison.h"

namespace {

constexpr char kModule[] = "upgrader";
constexpr char kConfName[] = "conf.ini";
constexpr char kSignatureName[] = "conf.ini.sig";
constexpr int kMaxParallel = 16;
constexpr int kMaxPasses = 5;
constexpr size_t kMaxPath = 259;

const char* const kOsNames[] = {"Win32", "Win2000", "WinXP", "Win2003", "Vista32", "Vista64"};

// IsLanguageName compares five characters of an entry, so the "_EURO" and "_NY" entries match the
// same names as their short forms.
const char* const kLocales[] = {
    "en_US",      "ar_AE",      "ar_BH",      "ar_DZ",      "ar_EG",      "ar_IQ", "ar_JO",      "ar_KW",      "ar_LB",
    "ar_LY",      "ar_MA",      "ar_OM",      "ar_QA",      "ar_SA",      "ar_SD", "ar_SY",      "ar_TN",      "ar_YE",
    "be_BY",      "bg_BG",      "ca_ES",      "ca_ES",      "cs_CZ",      "da_DK", "de_AT",      "de_AT_EURO", "de_CH",
    "de_DE",      "de_DE_EURO", "de_LU",      "de_LU_EURO", "el_GR",      "en_AU", "en_CA",      "en_GB",      "en_IE",
    "en_IE_EURO", "en_NZ",      "en_ZA",      "es_BO",      "es_AR",      "es_CL", "es_CO",      "es_CR",      "es_DO",
    "es_EC",      "es_ES",      "es_ES_EURO", "es_GT",      "es_HN",      "es_MX", "es_NI",      "es_PA",      "es_PE",
    "es_PR",      "es_PY",      "es_SV",      "es_UY",      "es_VE",      "et_EE", "fi_FI",      "fi_FI_EURO", "fr_BE",
    "fr_BE_EURO", "fr_CA",      "fr_CH",      "fr_FR",      "fr_FR_EURO", "fr_LU", "fr_LU_EURO", "hr_HR",      "hu_HU",
    "is_IS",      "it_CH",      "it_IT",      "it_IT_EURO", "iw_IL",      "ja_JP", "ko_KR",      "lt_LT",      "lv_LV",
    "mk_MK",      "nl_BE",      "nl_BE_EURO", "nl_NL",      "nl_NL_EURO", "no_NO", "no_NO_NY",   "pl_PL",      "pt_BR",
    "pt_PT",      "pt_PT_EURO", "ro_RO",      "ru_RU",      "sh_YU",      "sk_SK", "sl_SI",      "sq_AL",      "sr_YU",
    "sv_SE",      "th_TH",      "tr_TR",      "uk_UA",      "zh_CN",      "zh_HK", "zh_TW",
};
static_assert(sizeof(kLocales) / sizeof(kLocales[0]) == 106, "the locale table holds 106 names");

// The single object, made by Instance and deleted by DestroyInstance. No lock guards the pointer,
// so these calls must not overlap between threads.
CConfSink* g_pInstance = nullptr;

void Log(const char* aMethod, const std::string& aText)
{
    WriteUpdateLog(kModule, aMethod, aText.c_str());
}

bool StartsWith(const char* aText, const char* aPrefix)
{
    return strncmp(aText, aPrefix, strlen(aPrefix)) == 0;
}

// Zeroing with memset needs UpdateFileRecord to stay a plain struct: a member such as std::string
// would be destroyed by it.
void ResetRecord(UpdateFileRecord* aRecord)
{
    memset(aRecord, 0, sizeof(*aRecord));
    aRecord->urlAsIs = 1;
    aRecord->location = 1;
}

void CopyField(char* aOut, size_t aSize, const std::string& aText)
{
    snprintf(aOut, aSize, "%s", aText.c_str());
}

// Lets log lines be built from null arguments, since making a std::string from a null pointer is
// undefined.
std::string Text(const char* aText)
{
    return aText != nullptr ? aText : "";
}

} // namespace

// Takes over aClient, which the destructor deletes; the file sink works with the same client.
CConfSink::CConfSink(IDownloadClient* aClient, bool aWithWindow) : m_pClient(aClient)
{
    ResetRecord(&m_description);
    ResetRecord(&m_signature);
    memset(&m_descriptionFailure, 0, sizeof(m_descriptionFailure));
    Log("CConfSink::CConfSink", "update begin...");
    m_pFileSink = new CFileSink(m_pClient);
    m_bShowProgress = 1;
    if (aWithWindow) {
        m_progressWnd = new CMessageWnd;
        // The update also runs without a window: the pointer stays null and Relay then calls the
        // caller's sink directly.
        if (!m_progressWnd->Create(GetActiveWindow())) {
            delete m_progressWnd;
            m_progressWnd = nullptr;
        }
    }
    m_bClearTemp = 0;
    // These texts stand until a description brings its own, so GetUpdateError has something to
    // give even when no description could be fetched.
    m_strErrorMessage =
        "Download or update Conference failed. \nPlease download and install conference \nclient package.";
    m_strManualDownloadUrl = KW_UPGRADER_MANUAL_URL;
}

CConfSink::~CConfSink()
{
    Log("CConfSink::~CConfSink", "Enter");
    // The workers stop before the sinks they report to go away; reports waiting on the window are served meanwhile.
    delete m_pClient;
    m_pClient = nullptr;
    std::vector<UpdateFileRecord> downloaded;
    if (m_pFileSink != nullptr) {
        // Copied now, because the file sink is deleted before the records are needed for emptying
        // the temporary folder.
        downloaded = m_pFileSink->Records();
    }
    delete m_pFileSink;
    m_pFileSink = nullptr;
    m_pStatusSink = nullptr;
    m_ppSections.clear();
    {
        std::lock_guard<std::mutex> hold(m_rootLock);
        m_rootUrls.clear();
    }
    delete m_progressWnd;
    m_progressWnd = nullptr;
    // Install sets the flag after a success and OnUpdateStatus sets it for kUpdateStatusNone. If
    // neither happened, the temporary files stay on the disk.
    if (m_bClearTemp != 0) {
        DeleteUpdateTemp(m_szTempPath.c_str(), downloaded.data(), downloaded.size());
    }
    Log("CConfSink::~CConfSink", "End ALL");
}

CConfSink* CConfSink::Instance()
{
    if (g_pInstance == nullptr) {
        // Every run starts a fresh log.
        std::string log;
        GetUpdateLogPath(&log);
        // The old log has to go before the constructor runs, as that already writes the first line
        // of the new one.
        DeleteFileA(log.c_str());
        g_pInstance = new CConfSink(new CDownloadClientImp());
        Log("CConfSink::Instance", "");
    }
    return g_pInstance;
}

void CConfSink::DestroyInstance()
{
    Log("CConfSink::DestroyInstance", "");
    CConfSink* instance = g_pInstance;
    // Cleared before the delete: the destructor can serve window messages while the workers stop,
    // and a DestroyIfAny called from one of them must not delete the object a second time.
    g_pInstance = nullptr;
    delete instance;
}

void CConfSink::DestroyIfAny()
{
    if (g_pInstance != nullptr) {
        DestroyInstance();
    }
}

HWND CConfSink::ProgressWindow() const
{
    return m_progressWnd != nullptr ? m_progressWnd->Window() : nullptr;
}

// Version 5.0 gives "Win2000", 5.1 "WinXP", 5.2 "Win2003", and 6.x "Vista32" or "Vista64" whatever
// the minor number. Another version, or none that can be read, leaves "Win32".
std::string CConfSink::GetOSSection()
{
    std::string section = "Win32";
    OSVERSIONINFOEXA extended;
    memset(&extended, 0, sizeof(extended));
    extended.dwOSVersionInfoSize = sizeof(extended);
    OSVERSIONINFOA basic;
    memset(&basic, 0, sizeof(basic));
    basic.dwOSVersionInfoSize = sizeof(basic);
    DWORD platform = 0, major = 0, minor = 0;
    bool got = false;
    // The larger structure is tried first; a system that refuses its size is asked again with the
    // basic one.
    if (GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&extended))) {
        platform = extended.dwPlatformId;
        major = extended.dwMajorVersion;
        minor = extended.dwMinorVersion;
        got = true;
    } else if (GetVersionExA(&basic)) {
        platform = basic.dwPlatformId;
        major = basic.dwMajorVersion;
        minor = basic.dwMinorVersion;
        got = true;
    }
    if (got && platform == VER_PLATFORM_WIN32_NT) {
        if (major == 5 && minor == 0) {
            section = "Win2000";
        } else if (major == 5 && minor == 1) {
            section = "WinXP";
        } else if (major == 5 && minor == 2) {
            section = "Win2003";
        } else if (major == 6) {
            section = "Vista32";
            using NativeInfo = void (*)(LPSYSTEM_INFO);
            HMODULE kernel = GetModuleHandleA("kernel32.dll");
            // Looked up at run time, so the program also starts on a system without this function.
            // It gives the machine's real processor type, where GetSystemInfo would give a 32-bit
            // process on 64-bit Windows the emulated one.
            auto native = kernel != nullptr
                              ? reinterpret_cast<NativeInfo>(GetProcAddress(kernel, "GetNativeSystemInfo"))
                              : nullptr;
            if (native != nullptr) {
                SYSTEM_INFO info;
                memset(&info, 0, sizeof(info));
                native(&info);
                if (info.wProcessorArchitecture == 6 || info.wProcessorArchitecture == 7 ||
                    info.wProcessorArchitecture == 9) {
                    section = "Vista64";
                }
            }
        }
    }
    Log("CConfSink::GetOSSection", "section: " + section);
    return section;
}

std::string CConfSink::GetLangSection()
{
    LANGID language = GetSystemDefaultLangID();
    if (language == 0) {
        language = GetUserDefaultLangID();
    }
    std::string section = "en_US";
    // The low ten bits of a LANGID are the primary language, the rest the sublanguage. 0x0804
    // splits into 4 and 2 and gives "zh_CN"; 0x0404 splits into 4 and 1 and gives "zh_TW", as do
    // the other sublanguages of 4. 0x0411 has 17 and gives "ja_JP".
    if ((language & 0x3FF) == 4) {
        section = (language >> 10) == 2 ? "zh_CN" : "zh_TW";
    } else if ((language & 0x3FF) == 17) {
        section = "ja_JP";
    }
    Log("CConfSink::GetLangSection", "section: " + section);
    return section;
}

// Compares beginnings, so "WinXP_extra" counts too. Download3 uses the answer to decide whether to
// add the computer's own section; the caller's name goes into the list unchanged.
bool CConfSink::IsOsName(const char* aName)
{
    for (const char* os : kOsNames) {
        if (StartsWith(aName, os)) {
            return true;
        }
    }
    return false;
}

bool CConfSink::IsLanguageName(const char* aName)
{
    for (const char* lang : {"zh_CN", "zh_TW", "en_US", "ja_JP"}) {
        if (StartsWith(aName, lang)) {
            return true;
        }
    }
    if (strlen(aName) < 5) {
        return false;
    }
    for (const char* locale : kLocales) {
        if (strncmp(aName, locale, 5) == 0) {
            return true;
        }
    }
    return false;
}

// Addresses are compared as plain text, so the same address with and without a final slash counts
// as two sources.
void CConfSink::SetRootWebURL(const char* aUrl)
{
    if (aUrl == nullptr) {
        return;
    }
    // The lock is held across AddSource and is not recursive, so the client must not call back
    // into SetRootWebURL, RootUrls or CheckSource from there.
    std::lock_guard<std::mutex> hold(m_rootLock);
    if (std::find(m_rootUrls.begin(), m_rootUrls.end(), aUrl) != m_rootUrls.end()) {
        Log("CConfSink::SetRootWebURL", std::string("duplicate item: ") + aUrl);
        return;
    }
    m_pClient->AddSource(aUrl, 1);
    Log("CConfSink::SetRootWebURL", std::string("item: ") + aUrl);
    m_rootUrls.push_back(aUrl);
}

std::vector<std::string> CConfSink::RootUrls()
{
    std::lock_guard<std::mutex> hold(m_rootLock);
    return m_rootUrls;
}

// Gives 0 when there is no source at all, else 1. When more sources are needed than there are
// addresses, the addresses are repeated in turn, each standing at most kMaxPasses times. With 3
// addresses and a need of 10, seven repeats are added; with 1 address and a need of 16, just four.
int CConfSink::CheckSource(int aNeed)
{
    std::lock_guard<std::mutex> hold(m_rootLock);
    int roots = static_cast<int>(m_rootUrls.size());
    if (roots == 0) {
        return 0;
    }
    Log("CConfSink::CheckSource", " need:" + std::to_string(aNeed) + ", rootUrl=" + std::to_string(roots));
    // ResetDownload leaves this flag as it is, so a second download on the same object adds no
    // further repeats.
    if (roots >= aNeed || m_bSourcesAdded != 0) {
        return 1;
    }
    int pass = 1;
    for (int i = roots; i < aNeed; ++i) {
        if (i % roots == 0 && ++pass > kMaxPasses) {
            break;
        }
        m_pClient->AddSource(m_rootUrls[static_cast<size_t>(i % roots)].c_str(), 0);
    }
    m_bSourcesAdded = 1;
    return 1;
}

// A null sink keeps the one from an earlier call. The source addresses are kept as well, so they
// need not be given again.
void CConfSink::ResetDownload(IUpdateStatusSink* aSink)
{
    ResetRecord(&m_description);
    ResetRecord(&m_signature);
    m_szConfURL.clear();
    m_szWorkPath.clear();
    m_szDestPath.clear();
    m_szTempPath.clear();
    if (aSink != nullptr) {
        m_pStatusSink = aSink;
    }
    std::lock_guard<std::mutex> hold(m_descriptionLock);
    // The count must start from zero, because OnDownloadComplete acts exactly when it reaches two.
    m_nDescriptionParts = 0;
    m_bDescriptionFailed = false;
}

// Fails for a path longer than kMaxPath, and checks the lengths before it changes a member. The
// work folder is stored first because it serves as the destination when none is given.
bool CConfSink::SetFolders(const char* aWorkPath, const char* aDestPath, const char* aTempPath)
{
    for (const char* path : {aWorkPath, aDestPath, aTempPath}) {
        if (path != nullptr && strlen(path) > kMaxPath) {
            Log("CConfSink::Download", std::string("folder too long: ") + path);
            return false;
        }
    }
    if (aWorkPath != nullptr) {
        m_szWorkPath = aWorkPath;
    }
    m_szDestPath = aDestPath != nullptr ? aDestPath : m_szWorkPath;
    if (!IsLocalDirectory(m_szDestPath.c_str())) {
        CPath::MakePath(m_szDestPath.c_str());
    }
    if (aTempPath != nullptr) {
        m_szTempPath = aTempPath;
    }
    // An installation cut short by a crash is finished or undone before anything new is fetched.
    if (!m_szWorkPath.empty()) {
        CUpdateInstaller(m_szWorkPath).Recover();
        CUpdateStopPoint::Reach("recovered");
    }
    return true;
}

// Returns 0 once both files are queued and 1 when the request is refused. A refusal is not
// reported to aSink; the outcome of a queued update comes later through it.
int CConfSink::Download3(IUpdateStatusSink* aSink, const char* aConfUrl, unsigned aNumber, char** aSections,
                         const char* aWorkPath, const char* aDestPath, const char* aTempPath)
{
    Log("CConfSink::Download3", "lpConfURL=" + Text(aConfUrl) + ",dwNumber=" + std::to_string(aNumber) +
                                    ",lpWorkPath=" + Text(aWorkPath) + ",lpDestPath=" + Text(aDestPath) +
                                    ",lpTempPath=" + Text(aTempPath));
    if (CheckSource(1) == 0) {
        Log("CConfSink::Download3", "no source!");
        return 1;
    }
    if (aConfUrl != nullptr && strlen(aConfUrl) > kMaxPath) {
        Log("CConfSink::Download3", "description address too long");
        return 1;
    }
    // The checks above leave the earlier download's state as it was. From here on it is gone, even
    // if SetFolders then refuses a folder.
    ResetDownload(aSink);
    if (aConfUrl != nullptr) {
        m_szConfURL = aConfUrl;
    }
    bool osGiven = false;
    bool langGiven = false;
    // A "YPUpdate" section stands without OS and language sections, so both are marked as given.
    // Otherwise {"Core"} becomes Core, the OS section and the language section, while {"Core",
    // "WinXP"} gets just the language section added.
    for (unsigned n = 0; aSections != nullptr && n < aNumber; ++n) {
        if (aSections[n] != nullptr && StartsWith(aSections[n], "YPUpdate")) {
            osGiven = true;
            langGiven = true;
        }
    }
    m_ppSections.clear();
    for (unsigned n = 0; aSections != nullptr && n < aNumber; ++n) {
        // A null entry becomes an empty name, which CConfDescription::Read passes over.
        const char* name = aSections[n] != nullptr ? aSections[n] : "";
        if (IsOsName(name)) {
            osGiven = true;
            Log("CConfSink::Download", std::string("os section: ") + name);
        } else if (IsLanguageName(name)) {
            langGiven = true;
            Log("CConfSink::Download", std::string("lang section: ") + name);
        }
        m_ppSections.push_back(name);
    }
    if (!osGiven) {
        m_ppSections.push_back(GetOSSection());
    }
    if (!langGiven) {
        m_ppSections.push_back(GetLangSection());
    }
    if (!SetFolders(aWorkPath, aDestPath, aTempPath)) {
        return 1;
    }
    CopyField(m_description.fileName, sizeof(m_description.fileName), kConfName);
    CopyField(m_description.archiveName, sizeof(m_description.archiveName), kConfName);
    CopyField(m_description.subPath, sizeof(m_description.subPath), "/conf");
    CopyField(m_description.version, sizeof(m_description.version), "1.0.0.1");
    CopyField(m_description.url, sizeof(m_description.url), m_szConfURL);
    m_description.urlAsIs = 1;
    m_description.location = 1;
    m_description.index = 1;
    // The detached signature travels beside the description and is fetched the same way.
    m_signature = m_description;
    // The description's record is already filled when it is copied, so just the names, the address
    // and the index differ: "x/conf.ini" becomes "x/conf.ini.sig".
    CopyField(m_signature.fileName, sizeof(m_signature.fileName), kSignatureName);
    CopyField(m_signature.archiveName, sizeof(m_signature.archiveName), kSignatureName);
    CopyField(m_signature.url, sizeof(m_signature.url), m_szConfURL + ".sig");
    m_signature.index = 0;
    // From this call on a worker may report back, so what the reports read must be set by now. The
    // two downloads may finish in either order.
    m_pClient->AddDLItem(this, &m_signature, m_szWorkPath.c_str(), m_szTempPath.c_str());
    m_pClient->AddDLItem(this, &m_description, m_szWorkPath.c_str(), m_szTempPath.c_str());
    Log("CConfSink::Download", std::string("file: ") + kConfName);
    return 0;
}

int CConfSink::Download1(IUpdateStatusSink* aSink, unsigned aNumber, const UpdateFileRecord* aRecords,
                         const char* aWorkPath, const char* aDestPath, const char* aTempPath)
{
    Log("CConfSink::Download1", "dwNumber=" + std::to_string(aNumber) + ",lpWorkPath=" + Text(aWorkPath) +
                                    ",lpDestPath=" + Text(aDestPath) + ",lpTempPath=" + Text(aTempPath));
    if (CheckSource(1) == 0) {
        Log("CConfSink::Download", "no source!");
        return 1;
    }
    ResetDownload(aSink);
    if (!SetFolders(aWorkPath, aDestPath, aTempPath)) {
        return 1;
    }
    // A list of the caller's own is held to the rules of a signed description: a digest for every file and
    // names that stay inside their folder.
    for (unsigned n = 0; aRecords != nullptr && n < aNumber; ++n) {
        // The first record that breaks a rule refuses the whole list before a file is fetched. The
        // archive name matters for zipped records alone.
        const UpdateFileRecord& record = aRecords[n];
        std::string why;
        if (!CUpdateIntegrity::IsDigestText(record.sha256)) {
            why = "refused: no digest for file: ";
        } else if (!IsSafeFileName(record.fileName) || !IsSafeSubPath(record.subPath) ||
                   (record.zipped == 1 && !IsSafeFileName(record.archiveName))) {
            why = "refused: unsafe file name or folder: ";
        }
        if (!why.empty()) {
            Log("CConfSink::Download1", why + record.subPath + record.fileName);
            DownloadResult result;
            MakeDownloadResult(&result, record.fileName, "", -1, (why + record.subPath + record.fileName).c_str());
            // The refusal goes out through the sink while the call returns 0, so the caller has to
            // watch the reports as well as the return value. Going through Relay instead of
            // OnUpdateStatus means that no error report is sent.
            Relay(kUpdateStatusFinishedFailure, 100, &result);
            return 0;
        }
    }
    ShowProgressWindow();
    return m_pFileSink->Download(this, aNumber, aRecords, m_szWorkPath.c_str(), m_szTempPath.c_str());
}

// aSize counts for each of the two buffers, so it has to fit the longer text; otherwise the result
// is -1 and nothing is written. One lock over both copies keeps message and address from the same
// description.
int CConfSink::GetUpdateError(unsigned aSize, char* aError, char* aUrl)
{
    std::lock_guard<std::mutex> hold(m_textLock);
    if (aSize < m_strErrorMessage.size() || aSize < m_strManualDownloadUrl.size() || aError == nullptr ||
        aUrl == nullptr) {
        Log("CConfSink::GetUpdateError", "dwSize=" + std::to_string(aSize) +
                                             ",error=" + std::to_string(m_strErrorMessage.size()) +
                                             ",url=" + std::to_string(m_strManualDownloadUrl.size()));
        return -1;
    }
    memcpy(aError, m_strErrorMessage.data(), m_strErrorMessage.size());
    memcpy(aUrl, m_strManualDownloadUrl.data(), m_strManualDownloadUrl.size());
    return 0;
}

// With a window the return value tells whether it was visible before; without one it is aShow.
// Once the window is deleted, Relay calls the caller's sink on the reporting thread instead of
// sending to the window's.
int CConfSink::ShowProgress(int aShow)
{
    m_bShowProgress = aShow;
    if (aShow == 0) {
        // Gone for the rest of this update's life.
        delete m_progressWnd;
        m_progressWnd = nullptr;
        return 0;
    }
    HWND window = ProgressWindow();
    if (window == nullptr) {
        return aShow;
    }
    BOOL visible = IsWindowVisible(window);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    return visible;
}

void CConfSink::ShowProgressWindow()
{
    HWND window = ProgressWindow();
    if (window != nullptr && m_bShowProgress != 0) {
        // On the window's own thread, whichever thread asks.
        SendMessageA(window, kWmShowProgress, 0, 0);
    }
}

// Called for the signature and for the description, in either order. If the signature fails and
// the description then arrives, the first call stores the failure and returns at a count of 1, and
// the second reaches 2 and reports it. Of two failures the first is kept.
void CConfSink::OnDownloadComplete(int aCode, const DownloadResult* aResult)
{
    DownloadResult empty;
    MakeDownloadResult(&empty, "", "", 0, "");
    const DownloadResult* result = aResult != nullptr ? aResult : &empty;
    bool ready = false;
    bool failed = false;
    DownloadResult failure;
    {
        // The state is copied out and the lock let go before anything is reported, since Relay can
        // wait on the window's thread.
        std::lock_guard<std::mutex> hold(m_descriptionLock);
        if (aCode != kDownloadSuccess && !m_bDescriptionFailed) {
            m_bDescriptionFailed = true;
            m_descriptionFailure = *result;
        }
        ready = ++m_nDescriptionParts == 2;
        failed = m_bDescriptionFailed;
        failure = m_descriptionFailure;
    }
    if (aCode != kDownloadSuccess) {
        Log("CConfSink::OnDownloadComplete BEGIN ", "failure, file: " + Text(result->fileName) + ", desc: " +
                                                        Text(result->description) + ", weburl: " + m_szConfURL);
    } else {
        Log("CConfSink::OnDownloadComplete BEGIN ", "success, file: " + Text(result->fileName));
    }
    if (!ready) {
        return;
    }
    if (failed) {
        if (m_pStatusSink != nullptr) {
            Relay(kUpdateStatusFinishedFailure, 100, &failure);
        }
    } else {
        ProcessDescription(result);
    }
    Log("CConfSink::OnDownloadComplete", "END");
}

// Keeps the name, path and size of the downloaded file and gives aWhy as the reason. It goes
// straight to Relay, so no error report is sent.
void CConfSink::FailDescription(const DownloadResult* aResult, const std::string& aWhy)
{
    Log("CConfSink::OnDownloadComplete", "read file version error! updateStatus: 104, " + aWhy);
    DownloadResult result;
    MakeDownloadResult(&result, aResult->fileName, aResult->filePath, aResult->size, aWhy.c_str());
    if (m_pStatusSink != nullptr) {
        Relay(kUpdateStatusFinishedFailure, 100, &result);
    }
}

void CConfSink::ProcessDescription(const DownloadResult* aResult)
{
    std::string local = GetTempFile(&m_description, m_szTempPath.c_str());
    std::string signature = GetTempFile(&m_signature, m_szTempPath.c_str());
    // Comes before Read, so that no address, text or file of a description with a wrong signature
    // takes effect.
    if (!CConfDescription::IsSigned(local.c_str(), signature.c_str(), CUpdateIntegrity::PinnedPublicKey())) {
        FailDescription(aResult, "The update description is not signed by the trusted key");
        return;
    }
    ConfDescription conf;
    // Read fills in the texts and mirrors even when it refuses the file list. They are taken over
    // before the status is looked at, so GetUpdateError can give the description's own message for
    // that very failure.
    int status = CConfDescription::Read(local.c_str(), m_szConfURL.c_str(), m_ppSections,
                                        CUpdateIntegrity::HttpAllowed(), &conf);
    if (conf.hasTestFile) {
        m_pClient->SetUrlTestFile(&conf.testFile);
    }
    {
        std::lock_guard<std::mutex> hold(m_textLock);
        if (!conf.manualDownloadUrl.empty()) {
            m_strManualDownloadUrl = conf.manualDownloadUrl;
        }
        if (!conf.reportErrorUrl.empty()) {
            m_strReportErrorUrl = conf.reportErrorUrl;
        }
        if (!conf.errorMessage.empty()) {
            m_strErrorMessage = conf.errorMessage;
        }
    }
    for (const std::string& mirror : conf.mirrors) {
        // Done before CheckSource below, so that the repeats are spread over the new mirrors too.
        SetRootWebURL(mirror.c_str());
    }
    if (status != kUpdateStatusNone) {
        FailDescription(aResult, "The update description was refused: " + conf.failure);
        return;
    }
    Log("CConfSink::OnDownloadComplete", "get total file:" + std::to_string(conf.files.size()));
    if (conf.files.empty()) {
        // Nothing listed is nothing to do: said so, rather than leaving the driving program waiting.
        OnUpdateStatus(kUpdateStatusNone, 0, nullptr);
        return;
    }
    Log("CConfSink::OnDownloadComplete",
        "read file version and begin download files. dwTotalFileCount=" + std::to_string(conf.files.size()));
    ShowProgressWindow();
    int queued = m_pFileSink->Download(this, static_cast<unsigned>(conf.files.size()), conf.files.data(),
                                       m_szWorkPath.c_str(), m_szTempPath.c_str());
    if (queued > 0) {
        // With 40 files queued and two addresses known the need is 16, but the limit of five
        // passes stops at ten sources.
        CheckSource(std::min(queued, kMaxParallel));
    }
}

void CConfSink::OnUpdateStatus(int aStatus, int aValue, const DownloadResult* aResult)
{
    if (aStatus == kUpdateStatusNone) {
        m_bClearTemp = 1;
    }
    Log("CConfSink::OnUpdateStatus", std::string("result: ") + UpdateStatusName(aStatus));
    if (aStatus == kUpdateStatusFinishedSuccess) {
        // Success from the file sink means that the files are fetched. The caller hears of success
        // after they are also in place, and of a failure if they could not be put there.
        bool installed = Install();
        Relay(installed ? kUpdateStatusFinishedSuccess : kUpdateStatusFinishedFailure, aValue, aResult);
        return;
    }
    if (aStatus == kUpdateStatusFinishedFailure) {
        std::string url;
        {
            std::lock_guard<std::mutex> hold(m_textLock);
            // Copied out so that the lock is not held while the report is sent.
            url = m_strReportErrorUrl;
        }
        std::string exe;
        GetExeFolder(&exe);
        CErrorReport::Send(m_szWorkPath.c_str(), url, (exe + "VTLoader.ini").c_str());
    }
    Relay(aStatus, aValue, aResult);
}

void CConfSink::Relay(int aStatus, int aValue, const DownloadResult* aResult)
{
    IUpdateStatusSink* sink = m_pStatusSink;
    if (sink == nullptr) {
        return;
    }
    HWND window = ProgressWindow();
    if (window != nullptr) {
        // SendMessageA waits until the window has handled the message, so aResult may point to a
        // local variable of the caller. A delivered message is not freed here: it belongs to the
        // code that receives it.
        auto* message = new UpdateStatusMessage{aStatus, aValue, aResult, sink};
        if (SendMessageA(window, kWmUpdateStatus, static_cast<WPARAM>(m_bShowProgress),
                         reinterpret_cast<LPARAM>(message)) == 0 &&
            GetLastError() == ERROR_INVALID_WINDOW_HANDLE) {
            delete message; // the window went while the worker waited: the report is dropped
        }
        return;
    }
    if (aStatus == kUpdateStatusStarted) {
        // Without a window, the value of a start report is replaced by the number of queued files;
        // with one, the value is sent on as given.
        aValue = m_pFileSink->QueuedCount();
    }
    sink->OnUpdateStatus(aStatus, aValue, aResult);
}

bool CConfSink::Install()
{
    std::vector<UpdateFileRecord> records = m_pFileSink->Records();
    if (records.empty()) {
        return true;
    }
    Log("CConfSink::OnUpdateStatus", "move file from temp to work! fileCount=" + std::to_string(records.size()));
    std::vector<CUpdateInstaller::Item> items;
    std::string lastFolder;
    bool ok = true;
    for (const UpdateFileRecord& record : records) {
        std::string to = GetDestFile(&record, m_szDestPath.c_str());
        std::string from = GetTempFile(&record, m_szTempPath.c_str());
        std::string folder = GetDestFolder(&record, m_szDestPath.c_str());
        if (folder != lastFolder) {
            lastFolder = folder;
            if (!IsLocalDirectory(folder.c_str())) {
                CPath::MakePath(folder.c_str());
            }
        }
        if (to.empty() || GetFileAttributesA(from.c_str()) == INVALID_FILE_ATTRIBUTES) {
            Log("CConfSink::OnUpdateStatus", "MoveFile failed, from temp file:" + from + ", to work file:" + to);
            // The loop goes on, so the log names all the missing files of one attempt.
            ok = false;
        }
        // One item for each record, in the same order: the version loop below pairs items[n] with
        // records[n].
        items.push_back({from, to});
    }
    // All files or none: one that cannot be put in place keeps every old one.
    if (!ok || !CUpdateInstaller(m_szWorkPath).Install(items)) {
        Log("CConfSink::OnUpdateStatus", "installation failed, the installed files are unchanged");
        return false;
    }
    // Versions are recorded after the installation has succeeded; done earlier, a failed one would
    // leave new version data beside old files.
    CVersionComparison versions(m_szWorkPath.c_str());
    for (size_t n = 0; n < records.size(); ++n) {
        versions.AddUnversionedFile(&records[n], items[n].target.c_str());
    }
    versions.UpdateSuccess();
    Log("CConfSink::OnUpdateStatus", "move file ok, clear temp dir. ");
    m_bClearTemp = 1;
    return true;
}
