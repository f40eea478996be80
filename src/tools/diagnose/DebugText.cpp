#include "internal/DebugText.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformCodePages.h"

namespace {

std::vector<std::string>* g_fontFaces = nullptr;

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

bool KwDebugHasFontFace(const char* aFace)
{
    if (g_fontFaces == nullptr)
        return false;
    for (const std::string& face : *g_fontFaces) {
        if (face == aFace)
            return true;
    }
    return false;
}

void KwDebugSetFontFacesForTest(const std::vector<std::string>& aFaces)
{
    static std::vector<std::string> faces;
    faces = aFaces;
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

const char* KwDebugText(unsigned aId)
{
    switch (aId) {
    case 1102:
        return "/KWInterface/report?title=%s&confType=%d&content=%s&siteId=%d&confId=%s&nodeId=%d&userId=%d"
               "&userName=%s&email=%s&role=%s&client=%s&";
    case 1104:
        return "/KWInterface/feedback?confType=%d&rating=%d&comment=%s&nodeId=%d&ratingText=%s&content=%s&siteId=%d"
               "&confId=%s&userId=%d&userName=%s&email=%s&role=%s&client=%s&";
    case 1113:
        return "Client Crash";
    case 1115:
        return "The program met an error and has to close. Send the report to help mend it?";
    case 1118:
        return "MeetClient";
    default:
        return "";
    }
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
