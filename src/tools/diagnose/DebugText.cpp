#include "internal/DebugText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "KwGdiText.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformCrash.h"
#include "KwPlatformModules.h"
#include "KwUserResources.h"

namespace {

std::vector<std::string>* g_fontFaces = nullptr;

// One text: the module's when it fits, else the built-in one. The buffers are the library's own, so that a crash
// report reads them without allocating.
struct CKwDebugTextSlot
{
    unsigned m_nId;
    const char* m_pszBuiltIn;
    const char* m_pszConversions; // a template's printf conversions in order; null for a plain text
    char m_szText[1024];
};

CKwDebugTextSlot g_texts[] = {
    {1102,
     "/KWInterface/report?title=%s&confType=%d&content=%s&siteId=%d&confId=%s&nodeId=%d&userId=%d"
     "&userName=%s&email=%s&role=%s&client=%s&",
     "sdsdsddssss",
     {}},
    {1104,
     "/KWInterface/feedback?confType=%d&rating=%d&comment=%s&nodeId=%d&ratingText=%s&content=%s&siteId=%d"
     "&confId=%s&userId=%d&userName=%s&email=%s&role=%s&client=%s&",
     "ddsdssdsdssss",
     {}},
    {1113, "Client Crash", nullptr, {}},
    {1115, "The program met an error and has to close. Send the report to help mend it?", nullptr, {}},
    {1114, "Please tell us what went wrong.", nullptr, {}},
    {1116, "Please enter a title for the problem.", nullptr, {}},
    {1117, "Please describe the problem.", nullptr, {}},
    {1118, "MeetClient", nullptr, {}},
};
bool g_bTextsLoaded = false;

// The conversions of a printf format, one letter each ("%%" is none); a flag, width, precision or length makes it
// one that no template here has.
std::string Conversions(const char* aFormat)
{
    std::string out;
    for (const char* p = aFormat; *p != '\0'; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        out += *p != '\0' ? *p : '?';
        if (*p == '\0')
            break;
    }
    return out;
}

void WriteAll(int aFd, const char* aData, size_t aLength)
{
    while (aLength > 0) {
        ssize_t n = ::write(aFd, aData, aLength);
        if (n <= 0)
            return;
        aData += n;
        aLength -= static_cast<size_t>(n);
    }
}

} // namespace

void KwDebugLine(const char* aFormat, ...)
{
    static char line[8192];
    va_list arguments;
    va_start(arguments, aFormat);
    int n = std::vsnprintf(line, sizeof(line) - 2, aFormat, arguments);
    va_end(arguments);
    if (n < 0)
        return;
    CKwLog* log = CKwLog::Instance();
    if (log->TraceStringAtOnce(2, 0, line))
        return;
    size_t length = std::strlen(line);
    line[length] = '\r';
    line[length + 1] = '\n';
    int fd = ::open(log->GetFileName(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
    WriteAll(fd >= 0 ? fd : 2, line, length + 2);
    if (fd >= 0)
        ::close(fd);
    line[length] = '\0';
}

int CALLBACK KwDebugFaceFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM aFound)
{
    *reinterpret_cast<bool*>(aFound) = true;
    return 0;
}

bool KwDebugHasFontFace(const char* aFace)
{
    if (g_fontFaces == nullptr) {
        LOGFONTW filter{};
        filter.lfCharSet = DEFAULT_CHARSET;
        if (MultiByteToWideChar(CP_UTF8, 0, aFace, -1, filter.lfFaceName, LF_FACESIZE) <= 0)
            return false;
        bool found = false;
        EnumFontFamiliesExW(nullptr, &filter, &KwDebugFaceFound, reinterpret_cast<LPARAM>(&found), 0);
        return found;
    }
    for (const std::string& face : *g_fontFaces) {
        if (face == aFace)
            return true;
    }
    return false;
}

void KwDebugSetFontFacesForTest(const std::vector<std::string>* aFaces)
{
    static std::vector<std::string> faces;
    if (aFaces == nullptr) {
        g_fontFaces = nullptr;
        return;
    }
    faces = *aFaces;
    g_fontFaces = &faces;
}

std::string KwDebugUrlEncode(const std::string& aUtf8)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : aUtf8) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
            c == '.') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string KwDebugResourceModulePath()
{
    char own[MAX_PATH + 1] = {};
    GetModuleFileNameA(KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&KwDebugLoadTexts)), own, MAX_PATH);
    return KwDebugFolderOf(own) + "kwcomptres.dll";
}

void KwDebugLoadTexts(const char* aModulePath)
{
    const std::string path = aModulePath != nullptr ? std::string(aModulePath) : KwDebugResourceModulePath();
    HMODULE module = LoadLibraryA(path.c_str());
    if (module == nullptr)
        KW_WARNING_TRACE("KwDebugLoadTexts, no resource module, the texts stay built in: " << path.c_str());
    for (CKwDebugTextSlot& slot : g_texts) {
        char text[sizeof(slot.m_szText)] = {};
        int length = module != nullptr ? LoadStringA(module, slot.m_nId, text, sizeof(text)) : 0;
        const char* chosen = slot.m_pszBuiltIn;
        if (length > 0 && slot.m_pszConversions != nullptr && Conversions(text) != slot.m_pszConversions) {
            KW_WARNING_TRACE("KwDebugLoadTexts, text " << slot.m_nId << " does not fit its values, kept built in");
        } else if (length > 0) {
            chosen = text;
        }
        std::snprintf(slot.m_szText, sizeof(slot.m_szText), "%s", chosen);
    }
    if (module != nullptr)
        FreeLibrary(module);
    g_bTextsLoaded = true;
}

const char* KwDebugText(unsigned aId)
{
    if (!g_bTextsLoaded && !KwPlatformCrashInFilter())
        KwDebugLoadTexts();
    for (const CKwDebugTextSlot& slot : g_texts) {
        if (slot.m_nId == aId)
            return g_bTextsLoaded ? slot.m_szText : slot.m_pszBuiltIn;
    }
    return "";
}

std::string KwDebugFormat(const char* aFormat, ...)
{
    va_list arguments;
    va_start(arguments, aFormat);
    va_list again;
    va_copy(again, arguments);
    int length = std::vsnprintf(nullptr, 0, aFormat, arguments);
    va_end(arguments);
    std::string out;
    if (length > 0) {
        out.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(out.data(), out.size(), aFormat, again);
        out.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return out;
}

std::string KwDebugFolderOf(const std::string& aPath)
{
    size_t cut = aPath.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : aPath.substr(0, cut + 1);
}

std::string KwDebugAnsiToUtf8(const char* aText)
{
    if (aText == nullptr || *aText == '\0')
        return std::string();
    int wide = MultiByteToWideChar(CP_ACP, 0, aText, -1, nullptr, 0);
    if (wide <= 0)
        return std::string();
    std::vector<WCHAR> buffer(static_cast<size_t>(wide));
    MultiByteToWideChar(CP_ACP, 0, aText, -1, buffer.data(), wide);
    int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, buffer.data(), -1, &out[0], bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes - 1));
    return out;
}
