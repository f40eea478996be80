#pragma once
// The update description once it is on the disk: trusted only with its detached signature, then read into the
// mirrors, texts and file records of the sections that apply to this computer.
#include <string>
#include <vector>

#include "UpdateFileRecord.h"

constexpr int kStatusNone = 100;
constexpr int kStatusFinishedFailure = 104;

struct ConfDescription
{
    std::vector<std::string> mirrors; // "Url%d" in key order, only addresses that may be fetched
    bool hasTestFile = false;
    UpdateFileRecord testFile;
    std::string manualDownloadUrl;
    std::string reportErrorUrl; // only on the description's own host
    std::string errorMessage;
    std::vector<UpdateFileRecord> files; // each with its signed digest
    std::string failure; // why the status is 104
};

class CConfDescription
{
public:
    // True when aSignaturePath holds an Ed25519 signature of the bytes of aPath by the pinned key aPublicKey.
    static bool IsSigned(const char* aPath, const char* aSignaturePath, const std::string& aPublicKey);
    // Reads the signed description at aPath fetched from aDescriptionUrl. aSections: the file-list sections in
    // order (component, OS and language names). 100, or 104 with aOut->failure naming the reason.
    static int Read(const char* aPath, const char* aDescriptionUrl, const std::vector<std::string>& aSections,
                    bool aAllowHttp, ConfDescription* aOut);
    static bool IsOsSection(const std::string& aName);
    // "xx_YY": a language section, replaced by "en_US" when the description has none of it.
    static bool IsLanguageSection(const std::string& aName);
    // The host of a web address, lower case; empty when there is none.
    static std::string HostOf(const std::string& aUrl);
};
