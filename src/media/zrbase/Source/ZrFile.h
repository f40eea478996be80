#pragma once
// Owned file handles, temporary files and file mappings of the base library. Every operation that can fail
// returns 0 or a negative HRESULT (a system error e becomes 0x8007xxxx); nothing throws or logs.
//
// Threads: an object belongs to one thread at a time.
#include "KwPlatformFileMapping.h"
#include "KwPlatformFiles.h"
#include "ZrString.h"
#include "ZrbaseExport.h"

// Flag word of ZrFile::Open.
enum ZrFileFlags : DWORD
{
    ZR_FILE_READ = 0x0,
    ZR_FILE_WRITE = 0x1,
    ZR_FILE_READWRITE = 0x2,
    ZR_FILE_NOACCESS = 0x3,
    ZR_FILE_ACCESS_MASK = 0x3,
    ZR_FILE_SHARE_READ = 0x20,
    ZR_FILE_SHARE_WRITE = 0x30,
    ZR_FILE_SHARE_BOTH = 0x40,
    ZR_FILE_SHARE_MASK = 0x70,
    ZR_FILE_NOINHERIT = 0x80,
    ZR_FILE_CREATE = 0x1000, // with ZR_FILE_KEEP: open or create; alone: create or truncate
    ZR_FILE_KEEP = 0x2000,
    ZR_FILE_IGNORED = 0x8000,
    ZR_FILE_NO_BUFFERING = 0x10000,
    ZR_FILE_WRITE_THROUGH = 0x20000,
    ZR_FILE_RANDOM_ACCESS = 0x40000,
    ZR_FILE_SEQUENTIAL_SCAN = 0x80000,
};

class ZRBASE_EXPORT ZrFile
{
public:
    ZrFile() = default;
    ~ZrFile();
    ZrFile(const ZrFile&) = delete;
    ZrFile& operator=(const ZrFile&) = delete;

    // Opens or creates the file (flag word above); on failure the object is unchanged.
    [[nodiscard]] HRESULT Open(const char* aName, DWORD aFlags);
    // Closes the handle, if any.
    void Close();
    // Hands the handle over (the object keeps none).
    HANDLE Detach();

    HANDLE handle = INVALID_HANDLE_VALUE;
};

// A file under a unique name ("TFR<n>.tmp") in a folder, released and reopened at will, finally moved to its target
// or deleted. Without Close it stays on disk.
class ZRBASE_EXPORT ZrTemporaryFile
{
public:
    ZrTemporaryFile() = default;
    ~ZrTemporaryFile();
    ZrTemporaryFile(const ZrTemporaryFile&) = delete;
    ZrTemporaryFile& operator=(const ZrTemporaryFile&) = delete;

    // An empty folder is the system's temporary folder. ZR_DISP_E_BUFFERTOOSMALL for a folder of 260 characters or
    // more (257 or more for the system's).
    HRESULT Create(const ZrStringT<char>& aFolder, DWORD aDesiredAccess);
    // Flushes and closes the handle so that others may use the file; always 0.
    HRESULT HandsOff();
    // Opens the file again at its end; only after HandsOff.
    HRESULT HandsOn();
    // Closes the file and moves it to aTarget, replacing what is there in one step; deletes it for an empty target.
    HRESULT Close(const ZrStringT<char>& aTarget);

    DWORD access = 0;
    HANDLE handle = INVALID_HANDLE_VALUE;
    ZrStringT<char> path;
};

// A view of a file or of named shared memory. Each map operation is called on an empty object.
class ZRBASE_EXPORT ZrFileMapping
{
public:
    ZrFileMapping() = default;
    ~ZrFileMapping();
    ZrFileMapping(const ZrFileMapping&) = delete;
    ZrFileMapping& operator=(const ZrFileMapping&) = delete;

    // aSize 0 maps from the offset to the end; a size beyond a file under 4 GiB grows a writable file to it.
    HRESULT MapFile(HANDLE aFile, DWORD aSize, DWORD aProtect, DWORD aAccess, ULONGLONG aOffset);
    // Creates or opens named memory of aSize bytes and maps all of it; *aExisted (optional) tells whether the name
    // lived already.
    HRESULT MapSharedMem(DWORD aSize, const char* aName, int* aExisted, LPSECURITY_ATTRIBUTES aAttributes,
                         DWORD aProtect, DWORD aAccess);
    [[nodiscard]] HRESULT OpenMapping(const char* aName, DWORD aSize, DWORD aAccess, ULONGLONG aOffset);
    // 0 on an empty object too.
    HRESULT Unmap();

    void* GetView() const { return view; }

private:
    // Maps the recorded range of the object; on failure the object is closed and the error returned.
    HRESULT MapView();

public:
    void* view = nullptr;
    DWORD viewSize = 0;
    HANDLE mapping = nullptr;
    DWORD access = 0;
    DWORD offsetLow = 0;
    DWORD offsetHigh = 0;
};
