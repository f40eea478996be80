/*
 * Wraps file handles, temporary files and mappings in objects that close what they hold when
 * destroyed, and turns failed system calls into HRESULTs taken from the last error. A plain file
 * translates one flag word into the arguments of CreateFileA. A temporary file keeps its path and
 * access from creation on, so its handle can be closed and reopened until the file is moved or
 * deleted. The mapping calls differ in how they get the mapping object; they record range and
 * access in fields and then share one step that maps the view.
 */
#include "ZrFile.h"

#include <cstring>

#include "KwPlatformFilesExtra.h"
#include "ZrMempool.h"
#include "ZrResults.h"

namespace {

constexpr DWORD kFileAttributeTemporary = 0x00000100u;
constexpr DWORD kFileAttributeNotContentIndexed = 0x00002000u;
// Bytes of a name buffer with the terminating zero, so the longest folder that fits has 259
// characters.
constexpr size_t kScratchSize = 260;

// The error result of a failed call: the last error as an HRESULT, E_UNEXPECTED without one (a failure must never
// read as success).
HRESULT FileError()
{
    // Callers clear the last error just before the system call, so that a stale code of an earlier
    // call is not reported here.
    return Zr_ApiFailure(GetLastError());
}

// A zeroed block of the default pool for a name, freed on every way out.
struct ZrScratch
{
    char* m_pText = static_cast<char*>(Zr_MempoolCalloc(nullptr, 1, kScratchSize));
    ~ZrScratch() { Zr_MempoolFree(nullptr, m_pText); }
};

} // namespace

ZrFile::~ZrFile()
{
    Close();
}

void ZrFile::Close()
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
}

// Afterwards Close and the destructor find no handle, so the caller has to close the returned one.
// INVALID_HANDLE_VALUE comes back when none was held.
HANDLE ZrFile::Detach()
{
    HANDLE taken = handle;
    handle = INVALID_HANDLE_VALUE;
    return taken;
}

HRESULT ZrFile::Open(const char* aName, DWORD aFlags)
{
    aFlags &= ~static_cast<DWORD>(ZR_FILE_IGNORED);
    // The two access bits are the index, so it stays within the four entries. Flags 0xA001, for
    // example, lose 0x8000 above, pick entry 1 (GENERIC_WRITE), share nothing and, without
    // ZR_FILE_CREATE, open an existing file only.
    static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE, 0};
    DWORD access = kAccess[aFlags & ZR_FILE_ACCESS_MASK];
    DWORD share = 0;
    switch (aFlags & ZR_FILE_SHARE_MASK) {
    case ZR_FILE_SHARE_READ:
        share = FILE_SHARE_READ;
        break;
    case ZR_FILE_SHARE_WRITE:
        share = FILE_SHARE_WRITE;
        break;
    case ZR_FILE_SHARE_BOTH:
        share = FILE_SHARE_READ | FILE_SHARE_WRITE;
        break;
    // No share bits, or a value without a case such as 0x10, leaves share at 0: no other open of
    // the file succeeds meanwhile.
    default:
        break;
    }
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, (aFlags & ZR_FILE_NOINHERIT) == 0};
    DWORD disposition = OPEN_EXISTING;
    // ZR_FILE_KEEP counts only together with ZR_FILE_CREATE; alone it leaves OPEN_EXISTING.
    if ((aFlags & ZR_FILE_CREATE) != 0)
        disposition = (aFlags & ZR_FILE_KEEP) != 0 ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD attributes = FILE_ATTRIBUTE_NORMAL;
    if ((aFlags & ZR_FILE_NO_BUFFERING) != 0)
        attributes |= FILE_FLAG_NO_BUFFERING;
    if ((aFlags & ZR_FILE_WRITE_THROUGH) != 0)
        attributes |= FILE_FLAG_WRITE_THROUGH;
    if ((aFlags & ZR_FILE_RANDOM_ACCESS) != 0)
        attributes |= FILE_FLAG_RANDOM_ACCESS;
    if ((aFlags & ZR_FILE_SEQUENTIAL_SCAN) != 0)
        attributes |= FILE_FLAG_SEQUENTIAL_SCAN;
    SetLastError(ERROR_SUCCESS);
    HANDLE opened = CreateFileA(aName, access, share, &security, disposition, attributes, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return FileError();
    // The old handle goes only after the new open succeeded. Both are open for a moment, so
    // reopening a file that this object holds without sharing fails.
    Close();
    handle = opened;
    return 0;
}

ZrTemporaryFile::~ZrTemporaryFile()
{
    if (handle != INVALID_HANDLE_VALUE)
        CloseHandle(handle);
}

