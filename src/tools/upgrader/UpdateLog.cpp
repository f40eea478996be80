#include "UpdateLog.h"

#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>
#include <sys/syscall.h>

#include <vector>

#include "KwPlatformFiles.h"
#include "UpdatePaths.h"

namespace {

constexpr int kLogToFile = 2;
constexpr int kKeepBelowCapacity = 64;

int CurrentThreadId()
{
    return static_cast<int>(syscall(SYS_gettid));
}

} // namespace

int WriteUpdateLog(const char* aModule, const char* aMethod, const char* aMessage)
{
    std::string text;
    if (aModule != nullptr && *aModule != '\0') {
        text.append("(").append(aModule).append(")");
    }
    if (aMethod != nullptr && *aMethod != '\0') {
        text.append("(").append(aMethod).append(")");
    }
    if (aMessage != nullptr) {
        text.append(aMessage);
    }
    return WriteLogLine(text.c_str(), 3, 1);
}

int WriteLogLine(const char* aText, int aFlags, int aWithTime)
{
    if (aText == nullptr) {
        aText = "";
    }
    std::vector<char> line(strlen(aText) + 512);
    if (aWithTime != 0) {
        char when[128] = {};
        time_t now = time(nullptr);
        struct tm local;
        localtime_r(&now, &local);
        strftime(when, sizeof(when), "%Y-%m-%d %H:%M:%S", &local);
        snprintf(line.data(), line.size(), "[%s tid=%4d]%s\n", when, CurrentThreadId(), aText);
    } else {
        snprintf(line.data(), line.size(), "[tid=%d]%s\n", CurrentThreadId(), aText);
    }
    if ((aFlags & kLogToFile) != 0) {
        char name[64];
        snprintf(name, sizeof(name), "log%s.log", "_update");
        AppendToLogFile(line.data(), name);
    }
    return 1;
}

int AppendToLogFile(const char* aLine, const char* aFileName)
{
    if (aLine == nullptr || aFileName == nullptr) {
        return 0;
    }
    std::string path;
    GetExeFolder(&path);
    path += aFileName;
    // Binary: the line is one write, so lines of different threads never mix.
    FILE* file = KwPlatformFopen(path.c_str(), "ab");
    if (file == nullptr) {
        return 0;
    }
    size_t size = strlen(aLine);
    bool whole = fwrite(aLine, 1, size, file) == size;
    return (fclose(file) == 0 && whole) ? 1 : 0;
}

void GetUpdateLogPath(std::string* aOut)
{
    GetExeFolder(aOut);
    *aOut += "log_update.log";
}

CUpdateLogText::CUpdateLogText(char* aBuffer, int aCapacity) : text(aBuffer), capacity(aCapacity)
{
    if (text != nullptr && capacity > 0) {
        memset(text, 0, static_cast<size_t>(capacity));
    }
}

CUpdateLogText& CUpdateLogText::Append(const char* aText)
{
    if (aText == nullptr || text == nullptr) {
        return *this;
    }
    while (*aText != '\0' && length < capacity - kKeepBelowCapacity) {
        text[length++] = *aText++;
    }
    return *this;
}

CUpdateLogText& CUpdateLogText::Append(int aValue)
{
    char scratch[80];
    snprintf(scratch, sizeof(scratch), hex != 0 ? "%x" : "%d", aValue);
    hex = 0;
    return Append(scratch);
}

CUpdateLogText& CUpdateLogText::Append(unsigned aValue)
{
    char scratch[80];
    snprintf(scratch, sizeof(scratch), hex != 0 ? "%x" : "%u", aValue);
    hex = 0;
    return Append(scratch);
}

CUpdateLogText& CUpdateLogText::Append(long aValue)
{
    char scratch[80];
    snprintf(scratch, sizeof(scratch), hex != 0 ? "%lx" : "%ld", aValue);
    hex = 0;
    return Append(scratch);
}

CUpdateLogText& CUpdateLogText::Append(unsigned long aValue)
{
    char scratch[80];
    snprintf(scratch, sizeof(scratch), hex != 0 ? "%lx" : "%lu", aValue);
    hex = 0;
    return Append(scratch);
}

CUpdateLogText& CUpdateLogText::Append(const void* aPointer)
{
    Append("0x");
    hex = 1;
    return Append(reinterpret_cast<unsigned long>(aPointer));
}

void CUpdateLogText::SetHex(int aMode)
{
    if (aMode == 0) {
        hex = 1;
    } else if (aMode == 1) {
        hex = 0;
    }
}
