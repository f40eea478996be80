/*
 * Unpacks a .pptx package into a folder below the engine's temp root and finds the parts a slide
 * depends on there. OpenPptx checks and unpacks the whole package first; after that, parts are
 * read as ordinary files, following the .rels files from slide to layout to master to theme.
 * ClosePptx removes the tree again. The unpack folder has one fixed name and is emptied before
 * each unpacking, so paths into it hold only until the next package is opened or this one is
 * closed. Windows-form paths with backslashes go in and out, while the folder work uses native
 * paths.
 */
#include "import/pptx/QDXPptxRd.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unzip.h>

#include <cstring>
#include <vector>

#include "KwPlatformFiles.h"
#include "engine/QDXFileArchive.h"
#include "import/pptx/QDXXmlDom.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// The engine's temp root as a native folder ending in '/'; empty when it cannot be named.
std::string PptxNativeTempRoot()
{
    char root[MAX_PATH] = {};
    if (!QDXGetTempRoot(root, sizeof(root)))
        return std::string();
    std::string native = KwPlatformToNativePath(root);
    if (native.empty() || native[0] != '/')
        return std::string();
    if (native.back() != '/')
        native += '/';
    return native;
}

// A native path strictly below the temp root, with no ".." component to climb out of it.
bool PptxInsideTempRoot(const std::string& aNative)
{
    std::string root = PptxNativeTempRoot();
    // The root ends in '/', so a sibling that merely starts alike does not match: with root
    // "/t/q/", "/t/q2/x" is refused. The size test refuses the root itself.
    if (root.empty() || aNative.size() <= root.size() || aNative.compare(0, root.size(), root) != 0)
        return false;
    return aNative.find("/../") == std::string::npos && aNative.compare(aNative.size() - 3, 3, "/..") != 0;
}

// Trailing slashes must go because lstat on "name/" would follow a link, while on "name" it
// reports the link itself. The unpack folder's path ends in a separator, so this matters to
// QDXIsDirectory and QDXDeleteDirectoryTree.
std::string PptxNative(const char* aPath)
{
    std::string native = KwPlatformToNativePath(aPath);
    while (native.size() > 1 && native.back() == '/')
        native.pop_back();
    return native;
}

// Removes what the folder holds, never following a link; false at the first failure.
bool PptxEmptyFolder(const std::string& aNative)
{
    DIR* dir = opendir(aNative.c_str());
    if (dir == nullptr)
        return false;
    bool ok = true;
    while (ok) {
        struct dirent* entry = readdir(dir);
        if (entry == nullptr)
            break;
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        std::string path = aNative + "/" + entry->d_name;
        struct stat st
        {};
        // lstat reports a link to a folder as a link, so it goes to unlink, which drops the link
        // and leaves its target alone.
        if (lstat(path.c_str(), &st) != 0) {
            ok = false;
        } else if (S_ISDIR(st.st_mode)) {
            // rmdir takes only an empty folder, hence the recursion first.
            ok = PptxEmptyFolder(path) && rmdir(path.c_str()) == 0;
        } else {
            ok = unlink(path.c_str()) == 0;
        }
    }
    closedir(dir);
    return ok;
}

