/*
 * Packs and unpacks blocks through a library loaded on demand, and tells by extension which files
 * are already packed. Compress and Decompress each try Load first, which returns at once while the
 * module is held. The two export pointers are bound with the module and cleared with it, so a null
 * pointer is the sign that packing is unavailable.
 */
#include "CFTPackLibrary.h"

#include <cstring>

#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

constexpr size_t kMaxPath = 260;

// The nineteen extensions whose files travel raw, in the order the rule walks them.
const char* const kCompressedTypes[] = {".zip", ".rar", ".z",   ".gz",   ".cab", ".jar", ".arj", ".tar", ".rpm", ".bz2",
                                        ".lzh", ".iso", ".jpg", ".jpeg", ".mp3", ".mp4", ".wma", ".rm",  ".rmvb"};

// Only A to Z fold, whatever the locale; other bytes come back unchanged.
char FoldCase(char aByte)
{
    return aByte >= 'A' && aByte <= 'Z' ? static_cast<char>(aByte - 'A' + 'a') : aByte;
}

// Case-insensitive in the ANSI code page: the second byte of a double-byte character is compared as it is.
bool EqualNoCase(const char* aLeft, const char* aRight)
{
    while (*aLeft != '\0' && *aRight != '\0') {
        // A trail byte can fall among the ASCII letters, so folding it could make two different
        // characters equal.
        if (IsDBCSLeadByte(static_cast<BYTE>(*aLeft))) {
            if (aLeft[0] != aRight[0] || aLeft[1] != aRight[1])
                return false;
            // A lead byte directly before the terminator: a step of two bytes would run past the
            // end.
            if (aLeft[1] == '\0')
                return true;
            aLeft += 2;
            aRight += 2;
            continue;
        }
        if (FoldCase(*aLeft) != FoldCase(*aRight))
            return false;
        ++aLeft;
        ++aRight;
    }
    // Equal only if both ended together: ".rm" against ".rmvb" stops at the terminator and "v", so
    // false.
    return *aLeft == *aRight;
}

} // namespace

CFTPackLibrary::CFTPackLibrary()
{
    SetName("vtpack.dll");
}

CFTPackLibrary::~CFTPackLibrary()
{
    SetName(nullptr);
    Unload();
}

void CFTPackLibrary::SetName(const char* aName)
{
    if (m_pName != nullptr && aName != nullptr && EqualNoCase(m_pName, aName))
        return;
    Unload();
    delete[] m_pName;
    m_pName = nullptr;
    if (aName != nullptr) {
        const size_t length = std::strlen(aName);
        m_pName = new char[length + 1];
        std::memcpy(m_pName, aName, length + 1);
    }
}

bool CFTPackLibrary::Load()
{
    if (m_pName == nullptr)
        return false;
    if (m_hModule != nullptr)
        return true;
    // The host program's folder, never the component library's own, nor a search of the loader's folders.
    char path[kMaxPath + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, kMaxPath);
    // A result of 260 means the path was cut short.
    if (length == 0 || length >= kMaxPath)
        return false;
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr)
        return false;
    // Keeps the backslash: "C:\App\host.exe" becomes "C:\App\", to which the name is added.
    slash[1] = '\0';
    if (std::strlen(path) + std::strlen(m_pName) >= kMaxPath)
        return false;
    std::strcat(path, m_pName);
    m_hModule = LoadLibraryA(path);
    if (m_hModule == nullptr)
        return false;
    m_pCompress = reinterpret_cast<PFN_Pack>(GetProcAddress(m_hModule, "Compress"));
    m_pDecompress = reinterpret_cast<PFN_Pack>(GetProcAddress(m_hModule, "Decompress"));
    // Both exports or none: with one missing, the module is released again.
    if (m_pCompress == nullptr || m_pDecompress == nullptr) {
        Unload();
        return false;
    }
    return true;
}

void CFTPackLibrary::Unload()
{
    if (m_hModule != nullptr)
        FreeLibrary(m_hModule);
    // Cleared so that a second call does nothing and no pointer leads into the freed module.
    m_hModule = nullptr;
    m_pCompress = nullptr;
    m_pDecompress = nullptr;
}

int CFTPackLibrary::Compress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                             uint32_t* aDestinationLength)
{
    Load();
    if (m_pCompress == nullptr)
        return -1;
    return m_pCompress(aSource, aSourceLength, aDestination, aDestinationLength);
}

int CFTPackLibrary::Decompress(const unsigned char* aSource, uint32_t aSourceLength, unsigned char* aDestination,
                               uint32_t* aDestinationLength)
{
    Load();
    if (m_pDecompress == nullptr)
        return -1;
    return m_pDecompress(aSource, aSourceLength, aDestination, aDestinationLength);
}

bool CFTPackLibrary::IsCompressedFileType(const char* aPath)
{
    if (aPath == nullptr)
        return false;
    // "a.tar.gz" gives ".gz" and matches; a path without a full stop gives ".", which matches no
    // entry.
    const char* dot = std::strrchr(aPath, '.');
    std::string candidate = ".";
    if (dot != nullptr)
        candidate += dot + 1;
    for (const char* type : kCompressedTypes) {
        if (EqualNoCase(type, candidate.c_str()))
            return true;
    }
    return false;
}
