#pragma once
// Office files made with LibreOffice in the test: the test writes a flat ODF document (text .fodt, spreadsheet
// .fods or drawing .fodg) and LibreOffice converts it (.docx, .xlsx, .odt, .pdf, .emf, .wmf, ...). One LibreOffice
// per test program, with a profile of its own in the build's scratch folder, one conversion at a time. Results are
// kept in the scratch folder under a name made from the document's content, so warm runs skip LibreOffice.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

#include "KwTestChild.h"
#include "KwTestFolders.h"
#include "KwTestTempDir.h"

// FNV-1a over the bytes: a name for a content.
inline uint64_t KwTestContentHash(const std::string& aBytes, uint64_t aHash = 1469598103934665603ull)
{
    for (unsigned char c : aBytes)
        aHash = (aHash ^ c) * 1099511628211ull;
    return aHash;
}

// The converted file's path, or "" (and why in aError) when LibreOffice did not make it.
inline std::string KwTestOfficeFile(const std::string& aFlat, const std::string& aFlatExtension,
                                    const std::string& aTarget, std::string* aError = nullptr)
{
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    const std::string cache = KwTestScratchDir() + "/office-files";
    KwTestRunCommand({"mkdir", "-p", cache});
    char name[32];
    std::snprintf(
        name, sizeof(name), "%016llx",
        static_cast<unsigned long long>(KwTestContentHash(aTarget, KwTestContentHash(aFlatExtension + aFlat))));
    const std::string result = cache + "/" + name + "." + aTarget;
    if (std::ifstream(result, std::ios::binary).peek() != std::ifstream::traits_type::eof())
        return result;
    const std::string work = cache + "/work-" + std::to_string(getpid());
    const std::string profile = cache + "/profile-" + std::to_string(getpid());
    KwTestRunCommand({"mkdir", "-p", work});
    const std::string source = work + "/" + name + "." + aFlatExtension;
    std::ofstream(source, std::ios::binary) << aFlat;
    KwTestCommandResult r =
        KwTestRunCommand({"env", "HOME=" + profile, "soffice", "-env:UserInstallation=file://" + profile, "--headless",
                          "--norestore", "--convert-to", aTarget, "--outdir", work, source},
                         240000);
    const std::string made = work + "/" + name + "." + aTarget;
    bool ok = r.status == 0 && std::rename(made.c_str(), result.c_str()) == 0;
    KwTestRemoveTree(work);
    if (!ok) {
        if (aError != nullptr)
            *aError = "soffice --convert-to " + aTarget + " failed: " + r.output;
        return "";
    }
    return result;
}
