#include "UpdateDescription.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "UpdateFileRecord.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"

namespace {

int LeadingNumber(const std::string& aText)
{
    long value = 0;
    for (char c : aText) {
        if (c < '0' || c > '9' || value > 100000000L) {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return static_cast<int>(value);
}

void CopyField(char* aOut, size_t aSize, const std::string& aText)
{
    snprintf(aOut, aSize, "%s", aText.c_str());
}

bool HasControl(const char* aText)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(aText); *p != '\0'; ++p) {
        if (*p < 0x20 || *p == 0x7F) {
            return true;
        }
    }
    return false;
}

} // namespace

bool IsSafeFileName(const char* aName)
{
    if (aName == nullptr || *aName == '\0' || HasControl(aName)) {
        return false;
    }
    if (strpbrk(aName, "\\/:") != nullptr) {
        return false;
    }
    return strcmp(aName, ".") != 0 && strcmp(aName, "..") != 0;
}

bool IsSafeSubPath(const char* aSubPath)
{
    if (aSubPath == nullptr || HasControl(aSubPath) || strchr(aSubPath, ':') != nullptr) {
        return false;
    }
    if (aSubPath[0] == '\\' || aSubPath[0] == '/') {
        return false;
    }
    std::string part;
    for (const char* p = aSubPath;; ++p) {
        if (*p == '\\' || *p == '/' || *p == '\0') {
            if (part == "..") {
                return false;
            }
            part.clear();
            if (*p == '\0') {
                return true;
            }
        } else {
            part += *p;
        }
    }
}

bool IsSafeAbsoluteFolder(const char* aFolder)
{
    return aFolder != nullptr && strlen(aFolder) >= 3 && aFolder[1] == ':' && aFolder[2] == '\\' &&
           IsSafeSubPath(aFolder + 3);
}

bool ReadOneFileVersion(const std::string& aLine, UpdateFileRecord* aRecord)
{
    std::string fields[kFileLineFields];
    for (int n = 0; n < kFileLineFields; ++n) {
        std::string raw;
        GetField(aLine, n + 1, ";", &raw);
        TrimText(&fields[n], raw);
    }
    int index = aRecord->index;
    memset(aRecord, 0, sizeof(*aRecord));
    aRecord->index = index;
    CopyField(aRecord->fileName, sizeof(aRecord->fileName), fields[0]);
    aRecord->fileSize = LeadingNumber(fields[1]);
    CopyField(aRecord->archiveName, sizeof(aRecord->archiveName), fields[2]);
    aRecord->downloadSize = LeadingNumber(fields[3]);
    aRecord->zipped = LeadingNumber(fields[4]);
    CopyField(aRecord->url, sizeof(aRecord->url), fields[5]);
    aRecord->urlAsIs = 0;
    aRecord->location = LeadingNumber(fields[6]);
    std::string subPath;
    NormalizePath(fields[7].c_str(), 1, &subPath, 0);
    CopyField(aRecord->subPath, sizeof(aRecord->subPath), subPath);
    CopyField(aRecord->version, sizeof(aRecord->version), fields[8].empty() ? "0.0.0.0" : fields[8]);
    aRecord->compareMode = LeadingNumber(fields[9]);

    // Too long a field would be cut into another name: refused like a climbing one.
    bool whole = fields[0].size() < sizeof(aRecord->fileName) && subPath.size() < sizeof(aRecord->subPath) &&
                 fields[2].size() < sizeof(aRecord->archiveName) && fields[5].size() < sizeof(aRecord->url);
    // An absolute folder (kind 0) is the installer's to check against its roots; every other kind stays below.
    bool safe = whole && aLine.find('\0') == std::string::npos && !HasControl(aRecord->version) &&
                IsSafeFileName(aRecord->fileName) && !HasControl(aRecord->url) &&
                (aRecord->zipped == 0 || IsSafeFileName(aRecord->archiveName)) &&
                (aRecord->location == 0 ? IsSafeAbsoluteFolder(aRecord->subPath) : IsSafeSubPath(aRecord->subPath));
    if (!safe) {
        WriteUpdateLog("upgrader", "CConfSink::ReadOneFileVersion", "refused file line: unsafe name or folder");
        memset(aRecord, 0, sizeof(*aRecord));
        aRecord->index = index;
        return false;
    }
    char buffer[1024];
    CUpdateLogText message(buffer, sizeof(buffer));
    message.Append("update: ").Append(aRecord->fileName).Append(" ").Append(aRecord->version);
    WriteUpdateLog("upgrader", "CConfSink::ReadOneFileVersion", message.Text());
    return true;
}