// A folder of the unpacked tree: made with mode 0700, or an existing real folder (never a link).
bool PptxMakeFolder(const std::string& aNative)
{
    // Any mkdir failure, not just an existing name, falls through to the lstat, which decides. An
    // existing folder keeps the mode it has.
    if (mkdir(aNative.c_str(), 0700) == 0)
        return true;
    struct stat st
    {};
    return lstat(aNative.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Example: version 0x031E has 3 in its high byte, and external_fa 0xA1FF0000 gives the mode
// 0120777, whose type bits 0120000 mean a symbolic link.
bool PptxIsLinkEntry(const unz_file_info64& aInfo)
{
    // Unix hosts keep the mode in the high half of the outside attributes.
    return (aInfo.version >> 8) == 3 && ((aInfo.external_fa >> 16) & 0170000) == 0120000;
}

// Writes the current entry to a new file (never through a planted name); false when the limits are passed.
bool PptxExtractEntry(unzFile aZip, const std::string& aTarget, uint64_t& aTotal, const QDXUnzipLimits& aLimits,
                      bool& aDamaged)
{
    // Two results are kept apart: aDamaged means this entry was dropped and the caller goes on
    // with the next, while a false return means the byte limit was passed and the whole package is
    // refused.
    aDamaged = false;
    if (unzOpenCurrentFile(aZip) != UNZ_OK) {
        aDamaged = true;
        return true;
    }
    // With O_EXCL a second entry of the same name cannot open its target. It counts as damaged and
    // returns before the unlink below, so the first entry's file stays.
    int fd = open(aTarget.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        unzCloseCurrentFile(aZip);
        aDamaged = true;
        return true;
    }
    std::vector<char> buffer(65536);
    bool within = true;
    for (;;) {
        int got = unzReadCurrentFile(aZip, buffer.data(), unsigned(buffer.size()));
        if (got < 0) {
            aDamaged = true;
            break;
        }
        if (got == 0)
            break;
        // The limit counts bytes really unpacked, summed over the package's entries, not the sizes
        // the package declares. Testing before the write keeps the excess off the disk.
        aTotal += uint64_t(got);
        if (aTotal > aLimits.m_nMaxBytes) {
            within = false;
            break;
        }
        // write may take only part of the block, so the rest is offered again until it is all out.
        for (int done = 0; done < got;) {
            ssize_t n = write(fd, buffer.data() + done, size_t(got - done));
            if (n <= 0) {
                aDamaged = true;
                break;
            }
            done += int(n);
        }
        if (aDamaged)
            break;
    }
    close(fd);
    // A bad checksum shows here.
    if (unzCloseCurrentFile(aZip) != UNZ_OK)
        aDamaged = true;
    // A half-written part must not be left where a reader would take it for a whole one.
    if (aDamaged)
        unlink(aTarget.c_str());
    return within;
}

// The file name after aPrefix in the first "Target" that holds it.
std::string PptxRelTarget(const char* aRels, const char* aPrefix)
{
    CXMLDocument doc;
    if (!QDXParseXmlFile(aRels, &doc))
        return std::string();
    CQDXPtrArray rels;
    doc.m_pRoot->FindChildElements("Relationship", nullptr, rels, false);
    std::string result;
    for (int i = 0; i < rels.GetCount(); ++i) {
        const CXMLElement* rel = static_cast<const CXMLElement*>(rels.GetAt(i));
        for (int a = 0; a < rel->GetAttributes().GetCount(); ++a) {
            const CXMLAttribute* attribute = static_cast<const CXMLAttribute*>(rel->GetAttributes().GetAt(a));
            if (!QDXNameEquals(attribute->GetName(), "Target"))
                continue;
            const char* at = std::strstr(attribute->GetValue(), aPrefix);
            if (at != nullptr) {
                // With the prefix "../theme/", the target "../theme/theme1.xml" gives
                // "theme1.xml".
                result = at + std::strlen(aPrefix);
                goto found;
            }
            result.clear();
        }
    }
found:
    // A target is a part of the package: a plain name in the folder the prefix names.
    if (!result.empty() && result.find_first_of("/\\:") != std::string::npos) {
        QDXTrace("WARNING: relationship target %s%s refused.", aPrefix, result.c_str());
        result.clear();
    }
    if (result == "." || result == "..")
        result.clear();
    return result;
}

// The path ends in a backslash, so callers append part names directly. Empty means it could not be
// formed, which callers test before using it.
std::string PptxUnzipFolder()
{
    char unzip[260] = {};
    return QDXGetPptxUnzipPath(unzip, sizeof(unzip)) ? std::string(unzip) : std::string();
}

} // namespace

bool QDXGetPptxUnzipPath(char* aOut, DWORD aSize)
{
    char temp[260] = {};
    if (aOut == nullptr || !QDXGetTempPath(temp, 2))
        return false;
    return QDXFormatPath(aOut, aSize, "%sPptxUnzip\\", temp);
}

bool QDXIsSafeEntryName(const char* aName)
{
    if (aName == nullptr || *aName == 0 || *aName == '/' || *aName == '\\' || std::strchr(aName, ':') != nullptr)
        return false;
    // Each component is checked at its end, with both slashes as separators. "ppt/../x" is refused
    // for its middle component, while "a..b/x" passes because only a component of exactly two dots
    // counts.
    const char* part = aName;
    for (const char* p = aName;; ++p) {
        if (*p == '/' || *p == '\\' || *p == 0) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return false;
            if (*p == 0)
                return true;
            part = p + 1;
        }
    }
}

