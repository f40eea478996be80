#include "KwPlatformVersionInfo.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"
#include "internal/KwPlatformFilesInternal.h"

namespace {

constexpr char kSection[] = ".kwversion";
constexpr char kFirstLine[] = "KwVersionRecord 1\n";
constexpr char kStrings[] = "\\StringFileInfo\\080404b0\\";
constexpr DWORD kMagic = 0x4B575652; // the block is ours
// A record is a few lines; anything larger is not one.
constexpr Elf64_Xword kMaxSection = 4096;
constexpr Elf64_Xword kMaxNames = 1u << 20;

// The block GetFileVersionInfoA hands out: a header, the fixed part, then "name\0value\0" pairs and a final NUL.
struct CKwVersionBlockHead
{
    DWORD magic;
    DWORD size;
    VS_FIXEDFILEINFO fixed;
};

bool ReadAt(int aFd, void* aTo, size_t aSize, Elf64_Off aAt)
{
    return pread(aFd, aTo, aSize, static_cast<off_t>(aAt)) == static_cast<ssize_t>(aSize);
}

// The bytes of the record section of an ELF file; false for any other file, however malformed.
bool ReadRecordSection(int aFd, std::string& aBytes)
{
    Elf64_Ehdr head{};
    if (!ReadAt(aFd, &head, sizeof(head), 0) || memcmp(head.e_ident, ELFMAG, SELFMAG) != 0 ||
        head.e_ident[EI_CLASS] != ELFCLASS64 || head.e_shentsize != sizeof(Elf64_Shdr) || head.e_shnum == 0 ||
        head.e_shstrndx >= head.e_shnum) {
        return false;
    }
    std::vector<Elf64_Shdr> sections(head.e_shnum);
    if (!ReadAt(aFd, sections.data(), sections.size() * sizeof(Elf64_Shdr), head.e_shoff)) {
        return false;
    }
    const Elf64_Shdr& names = sections[head.e_shstrndx];
    if (names.sh_size == 0 || names.sh_size > kMaxNames) {
        return false;
    }
    std::string text(names.sh_size, '\0');
    if (!ReadAt(aFd, text.data(), text.size(), names.sh_offset)) {
        return false;
    }
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_type != SHT_PROGBITS || section.sh_name + sizeof(kSection) > text.size() ||
            memcmp(text.data() + section.sh_name, kSection, sizeof(kSection)) != 0) {
            continue;
        }
        if (section.sh_size == 0 || section.sh_size > kMaxSection) {
            return false;
        }
        aBytes.assign(section.sh_size, '\0');
        return ReadAt(aFd, aBytes.data(), aBytes.size(), section.sh_offset);
    }
    return false;
}

bool ParseVersion(const std::string& aText, DWORD& aHigh, DWORD& aLow)
{
    unsigned part[4] = {};
    char end = '\0';
    if (sscanf(aText.c_str(), "%u.%u.%u.%u%c", &part[0], &part[1], &part[2], &part[3], &end) != 4) {
        return false;
    }
    for (unsigned value : part) {
        if (value > 0xFFFF) {
            return false;
        }
    }
    aHigh = (part[0] << 16) | part[1];
    aLow = (part[2] << 16) | part[3];
    return true;
}

// The block of the file's record, or an empty text with the last error set.
std::string BlockOf(LPCSTR aFileName)
{
    if (!KwFilesNamesAPath(aFileName)) {
        return std::string();
    }
    std::string native = KwPlatformToNativePath(aFileName);
    int fd = open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        KwFilesFailFromErrno(native);
        return std::string();
    }
    std::string record;
    bool found = ReadRecordSection(fd, record);
    close(fd);
    // "KwVersionRecord 1", then "name=value" lines; FileVersion is four dotted numbers.
    CKwVersionBlockHead head{};
    std::string strings;
    bool versioned = false;
    size_t at = sizeof(kFirstLine) - 1;
    found = found && record.compare(0, at, kFirstLine) == 0;
    while (found && at < record.size() && record[at] != '\0') {
        size_t end = record.find('\n', at);
        if (end == std::string::npos) {
            break;
        }
        std::string line = record.substr(at, end - at);
        at = end + 1;
        size_t equals = line.find('=');
        if (equals == std::string::npos || equals == 0) {
            continue;
        }
        std::string name = line.substr(0, equals);
        std::string value = line.substr(equals + 1);
        if (name == "FileVersion") {
            versioned = ParseVersion(value, head.fixed.dwFileVersionMS, head.fixed.dwFileVersionLS);
        }
        strings += name + '\0' + value + '\0';
    }
    if (!found || !versioned) {
        SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
        return std::string();
    }
    head.magic = kMagic;
    head.fixed.dwSignature = 0xFEEF04BD;
    head.fixed.dwStrucVersion = 0x00010000;
    head.fixed.dwProductVersionMS = head.fixed.dwFileVersionMS;
    head.fixed.dwProductVersionLS = head.fixed.dwFileVersionLS;
    head.fixed.dwFileOS = 0x00040004; // VOS_NT_WINDOWS32
    head.fixed.dwFileType = 2; // VFT_DLL
    strings += '\0';
    head.size = static_cast<DWORD>(sizeof(head) + strings.size());
    std::string block(reinterpret_cast<const char*>(&head), sizeof(head));
    return block + strings;
}

} // namespace

extern "C" {

DWORD GetFileVersionInfoSizeA(LPCSTR aFileName, LPDWORD aHandle)
{
    if (aHandle != nullptr) {
        *aHandle = 0;
    }
    return static_cast<DWORD>(BlockOf(aFileName).size());
}

BOOL GetFileVersionInfoA(LPCSTR aFileName, DWORD aHandle, DWORD aLen, LPVOID aData)
{
    (void)aHandle;
    if (aData == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string block = BlockOf(aFileName);
    if (block.empty()) {
        return FALSE;
    }
    if (aLen < block.size()) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    memcpy(aData, block.data(), block.size());
    return TRUE;
}

BOOL VerQueryValueA(LPCVOID aBlock, LPCSTR aSubBlock, LPVOID* aBuffer, UINT* aLen)
{
    if (aBlock == nullptr || aSubBlock == nullptr || aBuffer == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto* head = static_cast<const CKwVersionBlockHead*>(aBlock);
    if (head->magic != kMagic) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (strcmp(aSubBlock, "\\") == 0) {
        *aBuffer = const_cast<VS_FIXEDFILEINFO*>(&head->fixed);
        if (aLen != nullptr) {
            *aLen = sizeof(VS_FIXEDFILEINFO);
        }
        return TRUE;
    }
    if (strncmp(aSubBlock, kStrings, sizeof(kStrings) - 1) == 0) {
        const char* wanted = aSubBlock + sizeof(kStrings) - 1;
        const char* at = reinterpret_cast<const char*>(head + 1);
        const char* end = reinterpret_cast<const char*>(aBlock) + head->size;
        while (at < end && *at != '\0') {
            const char* value = at + strlen(at) + 1;
            if (strcmp(at, wanted) == 0) {
                *aBuffer = const_cast<char*>(value);
                if (aLen != nullptr) {
                    *aLen = static_cast<UINT>(strlen(value) + 1);
                }
                return TRUE;
            }
            at = value + strlen(value) + 1;
        }
    }
    SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
}
}