HRESULT ZrTemporaryFile::Create(const ZrStringT<char>& aFolder, DWORD aDesiredAccess)
{
    ZrScratch folder;
    ZrScratch name;
    if (folder.m_pText == nullptr || name.m_pText == nullptr)
        return E_OUTOFMEMORY;
    if (aFolder.length() != 0) {
        if (aFolder.length() > kScratchSize - 1)
            return ZR_DISP_E_BUFFERTOOSMALL;
        std::memcpy(folder.m_pText, aFolder.c_str(), aFolder.length() + 1);
    } else {
        SetLastError(ERROR_SUCCESS);
        DWORD length = GetTempPathA(kScratchSize, folder.m_pText);
        if (length == 0)
            return FileError();
        // GetTempPathA returns the needed size when the buffer is too small, so this limit also
        // catches a folder that was not written.
        if (length > 256)
            return ZR_DISP_E_BUFFERTOOSMALL;
    }
    SetLastError(ERROR_SUCCESS);
    // The number 0 makes the system pick an unused name and create the empty file at once, which
    // reserves the name. The open below therefore meets an existing file and uses CREATE_ALWAYS.
    if (GetTempFileNameA(folder.m_pText, "TFR", 0, name.m_pText) == 0)
        return FileError();
    // HandsOn and Close work from these two fields.
    path = ZrStringT<char>(name.m_pText);
    access = aDesiredAccess;
    SECURITY_ATTRIBUTES security = {sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    SetLastError(ERROR_SUCCESS);
    HANDLE opened = CreateFileA(name.m_pText, aDesiredAccess, 0, &security, CREATE_ALWAYS,
                                kFileAttributeTemporary | kFileAttributeNotContentIndexed, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return FileError();
    handle = opened;
    return 0;
}

HRESULT ZrTemporaryFile::HandsOff()
{
    if (handle != INVALID_HANDLE_VALUE) {
        FlushFileBuffers(handle);
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    return 0;
}

HRESULT ZrTemporaryFile::HandsOn()
{
    SetLastError(ERROR_SUCCESS);
    HANDLE opened = CreateFileA(path.c_str(), access, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return FileError();
    handle = opened;
    SetLastError(ERROR_SUCCESS);
    LONG high = 0;
    // The low half of a valid position can equal INVALID_SET_FILE_POINTER, as for a file of
    // 4294967295 bytes; only the last error, cleared above, tells that from a failure.
    if (SetFilePointer(handle, 0, &high, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS)
        return FileError();
    return 0;
}

HRESULT ZrTemporaryFile::Close(const ZrStringT<char>& aTarget)
{
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
    if (aTarget.length() == 0) {
        DeleteFileA(path.c_str());
        return 0;
    }
    // One step: the old target stays until the new one takes its name (a delete first would lose it when the
    // rename then fails).
    SetLastError(ERROR_SUCCESS);
    // When the move fails, the handle is closed but the file still lies under path, so Close can
    // be called again with another target.
    if (!MoveFileExA(path.c_str(), aTarget.c_str(), MOVEFILE_REPLACE_EXISTING))
        return FileError();
    return 0;
}

ZrFileMapping::~ZrFileMapping()
{
    Unmap();
}

HRESULT ZrFileMapping::MapView()
{
    SetLastError(ERROR_SUCCESS);
    view = MapViewOfFileEx(mapping, access, offsetHigh, offsetLow, viewSize, nullptr);
    if (view != nullptr)
        return 0;
    // No view, no object: the mapping is empty again.
    HRESULT result = FileError();
    // The error was read first, since CloseHandle may change it.
    CloseHandle(mapping);
    mapping = nullptr;
    return result;
}

HRESULT ZrFileMapping::MapFile(HANDLE aFile, DWORD aSize, DWORD aProtect, DWORD aAccess, ULONGLONG aOffset)
{
    LARGE_INTEGER fileSize{};
    SetLastError(ERROR_SUCCESS);
    if (!GetFileSizeEx(aFile, &fileSize))
        return FileError();
    ULONGLONG size = static_cast<ULONGLONG>(fileSize.QuadPart);
    // A request beyond a file under 4 GiB sets the mapping's size: 1000 bytes in the file and 4096
    // asked give 4096. With 500 asked it stays 1000 and only the view is shorter.
    ULONGLONG maximum = size < (1ull << 32) && aSize > size ? aSize : size;
    SetLastError(ERROR_SUCCESS);
    mapping = CreateFileMappingA(aFile, nullptr, aProtect, static_cast<DWORD>(maximum >> 32),
                                 static_cast<DWORD>(maximum), nullptr);
    if (mapping == nullptr)
        return FileError();
    // A file of 100000 bytes mapped from offset 65536 gives a view of 34464 bytes.
    if (aSize == 0)
        aSize = static_cast<DWORD>(maximum) - static_cast<DWORD>(aOffset);
    viewSize = aSize;
    access = aAccess;
    offsetLow = static_cast<DWORD>(aOffset);
    offsetHigh = static_cast<DWORD>(aOffset >> 32);
    return MapView();
}

HRESULT ZrFileMapping::MapSharedMem(DWORD aSize, const char* aName, int* aExisted, LPSECURITY_ATTRIBUTES aAttributes,
                                    DWORD aProtect, DWORD aAccess)
{
    SetLastError(ERROR_SUCCESS);
    mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, aAttributes, aProtect, 0, aSize, aName);
    if (mapping == nullptr)
        return FileError();
    // Must come before MapView, which clears the last error. An existing name is a success that
    // shows only in this code.
    if (aExisted != nullptr)
        *aExisted = GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
    viewSize = aSize;
    access = aAccess;
    offsetLow = 0;
    offsetHigh = 0;
    return MapView();
}

HRESULT ZrFileMapping::OpenMapping(const char* aName, DWORD aSize, DWORD aAccess, ULONGLONG aOffset)
{
    viewSize = aSize;
    access = aAccess;
    SetLastError(ERROR_SUCCESS);
    mapping = OpenFileMappingA(aAccess, FALSE, aName);
    if (mapping == nullptr)
        return FileError();
    offsetLow = static_cast<DWORD>(aOffset);
    offsetHigh = static_cast<DWORD>(aOffset >> 32);
    return MapView();
}

HRESULT ZrFileMapping::Unmap()
{
    HRESULT result = 0;
    if (view != nullptr) {
        SetLastError(ERROR_SUCCESS);
        // The first error is the one returned. Both fields are cleared even when a call fails, so
        // the object is empty afterwards and a second call does nothing.
        if (!UnmapViewOfFile(view))
            result = FileError();
        view = nullptr;
    }
    if (mapping != nullptr) {
        SetLastError(ERROR_SUCCESS);
        if (!CloseHandle(mapping) && result == 0)
            result = FileError();
        mapping = nullptr;
    }
    return result;
}