// A link is not a directory here, even when it points to one.
bool QDXIsDirectory(const char* aPath)
{
    struct stat st
    {};
    return aPath != nullptr && *aPath != 0 && lstat(PptxNative(aPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Empties the folder and then removes it, unless aKeep names the same folder: then the empty
// folder stays and the call still succeeds. aKeep spares only that top folder, never something
// inside it.
bool QDXDeleteDirectoryTree(const char* aPath, const char* aKeep)
{
    if (aPath == nullptr || *aPath == 0)
        return false;
    std::string native = PptxNative(aPath);
    if (!PptxInsideTempRoot(native)) {
        QDXTrace("WARNING: QDXDeleteDirectoryTree. %s is outside the temp root.", aPath);
        return false;
    }
    struct stat st
    {};
    if (lstat(native.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    if (!PptxEmptyFolder(native))
        return false;
    // The two strings are compared as the caller spelled them, ignoring case, not as native paths.
    if (aKeep != nullptr && std::strlen(aKeep) == std::strlen(aPath) && strcasecmp(aKeep, aPath) == 0)
        return true;
    return rmdir(native.c_str()) == 0;
}

bool CreateDirEx(const char* aPath)
{
    if (aPath == nullptr || *aPath == 0)
        return false;
    std::string native = PptxNative(aPath);
    std::string root = PptxNativeTempRoot();
    if (!PptxInsideTempRoot(native)) {
        QDXTrace("CreateDirEx.Failed:0x%08x.", unsigned(ERROR_ACCESS_DENIED));
        return false;
    }
    // The root itself is the engine's private folder; everything below it is made here.
    if (!KwPlatformTakePrivateFolder(KwPlatformFromNativePath(root.c_str()).c_str()))
        return false;
    // Makes one level per pass. With root "/r/" and the path "/r/a/b", the first pass makes
    // "/r/a"; the next search finds no slash, so substr yields the whole path and the loop ends
    // after making it.
    for (size_t at = native.find('/', root.size());; at = native.find('/', at + 1)) {
        std::string folder = native.substr(0, at);
        if (!PptxMakeFolder(folder)) {
            QDXTrace("CreateDirEx.Failed:0x%08x.", unsigned(KwPlatformFileErrorFromErrno(errno)));
            return false;
        }
        if (at == std::string::npos)
            return true;
    }
}

bool QDXUnzipPptx(const char* aFile, const QDXUnzipLimits& aLimits)
{
    unzFile zip = unzOpen64(KwPlatformToNativePath(aFile).c_str());
    if (zip == nullptr)
        return false;
    std::string unzipPath = PptxUnzipFolder();
    if (unzipPath.empty()) {
        unzClose(zip);
        return false;
    }
    // Leftovers of an earlier package would pass for parts of this one, and their names would
    // block the O_EXCL open. The result is not tested because the folder may simply not exist yet;
    // the next step makes it.
    QDXDeleteDirectoryTree(unzipPath.c_str(), unzipPath.c_str());
    if (!QDXIsDirectory(unzipPath.c_str()) && !CreateDirEx(unzipPath.c_str())) {
        unzClose(zip);
        return false;
    }
    std::string base = PptxNative(unzipPath.c_str()) + "/";
    unz_global_info64 global{};
    bool ok = unzGetGlobalInfo64(zip, &global) == UNZ_OK;
    // The declared count allows an early refusal before anything is written; the loop below counts
    // the entries it really meets as well.
    if (ok && global.number_entry > ZPOS64_T(aLimits.m_nMaxEntries)) {
        QDXTrace("WARNING: QDXUnzipPptx. %llu entries refused.", static_cast<unsigned long long>(global.number_entry));
        ok = false;
    }
    uint64_t total = 0;
    int count = 0;
    for (int r = ok ? unzGoToFirstFile(zip) : UNZ_END_OF_LIST_OF_FILE; ok && r == UNZ_OK; r = unzGoToNextFile(zip)) {
        unz_file_info64 info{};
        char name[1024] = {};
        // One byte less than the array is offered, so the zeroed last byte ends even a name that
        // fills the buffer.
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            ok = false;
            break;
        }
        if (++count > aLimits.m_nMaxEntries || !QDXIsSafeEntryName(name) || PptxIsLinkEntry(info)) {
            QDXTrace("WARNING: QDXUnzipPptx. Entry %s refused.", name);
            ok = false;
            break;
        }
        // Converting after the name check is sound because that check already treats a backslash
        // as a separator, so no new ".." component can appear.
        std::string relative(name);
        for (char& c : relative)
            c = c == '\\' ? '/' : c;
        // Folders of the entry's path, each a real folder of the tree.
        for (size_t at = relative.find('/'); ok && at != std::string::npos; at = relative.find('/', at + 1))
            ok = PptxMakeFolder(base + relative.substr(0, at));
        // A name ending in '/' is a folder entry, and the loop above has already made it:
        // "ppt/media/" makes "ppt" and then "ppt/media".
        if (!ok || relative.back() == '/')
            continue;
        bool damaged = false;
        if (!PptxExtractEntry(zip, base + relative, total, aLimits, damaged)) {
            QDXTrace("WARNING: QDXUnzipPptx. More than %llu bytes unpacked; refused.",
                     static_cast<unsigned long long>(aLimits.m_nMaxBytes));
            ok = false;
        } else if (damaged) {
            QDXTrace("WARNING: QDXUnzipPptx. Entry %s could not be unpacked.", name);
        }
    }
    unzClose(zip);
    // A refused package leaves nothing behind, only the empty folder.
    if (!ok)
        QDXDeleteDirectoryTree(unzipPath.c_str(), unzipPath.c_str());
    return ok;
}

// True also promises a root element, so callers use m_pRoot without testing it.
bool QDXParseXmlFile(const char* aPath, CXMLDocument* aDocument)
{
    if (aPath == nullptr || aDocument == nullptr || !QDXFileExists(aPath))
        return false;
    CQDXFileArchive archive;
    if (!archive.OpenFile(aPath, OPEN_EXISTING))
        return false;
    int result = QDXParseXmlStream(&archive, aDocument);
    archive.CloseFile();
    return result == 0 && aDocument->m_pRoot != nullptr;
}

// This and the next two functions each take one step of the chain from slide to layout to master
// to theme. The argument is the .rels file of the part the step starts from, and the result is a
// bare file name.
std::string QDXGetSlideLayoutName(const char* aSlideRels)
{
    return PptxRelTarget(aSlideRels, "../slideLayouts/");
}

std::string QDXGetSlideMasterName(const char* aLayoutRels)
{
    return PptxRelTarget(aLayoutRels, "../slideMasters/");
}

std::string QDXGetThemeName(const char* aMasterRels)
{
    return PptxRelTarget(aMasterRels, "../theme/");
}

// Goes by relationship Id rather than by folder, since a part can refer to many media files. The
// first matching Id decides: if its target is not under "../media/", the result is empty and the
// search ends.
std::string QDXGetMediaTarget(const char* aRels, const char* aId)
{
    CXMLDocument doc;
    if (aId == nullptr || *aId == 0 || !QDXParseXmlFile(aRels, &doc))
        return std::string();
    CQDXPtrArray rels;
    doc.m_pRoot->FindChildElements("Relationship", nullptr, rels, false);
    for (int i = 0; i < rels.GetCount(); ++i) {
        const CXMLElement* rel = static_cast<const CXMLElement*>(rels.GetAt(i));
        const CXMLAttribute* id = rel->FindAttribute("Id", nullptr);
        if (id == nullptr || !QDXNameEquals(id->GetValue(), aId))
            continue;
        const CXMLAttribute* target = rel->FindAttribute("Target", nullptr);
        const char* at = target != nullptr ? std::strstr(target->GetValue(), "../media/") : nullptr;
        // 9 is the length of "../media/", so "../media/image1.png" gives "image1.png".
        std::string result = at != nullptr ? at + 9 : "";
        if (result.find_first_of("/\\:") != std::string::npos || result == "..") {
            QDXTrace("WARNING: relationship target %s refused.", target->GetValue());
            result.clear();
        }
        return result;
    }
    return std::string();
}

// Needs the package to be unpacked, as it reads two .rels files from the tree. For
// "ppt\slides\slide3.xml" it starts at "ppt\slides\_rels\slide3.xml.rels", takes the layout from
// there and the master from the layout's own .rels.
std::string QDXGetMasterPartPath(const char* aSlidePath)
{
    std::string unzip = PptxUnzipFolder();
    if (aSlidePath == nullptr || unzip.empty())
        return std::string();
    const char* slash = std::strrchr(aSlidePath, '\\');
    std::string slide = slash != nullptr ? slash + 1 : aSlidePath;
    if (slide.empty())
        return std::string();
    std::string layout = QDXGetSlideLayoutName((unzip + "ppt\\slides\\_rels\\" + slide + ".rels").c_str());
    if (layout.empty())
        return std::string();
    std::string master = QDXGetSlideMasterName((unzip + "ppt\\slideLayouts\\_rels\\" + layout + ".rels").c_str());
    if (master.empty())
        return std::string();
    std::string path = unzip + "ppt\\slideMasters\\" + master;
    // Longer paths are dropped because, with the closing zero, they would not fit the
    // 260-character buffers used for paths here.
    return path.size() < 260 ? path : std::string();
}

CQDXPptxRd::CQDXPptxRd()
{
    QDXTrace("CQDXPptxRd::CQDXPptxRd().");
}

CQDXPptxRd::~CQDXPptxRd()
{
    QDXTrace("CQDXPptxRd::~CQDXPptxRd(). Begin.");
    ClosePptx();
    CloseXml();
    QDXTrace("CQDXPptxRd::~CQDXPptxRd(). End.");
}

// Tests only that the file opens as a zip archive, not that it holds a presentation. Clearing
// m_bDeleteDrp also means CloseXml no longer deletes a file named by an earlier GetPptxDrpFile.
int CQDXPptxRd::CanOpenPptx(const char* aFile)
{
    QDXTrace("CQDXPptxRd::CanOpenPptx(). Begin: szPptxFileName = %s", aFile != nullptr ? aFile : "");
    m_bDeleteDrp = 0;
    if (!QDXFileExists(aFile) || QDXHasExtension(aFile, ".PPT"))
        return 0;
    unzFile zip = unzOpen64(KwPlatformToNativePath(aFile).c_str());
    if (zip == nullptr) {
        QDXTrace("CQDXPptxRd::CanOpenPptx(). Failed to open pptx file");
        return 0;
    }
    if (unzClose(zip) != UNZ_OK) {
        QDXTrace("CQDXPptxRd::CanOpenPptx(). Failed to close pptx zip file");
        return 0;
    }
    QDXTrace("CQDXPptxRd::CanOpenPptx(). End.");
    return 1;
}

// Only composes the path in the temp folder and makes no file. The result points into this object
// and is overwritten by the next call.
const char* CQDXPptxRd::GetPptxDrpFile(const char* aFile)
{
    QDXTrace("CQDXPptxRd::GetPptxDrpFile().Begin: szPptxFileName = %s", aFile != nullptr ? aFile : "");
    m_szDrpFile[0] = 0;
    char temp[260] = {};
    if (!QDXFileExists(aFile) || !QDXGetTempPath(temp, 2))
        return nullptr;
    const char* slash = std::strrchr(aFile, '\\');
    std::string name = slash != nullptr ? slash + 1 : aFile;
    size_t folder = std::strlen(temp) + std::strlen("PptxUnzip\\");
    // The tail of a long name is kept, so the extension survives. With a temp path of 50
    // characters, folder is 60 and a longer name is cut to its last 199.
    if (folder + name.size() >= 260)
        name = folder < 259 ? name.substr(name.size() - (259 - folder)) : std::string();
    std::string drp = (std::string(temp) + name).substr(0, 259);
    if (drp.size() >= 4 && strcasecmp(drp.c_str() + drp.size() - 4, ".PPT") == 0 && drp.size() < 259)
        drp += "X";
    std::memcpy(m_szDrpFile, drp.c_str(), drp.size() + 1);
    // When aFile already is the temp path, ignoring case, the flag stays 0 so that CloseXml does
    // not delete the user's own file.
    m_bDeleteDrp = (drp.size() != std::strlen(aFile) || strcasecmp(drp.c_str(), aFile) != 0) ? 1 : 0;
    QDXTrace("CQDXPptxRd::GetPptxDrpFile().End.");
    return m_szDrpFile;
}

// One package at a time: while m_hZip is set, another open is refused. The handle marks the reader
// as open for ClosePptx; QDXUnzipPptx opens the file a second time for itself.
int CQDXPptxRd::OpenPptx(const char* aFile, const QDXUnzipLimits& aLimits)
{
    QDXTrace("CQDXPptxRd::OpenPptx(). Begin: szPptxFileName = %s", aFile != nullptr ? aFile : "");
    if (!QDXFileExists(aFile) || m_hZip != nullptr || std::strlen(aFile) >= sizeof(m_szPptxFile))
        return 0;
    std::memcpy(m_szPptxFile, aFile, std::strlen(aFile) + 1);
    m_hZip = unzOpen64(KwPlatformToNativePath(aFile).c_str());
    if (m_hZip == nullptr) {
        QDXTrace("CQDXPptxRd::OpenPptx(). Failed to open pptx file");
        return 0;
    }
    // A package refused while unpacking is not opened: nothing of it may be read.
    if (!QDXUnzipPptx(aFile, aLimits)) {
        QDXTrace("CQDXPptxRd::OpenPptx(). Failed to unpack pptx file");
        ClosePptx();
        return 0;
    }
    QDXTrace("CQDXPptxRd::OpenPptx(). End.");
    return 1;
}

int CQDXPptxRd::ClosePptx()
{
    QDXTrace("CQDXPptxRd::ClosePptx(). Begin.");
    // A reader that holds no package stops here, so destroying it does not remove a tree that
    // another reader has unpacked.
    if (m_hZip == nullptr)
        return 0;
    if (unzClose(static_cast<unzFile>(m_hZip)) != UNZ_OK) {
        QDXTrace("CQDXPptxRd::ClosePptx(). Failed to open pptx file");
        return 0;
    }
    m_hZip = nullptr;
    std::string unzip = PptxUnzipFolder();
    // With no folder to keep, the unpack folder itself goes too.
    if (!unzip.empty())
        QDXDeleteDirectoryTree(unzip.c_str(), nullptr);
    QDXTrace("CQDXPptxRd::ClosePptx(). End.");
    return 1;
}

// Slides count from 1: slide 3 gives "slide3.xml" and "ppt\slides\slide3.xml". The path is cleared
// first, so no earlier slide's path remains when the number is not positive.
bool CQDXPptxRd::GenerateXPath()
{
    QDXTrace("CQDXPptxRd::GenerateXPath(). Begin.");
    m_szSlideXPath[0] = 0;
    if (m_nCurSlide <= 0) {
        QDXTrace("CQDXPptxRd::GenerateXPath(). End.");
        return false;
    }
    return QDXFormatPath(m_szSlideFile, sizeof(m_szSlideFile), "slide%d.xml", m_nCurSlide) &&
           QDXFormatPath(m_szSlideXPath, sizeof(m_szSlideXPath), "ppt\\slides\\%s", m_szSlideFile);
}

// Rebuilds the path from m_nCurSlide at each call and does not test that the file exists.
bool CQDXPptxRd::GetCurSlideXmlFile(char* aOut, DWORD aSize)
{
    QDXTrace("CQDXPptxRd::GetCurSlideXmlFile().Begin: lpszSlideFile = %x", unsigned(uintptr_t(aOut)));
    std::string unzip = PptxUnzipFolder();
    if (aOut == nullptr || unzip.empty() || !GenerateXPath())
        return false;
    if (!QDXFormatPath(aOut, aSize, "%s%s", unzip.c_str(), m_szSlideXPath))
        return false;
    QDXTrace("CQDXPptxRd::GetCurSlideXmlFile().End: szSlideFile = %s", aOut);
    return true;
}

int CQDXPptxRd::CloseXml()
{
    QDXTrace("CQDXPptxRd::CloseXml(). Begin");
    // Clearing the flag makes the deletion happen once, though the destructor calls this again
    // after an explicit close.
    if (m_bDeleteDrp != 0 && m_szDrpFile[0] != 0) {
        QDXDeleteFile(m_szDrpFile);
        m_bDeleteDrp = 0;
    }
    QDXTrace("CQDXPptxRd::CloseXml(). End");
    return 1;
}
