#include "ZrMiniDump.h"

#include <cstring>

#include "KwPlatformDump.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "ZrAnsiText.h"
#include "ZrLog.h"
#include "ZrModuleFolder.h"
#include "ZrSnprintf.h"

namespace {

constexpr int kZrPathSize = 260;
constexpr int kZrMaxDumpCounter = 100000; // a folder full of old dumps ends the search, not the process

int ZrLastSeparator(const char* aPath)
{
    int last = -1;
    for (int i = 0; aPath[i]; ++i)
        if (aPath[i] == '\\' || aPath[i] == '/')
            last = i;
    return last;
}

// Program base name cut after its last dot ("app.exe" -> "app."), or "<Unknown Program>".
void ZrProgramBase(char* aBase, int aSize)
{
    char path[kZrPathSize + 1] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, kZrPathSize);
    int separator = length > 0 ? ZrLastSeparator(path) : -1;
    if (separator < 0 || path[separator + 1] == 0) {
        ZR_SNPRINTF_A(aBase, aSize, "%s", "<Unknown Program>");
        return;
    }
    const char* base = path + separator + 1;
    const char* dot = std::strrchr(base, '.');
    int keep = dot ? static_cast<int>(dot - base) + 1 : static_cast<int>(std::strlen(base));
    ZR_SNPRINTF_A(aBase, aSize, "%.*s", keep, base);
}

// The dump library of the runtime's folder, or NULL. The path is put together here, not in the folder's shared
// scratch buffer: threads that crash at once would cut each other's path off.
HMODULE ZrLoadDumpLibrary()
{
    static constexpr char16_t kName[] = u"dbghelp.dll";
    constexpr int kNameUnits = sizeof(kName) / sizeof(kName[0]) - 1;
    int folderLength = Zr_GetModuleFolderLength();
    if (folderLength == 0 || folderLength + kNameUnits >= kZrModuleFolderHeapSize)
        return nullptr;
    WCHAR full[kZrModuleFolderHeapSize];
    std::memcpy(full, Zr_GetModuleFolder(), folderLength * sizeof(WCHAR));
    std::memcpy(full + folderLength, kName, (kNameUnits + 1) * sizeof(WCHAR));
    char path[kZrModuleFolderHeapSize + 1];
    int length = Zr_WideToAnsi(full, -1, path, kZrModuleFolderHeapSize, nullptr);
    path[length] = 0;
    return LoadLibraryA(path);
}

void ZrWriteDumpFile(EXCEPTION_POINTERS* aPointers)
{
    HMODULE library = ZrLoadDumpLibrary();
    if (!library)
        return;
    MINIDUMP_WRITE_DUMP_PROC writeDump =
        reinterpret_cast<MINIDUMP_WRITE_DUMP_PROC>(GetProcAddress(library, "MiniDumpWriteDump"));
    if (writeDump) {
        DWORD processId = GetCurrentProcessId();
        DWORD threadId = GetCurrentThreadId();
        char base[kZrPathSize];
        ZrProgramBase(base, sizeof(base));

        char folder[kZrPathSize];
        // Read without the lock (a crashing thread may hold it), so bounded by the buffer, not by a NUL.
        ZR_SNPRINTF_A(folder, sizeof(folder), "%.*s", ZrLog::kFolderSize - 1, ZrLog::Instance().Folder());
        int separator = ZrLastSeparator(folder);
        if (separator >= 0)
            folder[separator + 1] = 0;
        else
            Zr_DefaultDumpFolder(folder, sizeof(folder), TRUE);

        char name[kZrPathSize];
        bool found = false;
        for (int counter = 1; folder[0] && counter <= kZrMaxDumpCounter; ++counter) {
            int length =
                ZR_SNPRINTF_A(name, sizeof(name), "%s%spid%d-tid%d-%d.dmp", folder, base, processId, threadId, counter);
            if (length >= kZrPathSize - 1)
                break; // a cut name would be some other file
            // Any name that exists is taken: a file, a folder or a link.
            if (GetFileAttributesA(name) == INVALID_FILE_ATTRIBUTES) {
                found = true;
                break;
            }
        }
        FILE* file = found ? KwPlatformDumpCreateFile(name) : nullptr;
        if (file) {
            MINIDUMP_EXCEPTION_INFORMATION information{threadId, aPointers, TRUE};
            BOOL written =
                writeDump(INVALID_HANDLE_VALUE, processId, file, MiniDumpWithDataSegs, &information, nullptr, nullptr);
            std::fclose(file);
            if (!written)
                DeleteFileA(name); // the file this call created, nothing else
        }
    }
    FreeLibrary(library);
}

} // namespace

void Zr_DefaultDumpFolder(char* aFolder, int aSize, BOOL aCreate)
{
    if (!aFolder || aSize <= 0)
        return;
    aFolder[0] = 0;
    char base[kZrPathSize + 1] = {};
    if (!SHGetSpecialFolderPathA(nullptr, base, CSIDL_LOCAL_APPDATA, TRUE))
        return;
    char runtime[kZrPathSize + 16];
    ZR_SNPRINTF_A(runtime, sizeof(runtime), "%s\\dravort", base);
    char dumps[kZrPathSize + 32];
    int length = ZR_SNPRINTF_A(dumps, sizeof(dumps), "%s\\dumps\\", runtime);
    if (length >= aSize - 1 || length >= static_cast<int>(sizeof(dumps)) - 1)
        return;
    if (aCreate) {
        CreateDirectoryA(runtime, nullptr);
        dumps[length - 1] = 0;
        CreateDirectoryA(dumps, nullptr);
        dumps[length - 1] = '\\';
    }
    std::memcpy(aFolder, dumps, static_cast<size_t>(length) + 1);
}

void Zr_WriteMiniDump(const char* aName, EXCEPTION_POINTERS* aPointers)
{
    ZrLog::Instance().WriteException(aName, aPointers);
    try {
        ZrWriteDumpFile(aPointers);
    } catch (...) {
        // A failure inside the dump ends the work quietly: the exception line is all the report there is.
    }
}
