/*
 * Reads branding texts from an ini file and loads an icon and pictures from the same folder. Init
 * or InitIn fixes the folder and records whether the ini file opens. The text getters all pass
 * through GetString, which asks the profile functions anew on each call, while an image is loaded
 * on request and then kept. Until a folder is set, texts come back empty and images null.
 */
#include "CustomConfig.h"

#include <strings.h>

#include "ConfManage.h"
#include "KwGdiObjects.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProfile.h"
#include "KwUserImages.h"
#include "MeetCoreFiles.h"

namespace {

constexpr const char* kDefine = "Custom_Define";
constexpr const char* kAbout = "Custom_About";

} // namespace

CCustomConfig& CCustomConfig::Instance()
{
    static CCustomConfig config;
    return config;
}

CCustomConfig::~CCustomConfig()
{
    Release();
}

void CCustomConfig::Release()
{
    // The icon and the two about pictures handed out earlier become invalid here, so a caller must
    // fetch them again after InitIn.
    if (m_hIcon != nullptr) {
        DestroyIcon(m_hIcon);
    }
    for (HBITMAP picture : {m_hAboutBmp, m_hAboutProductBmp}) {
        if (picture != nullptr) {
            DeleteObject(picture);
        }
    }
    // The information panel keeps the last picture in its own cache.
    m_hIcon = nullptr;
    m_hAboutBmp = nullptr;
    m_hAboutProductBmp = nullptr;
    m_hConfTestInfoBmp = nullptr;
}

void CCustomConfig::Init()
{
    // InitIn sets this flag too, so an Init that follows it leaves the chosen folder in place.
    if (m_bInit) {
        return;
    }
    CKwString folder;
    GetModuleDirectory(GetMeetCoreModule(), folder);
    // Without the library's own folder nothing is sought: a relative name would take any folder's file.
    InitIn(folder.empty() || folder.size() >= MAX_PATH ? CKwString() : folder + "Custom\\");
}

void CCustomConfig::InitIn(const CKwString& aFolder)
{
    // Kept images must go before the folder changes: the getters load only into a null handle and
    // would otherwise go on returning the old folder's images.
    Release();
    m_bInit = TRUE;
    m_strFolder = aFolder;
    m_strIniPath = aFolder.empty() ? CKwString() : aFolder + "custom.ini";
    m_bFileExists = FALSE;
    if (!m_strIniPath.empty()) {
        if (FILE* file = KwPlatformFopen(m_strIniPath.c_str(), "rb")) {
            m_bFileExists = TRUE;
            fclose(file);
        }
    }
}

int CCustomConfig::GetString(const char* aSection, const char* aKey, CKwString& aValue) const
{
    if (!m_bFileExists) {
        return 0;
    }
    char buffer[kValueRoom] = {};
    // The returned length leaves out the terminator, so assign takes exactly the text. A missing
    // key gives length 0 and an empty value, yet the result is still 1.
    const DWORD n = GetPrivateProfileStringA(aSection, aKey, "", buffer, kValueRoom, m_strIniPath.c_str());
    aValue.assign(buffer, n);
    return 1;
}

CKwString CCustomConfig::Value(const char* aSection, const char* aKey) const
{
    CKwString value;
    GetString(aSection, aKey, value);
    return value;
}

CKwString CCustomConfig::GetAppTitle() const
{
    return Value(kDefine, "app_title");
}

CKwString CCustomConfig::GetAppSubTitle() const
{
    return Value(kDefine, "app_sub_title");
}

CKwString CCustomConfig::GetClickUrl() const
{
    return Value(kDefine, "click_url");
}

CKwString CCustomConfig::GetAboutLabel() const
{
    return Value(kAbout, "about_label");
}

CKwString CCustomConfig::GetAboutUrl() const
{
    return Value(kAbout, "about_url");
}

CKwString CCustomConfig::GetAboutCopyright() const
{
    return Value(kAbout, "about_copyright");
}

CKwString CCustomConfig::GetAboutVersion() const
{
    return Value(kAbout, "about_version");
}

int CCustomConfig::GetAboutItem() const
{
    const CKwString item = Value(kAbout, "about_item");
    // Any other text keeps the command, as does the empty value of a missing file or key.
    return item == "disable" ? kAboutItemDisabled : item == "remove" ? kAboutItemRemoved : kAboutItemKept;
}

bool CCustomConfig::IsNull(const CKwString& aValue)
{
    return strcasecmp(aValue.c_str(), "null") == 0;
}

CKwString CCustomConfig::ApplyVersion(const CKwString& aLine, const CKwString& aVersion)
{
    const CKwString line = aLine.substr(0, 99);
    // With "Version: 1.0" and "2.3" the separator is at 7, the first 9 characters stay and the
    // result is "Version: 2.3". A separator beyond the cut is not found, and the line then returns
    // at full length.
    const size_t colon = line.find(": ");
    if (colon == CKwString::npos || aVersion.empty()) {
        return aLine;
    }
    return line.substr(0, colon + 2) + aVersion;
}

HICON CCustomConfig::GetIcon()
{
    if (m_hIcon == nullptr && !m_strFolder.empty()) {
        const CKwString path = m_strFolder + "MeetCore.ico";
        m_hIcon = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    }
    return m_hIcon;
}

HBITMAP CCustomConfig::LoadPicture(HBITMAP& aKept, const char* aName)
{
    // aKept refers to the caller's member, so a successful load is stored there. A failed one
    // leaves it null and the next call tries the file again.
    if (aKept == nullptr && !m_strFolder.empty()) {
        const CKwString path = m_strFolder + aName;
        aKept = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    }
    return aKept;
}

HBITMAP CCustomConfig::GetAboutBitmap()
{
    return LoadPicture(m_hAboutBmp, "about.bmp");
}

HBITMAP CCustomConfig::GetAboutProductBitmap()
{
    return LoadPicture(m_hAboutProductBmp, "about_product.bmp");
}

HBITMAP CCustomConfig::GetConfTestInfoBitmap()
{
    return LoadPicture(m_hConfTestInfoBmp, "confTestInfo.bmp");
}
