#pragma once
// CCustomConfig: the branding a reseller puts in the folder "Custom" beside the client core: texts and switches from
// "custom.ini", the window icon and three pictures. Anything absent keeps the built-in look. One process-wide
// object; UI thread only.
#include "KwGdiTypes.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"

class KW_MEETCORE_EXPORT CCustomConfig
{
public:
    static constexpr DWORD kValueRoom = 260;
    // What "about_item" asks of the About command.
    static constexpr int kAboutItemKept = 0;
    static constexpr int kAboutItemDisabled = 1;
    static constexpr int kAboutItemRemoved = 2;

    static CCustomConfig& Instance();
    CCustomConfig(const CCustomConfig&) = delete;
    CCustomConfig& operator=(const CCustomConfig&) = delete;
    ~CCustomConfig();

    // Once: the folder beside the client core and whether "custom.ini" opens.
    void Init();
    // Forgets what was read and loaded and reads from aFolder (with its backslash) instead; for a host that keeps
    // its branding elsewhere, and for tests.
    void InitIn(const CKwString& aFolder);
    // 1 and the key's value (empty default, at most 259 bytes); 0 and aValue untouched without "custom.ini".
    int GetString(const char* aSection, const char* aKey, CKwString& aValue) const;
    CKwString GetAppTitle() const;
    CKwString GetAppSubTitle() const;
    CKwString GetClickUrl() const;
    CKwString GetAboutLabel() const;
    CKwString GetAboutUrl() const;
    CKwString GetAboutCopyright() const;
    CKwString GetAboutVersion() const;
    int GetAboutItem() const;
    static bool IsNull(const CKwString& aValue);
    // aLine (its first 99 characters) with what follows its first ": " replaced by aVersion; aLine itself when it
    // has no ": " or no version is given.
    static CKwString ApplyVersion(const CKwString& aLine, const CKwString& aVersion);
    // Loaded on the first call that finds the file and kept; null (and nothing kept) when it does not load.
    HICON GetIcon();
    HBITMAP GetAboutBitmap();
    HBITMAP GetAboutProductBitmap();
    HBITMAP GetConfTestInfoBitmap();
    const CKwString& GetFolder() const { return m_strFolder; }
    BOOL FileExists() const { return m_bFileExists; }

private:
    CCustomConfig() = default;
    CKwString Value(const char* aSection, const char* aKey) const;
    HBITMAP LoadPicture(HBITMAP& aKept, const char* aName);
    void Release();

    BOOL m_bInit = FALSE;
    BOOL m_bFileExists = FALSE;
    CKwString m_strFolder;
    CKwString m_strIniPath;
    HICON m_hIcon = nullptr;
    HBITMAP m_hAboutBmp = nullptr;
    HBITMAP m_hAboutProductBmp = nullptr;
    HBITMAP m_hConfTestInfoBmp = nullptr;
};
