/*
 * Checks the signature of a downloaded update description and turns its INI text into mirrors,
 * user texts and a list of file records. Read does not check the signature itself, so the caller
 * has to call IsSigned first. Read takes the root section, then the file sections in the caller's
 * order, and stops at the first fault in a file list. After a failure the file list is empty,
 * while the mirrors and texts already read stay in the result. No state is kept between calls.
 */
#include "ConfDescription.h"

#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <cctype>
#include <fstream>
#include <sstream>

#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "UpdateDescription.h"
#include "UpdateIntegrity.h"
#include "UpdateLog.h"
#include "UpdatePaths.h"

namespace {

constexpr char kModule[] = "upgrader";
// Lines logged from this file carry this method name, so in the log they appear under the class
// that calls it.
constexpr char kMethod[] = "CConfSink::OnDownloadComplete";
constexpr char kRoot[] = "RootWebUrl";
constexpr DWORD kValue = 1024;

// A missing key gives an empty string, the same as a key without a value. A value is cut to 1023
// characters, as the buffer also holds the ending zero.
std::string Value(const char* aPath, const char* aSection, const char* aKey)
{
    char value[kValue] = {};
    GetPrivateProfileStringA(aSection, aKey, "", value, kValue, aPath);
    return value;
}

// Without a key the call lists the section's key names, and one name is enough to show that the
// section is there, so the small buffer may cut the list. A section without keys counts as
// missing.
bool SectionExists(const char* aPath, const std::string& aSection)
{
    char keys[16] = {};
    return GetPrivateProfileStringA(aSection.c_str(), nullptr, "", keys, sizeof(keys), aPath) > 0;
}

// Reads leading digits up to the first other character: "12x" gives 12, "-3" and "" give 0. The
// size check ends the number long before it could overflow: "1234567" gives 123456.
int Number(const std::string& aText)
{
    long value = 0;
    for (char c : aText) {
        if (c < '0' || c > '9' || value > 100000) {
            break;
        }
        value = value * 10 + (c - '0');
    }
    return static_cast<int>(value);
}

void Log(const std::string& aText)
{
    WriteUpdateLog(kModule, kMethod, aText.c_str());
}

// A file that cannot be opened reads as empty, so a missing signature reaches VerifySignature as
// an empty one.
std::string ReadBytes(const char* aPath)
{
    std::ifstream in(KwPlatformToNativePath(aPath), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace

bool CConfDescription::IsSigned(const char* aPath, const char* aSignaturePath, const std::string& aPublicKey)
{
    if (aPublicKey.empty()) {
        Log("refused: no public key is pinned, no update is trusted");
        return false;
    }
    std::string signature = ReadBytes(aSignaturePath);
    if (!CUpdateIntegrity::VerifySignature(ReadBytes(aPath), signature, aPublicKey)) {
        Log(std::string("refused: the description's signature is missing or wrong: ") + aSignaturePath);
        return false;
    }
    return true;
}

bool CConfDescription::IsOsSection(const std::string& aName)
{
    for (const char* os : {"Win32", "Win2000", "WinXP", "Win2003", "Vista32", "Vista64"}) {
        if (aName == os) {
            return true;
        }
    }
    return false;
}

// "de_AT" passes and "de_AT_EURO" does not, so a missing section of the longer kind fails the
// description instead of falling back to en_US.
bool CConfDescription::IsLanguageSection(const std::string& aName)
{
    return aName.size() == 5 && islower(static_cast<unsigned char>(aName[0])) &&
           islower(static_cast<unsigned char>(aName[1])) && aName[2] == '_' &&
           isupper(static_cast<unsigned char>(aName[3])) && isupper(static_cast<unsigned char>(aName[4]));
}

std::string CConfDescription::HostOf(const std::string& aUrl)
{
    size_t start = aUrl.find("://");
    if (start == std::string::npos) {
        return std::string();
    }
    start += 3;
    size_t end = aUrl.find_first_of("/?#", start);
    std::string host = aUrl.substr(start, end == std::string::npos ? std::string::npos : end - start);
    size_t at = host.rfind('@');
    if (at != std::string::npos) {
        host = host.substr(at + 1);
    }
    for (char& c : host) {
        c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    }
    return host;
}

int CConfDescription::Read(const char* aPath, const char* aDescriptionUrl, const std::vector<std::string>& aSections,
                           bool aAllowHttp, ConfDescription* aOut)
{
    *aOut = ConfDescription();
    if (SectionExists(aPath, kRoot)) {
        std::string test = Value(aPath, kRoot, "TestFile");
        if (!test.empty()) {
            UpdateFileRecord record;
            memset(&record, 0, sizeof(record));
            aOut->hasTestFile = ReadOneFileVersion(test, &record);
            aOut->testFile = record;
        }
        std::string manual = Value(aPath, kRoot, "ManualDownloadUrl");
        if (!manual.empty()) {
            aOut->manualDownloadUrl = manual;
        }
        std::string report = Value(aPath, kRoot, "ReportErrorURL");
        // Reports carry the user's details: they go to the host the description came from, nowhere else.
        if (!report.empty() && HostOf(report) == HostOf(aDescriptionUrl != nullptr ? aDescriptionUrl : "") &&
            CUpdateIntegrity::IsAllowedUrl(report.c_str(), aAllowHttp)) {
            aOut->reportErrorUrl = report;
        } else if (!report.empty()) {
            Log("report address ignored, not on the description's host: " + report);
        }
        std::string message = Value(aPath, kRoot, "ErrorMessage");
        if (!message.empty()) {
            aOut->errorMessage = message;
        }
        int count = Number(Value(aPath, kRoot, "UrlCount"));
        // A gap in the numbering does not end the list: an empty address is passed over without a
        // log line.
        for (int n = 1; n <= count; ++n) {
            std::string url = Value(aPath, kRoot, ("Url" + std::to_string(n)).c_str());
            if (CUpdateIntegrity::IsAllowedUrl(url.c_str(), aAllowHttp)) {
                aOut->mirrors.push_back(url);
            } else if (!url.empty()) {
                Log("mirror refused, not https: " + url);
            }
        }
    }
    // Counts the accepted files across sections: two files in the first section and one in the
    // second are numbered 1, 2 and 3.
    int index = 0;
    for (const std::string& name : aSections) {
        if (name.empty()) {
            continue;
        }
        std::string section = name;
        // What a missing section means depends on its kind: an OS section is skipped, a language
        // section is replaced by en_US if that exists, and another name fails the whole
        // description.
        if (!SectionExists(aPath, section)) {
            if (IsOsSection(name)) {
                Log("warning, has no os section:" + name);
                continue;
            }
            if (!IsLanguageSection(name)) {
                aOut->failure = "section:" + name;
                break;
            }
            if (!SectionExists(aPath, "en_US")) {
                Log("warning, has no default en_US language section");
                continue;
            }
            Log("warning, has no language section:" + name + ". use default lang: en_US");
            section = "en_US";
        }
        int count = Number(Value(aPath, section.c_str(), "FileCount"));
        for (int j = 1; j <= count && aOut->failure.empty(); ++j) {
            std::string key = "File" + std::to_string(j);
            std::string line = Value(aPath, section.c_str(), key.c_str());
            int fields = CountFields(line, ";");
            UpdateFileRecord record;
            memset(&record, 0, sizeof(record));
            record.index = index + 1;
            if (line.empty()) {
                aOut->failure = "fileKey:" + key;
            } else if (fields != kFileLineFields) {
                aOut->failure = "nItems:" + std::to_string(fields);
            } else if (!ReadOneFileVersion(line, &record)) {
                aOut->failure = "unsafe file line:" + key;
            } else {
                std::string digest = CUpdateIntegrity::DigestOf(aPath, record);
                if (digest.empty()) {
                    aOut->failure = std::string("no digest for file:") + record.subPath + record.fileName;
                } else {
                    snprintf(record.sha256, sizeof(record.sha256), "%s", digest.c_str());
                    aOut->files.push_back(record);
                    ++index;
                }
            }
        }
        if (!aOut->failure.empty()) {
            break;
        }
    }
    if (!aOut->failure.empty()) {
        Log("failure, weburl: " + std::string(aDescriptionUrl != nullptr ? aDescriptionUrl : "") + ", " +
            aOut->failure);
        // Files accepted before the fault are dropped, so the caller cannot start on part of an
        // update.
        aOut->files.clear();
        return kStatusFinishedFailure;
    }
    return kStatusNone;
}
