#pragma once
// The direct reader of a presentation package: unpacks it into the import's temp folder and finds the parts a slide
// needs through their relationships. Paths are Windows-form with "\" separators. Used on the importing thread only.
#include <cstdint>
#include <string>

#include "KwPlatformTypes.h"

// Limits on what one package may unpack to.
struct QDXUnzipLimits
{
    int m_nMaxEntries = 10000;
    uint64_t m_nMaxBytes = uint64_t(1) << 30;
};

// The temp folder of kind 2 followed by "PptxUnzip\".
bool QDXGetPptxUnzipPath(char* aOut, DWORD aSize);
// An entry name that stays inside the unpack folder: no "..", no leading separator, no drive or stream.
bool QDXIsSafeEntryName(const char* aName);
// Empties the unpack folder, then unpacks every entry into it. False (and the folder emptied) for a package with an
// unsafe name, a link entry, or more than the limits allow.
bool QDXUnzipPptx(const char* aFile, const QDXUnzipLimits& aLimits = {});
bool QDXIsDirectory(const char* aPath);
// Deletes the folder's content and, unless it is aKeep, the folder. Links are removed, never followed, and nothing
// outside the engine's temp root is touched.
bool QDXDeleteDirectoryTree(const char* aPath, const char* aKeep);
// Creates the folder and those above it that are missing, inside the engine's temp root only.
bool CreateDirEx(const char* aPath);

// The file name a relationships part names after the prefix ("../slideLayouts/", ...); empty when none, or when the
// rest is not a plain file name.
std::string QDXGetSlideLayoutName(const char* aSlideRels);
std::string QDXGetSlideMasterName(const char* aLayoutRels);
std::string QDXGetThemeName(const char* aMasterRels);
std::string QDXGetMediaTarget(const char* aRels, const char* aId);
// The full path of a slide's master part (slide part path in the unpack folder); empty when a link is missing.
std::string QDXGetMasterPartPath(const char* aSlidePath);

class CXMLDocument;
// Parses an unpacked part; false when it is missing or not well formed.
bool QDXParseXmlFile(const char* aPath, CXMLDocument* aDocument);

class CQDXPptxRd
{
public:
    CQDXPptxRd();
    CQDXPptxRd(const CQDXPptxRd&) = delete;
    CQDXPptxRd& operator=(const CQDXPptxRd&) = delete;
    ~CQDXPptxRd();

    int CanOpenPptx(const char* aFile);
    const char* GetPptxDrpFile(const char* aFile);
    int OpenPptx(const char* aFile, const QDXUnzipLimits& aLimits = {});
    int ClosePptx();
    // "slide%d.xml" and "ppt\slides\slide%d.xml" of the current slide; false for a slide number below 1.
    bool GenerateXPath();
    bool GetCurSlideXmlFile(char* aOut, DWORD aSize);
    int CloseXml();

    void SetCurSlide(int aSlide) { m_nCurSlide = aSlide; }
    const char* GetPackagePath() const { return m_szPptxFile; }
    const char* GetSlidePartPath() const { return m_szSlideXPath; }
    bool DeletesWorkingCopy() const { return m_bDeleteDrp != 0; }
    bool IsOpen() const { return m_hZip != nullptr; }

private:
    int m_bDeleteDrp = 0;
    char m_szPptxFile[260] = {};
    char m_szSlideFile[260] = {};
    char m_szSlideXPath[260] = {};
    char m_szDrpFile[260] = {};
    int m_nCurSlide = 0;
    void* m_hZip = nullptr;
};
