/*
 * Reads and writes files as streams with 64-bit positions. The input position is the window's
 * offset plus the place in it; reads copy from the mapped window and move it forward, and without
 * a view the same two fields carry the position for reads through the handle. The output position
 * counts accepted bytes, so it runs ahead of the file pointer by what is buffered. Buffered bytes
 * go to the file when the next write would fill the buffer, on a flush, before a change of
 * position and on release. Copying either stream takes the handle from the source.
 */
#include "ZrFileStream.h"

#include <cstring>

#include "KwPlatformFilesExtra.h"
#include "ZrBaseLog.h"
#include "ZrMempool.h"
#include "ZrResults.h"

namespace {

constexpr DWORD kOpenRead = 0x8000; // read an existing file, no sharing
constexpr DWORD kOpenCreate = 0x9001; // write, create or truncate
constexpr DWORD kOpenExisting = 0xA001; // write an existing file
constexpr int kStreamLogError = 1;

[[noreturn]] void ThrowCode(HRESULT aCode)
{
    throw ZrException(static_cast<long>(aCode));
}

// Moves to an absolute position from the start of the file. *aReached is set only on success.
bool MoveFilePointer(HANDLE aFile, ULONGLONG aPosition, ULONGLONG* aReached = nullptr)
{
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(aPosition);
    LARGE_INTEGER reached{};
    if (!SetFilePointerEx(aFile, distance, &reached, FILE_BEGIN))
        return false;
    if (aReached != nullptr)
        *aReached = static_cast<ULONGLONG>(reached.QuadPart);
    return true;
}

} // namespace

ZrFileInputStream::ZrFileInputStream(ZrFile& aFile)
{
    if (aFile.handle == INVALID_HANDLE_VALUE)
        ThrowCode(E_INVALIDARG);
    // Taken only after the check, so a refused aFile is left as it was.
    file.handle = aFile.Detach();
    Init(nullptr);
}

ZrFileInputStream::ZrFileInputStream(const ZrStringT<char>& aName) : m_strName(aName)
{
    HRESULT hr = file.Open(aName.c_str(), kOpenRead);
    if (hr != 0)
        ThrowCode(hr);
    Init(aName.c_str());
}

ZrFileInputStream::ZrFileInputStream(ZrFileInputStream& aOther)
{
    TakeFrom(aOther);
}

ZrFileInputStream& ZrFileInputStream::operator=(ZrFileInputStream& aOther)
{
    if (&aOther != this) {
        Release();
        TakeFrom(aOther);
    }
    return *this;
}

ZrFileInputStream::~ZrFileInputStream()
{
    Release();
}

// Overwrites the fields without freeing anything, so this object must hold nothing yet: the
// constructor calls it on fresh members, the assignment after Release. The view stays mapped at
// the same address and only changes its owner; clearing the source keeps its destructor from
// unmapping it.
void ZrFileInputStream::TakeFrom(ZrFileInputStream& aOther)
{
    file.handle = aOther.file.Detach();
    mapping = aOther.mapping;
    view = aOther.view;
    viewSize = aOther.viewSize;
    viewPos = aOther.viewPos;
    fileSize = aOther.fileSize;
    viewOffset = aOther.viewOffset;
    m_strName = aOther.m_strName;
    aOther.mapping = nullptr;
    aOther.view = nullptr;
    aOther.viewSize = 0;
    aOther.viewPos = 0;
    aOther.fileSize = 0;
    aOther.viewOffset = 0;
}

// Gives things back in reverse order of their creation: view, mapping, file. The position fields
// are left alone, since the object is then destroyed or refilled by TakeFrom.
void ZrFileInputStream::Release()
{
    if (view != nullptr && !UnmapViewOfFile(view))
        LogApiError("ZrFileInputStream::~ZrFileInputStream: UnmapViewOfFile", GetLastError());
    view = nullptr;
    if (mapping != nullptr)
        CloseHandle(mapping);
    mapping = nullptr;
    file.Close();
}

void ZrFileInputStream::LogApiError(const char* aWhat, DWORD aError)
{
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("ZrFileStream", __LINE__, aWhat, static_cast<DWORD>(Zr_HresultFromError(aError)));
}

// A failed mapping is logged, not thrown: the stream stays usable through the handle.
void ZrFileInputStream::Init(const char* aName)
{
    LARGE_INTEGER size{};
    fileSize = GetFileSizeEx(file.handle, &size) ? static_cast<ULONGLONG>(size.QuadPart) : 0;
    viewOffset = 0;
    viewPos = 0;
    if (fileSize == 0)
        return; // nothing to map: reads go to the handle
    viewSize = fileSize >= kWindowSize ? kWindowSize : static_cast<DWORD>(fileSize);
    ZrStringA prefix = aName != nullptr ? ZrStringA("ZrFileInputStream::ZrFileInputStream(") + aName + ")"
                                        : ZrStringA("ZrFileInputStream::ZrFileInputStream(file)");
    // Sizes of 0 make the mapping cover the whole file; only the view is limited to a window.
    mapping = CreateFileMappingA(file.handle, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) {
        LogApiError((prefix + ": CreateFileMapping").c_str(), GetLastError());
        viewSize = 0;
        return;
    }
    // If this fails the mapping is kept, so reads use the handle while a later Seek tries to map a
    // window again.
    view = MapViewOfFileEx(mapping, FILE_MAP_READ, 0, 0, viewSize, nullptr);
    if (view == nullptr)
        LogApiError((prefix + ": MapViewOfFileEx").c_str(), GetLastError());
}

bool ZrFileInputStream::MoveWindow(ULONGLONG aOffset, DWORD aSize, const char* aWhat)
{
    // The new view is mapped before the old one is released, so a failure leaves the current
    // window intact. The offset must be a multiple of the system's allocation granularity. Callers
    // pass multiples of kWindowSize: Seek rounds down to one, and Read moves on only from a full
    // window.
    void* next = MapViewOfFileEx(mapping, FILE_MAP_READ, static_cast<DWORD>(aOffset >> 32), static_cast<DWORD>(aOffset),
                                 aSize, nullptr);
    if (next == nullptr) {
        LogApiError(aWhat, GetLastError());
        return false;
    }
    if (view != nullptr)
        UnmapViewOfFile(view);
    view = next;
    viewOffset = aOffset;
    viewSize = aSize;
    return true;
}

DWORD ZrFileInputStream::ReadFromHandle(void* aBuffer, DWORD aSize)
{
    // The handle's pointer is not moved by reads of the windows: place it at the stream position first.
    ULONGLONG position = viewOffset + viewPos;
    DWORD got = 0;
    if (!MoveFilePointer(file.handle, position) || !ReadFile(file.handle, aBuffer, aSize, &got, nullptr))
        got = 0;
    // The whole position now lies in viewOffset. A failed read counts as 0 bytes and leaves the
    // position where it was.
    viewOffset = position + got;
    viewPos = 0;
    if (view == nullptr)
        viewSize = 0;
    return got;
}

DWORD ZrFileInputStream::Read(void* aBuffer, DWORD aSize)
{
    if (aBuffer == nullptr || aSize == 0 || file.handle == INVALID_HANDLE_VALUE)
        return 0;
    if (view == nullptr)
        return ReadFromHandle(aBuffer, aSize);
    unsigned char* out = static_cast<unsigned char*>(aBuffer);
    DWORD rest = viewSize - viewPos;
    // The request fits the window. Reading exactly to its end leaves viewPos equal to viewSize;
    // the next window is mapped only when more is asked for.
    if (rest >= aSize) {
        std::memcpy(out, static_cast<unsigned char*>(view) + viewPos, aSize);
        viewPos += aSize;
        return aSize;
    }
    // The request runs past the window. In a file of 0x50000 bytes, a read of 0x20 at 0x3FFF0
    // copies 0x10 bytes here, then maps the window at 0x40000 with the remaining 0x10000 bytes and
    // copies the other 0x10.
    std::memcpy(out, static_cast<unsigned char*>(view) + viewPos, rest);
    DWORD copied = rest;
    aSize -= rest;
    viewPos = viewSize;
    ULONGLONG windowEnd = viewOffset + viewSize;
    if (windowEnd >= fileSize)
        return copied;
    // Cutting the request to what the file still holds ends the loop at the last byte and keeps it
    // from asking for a window of 0 bytes.
    ULONGLONG left = fileSize - windowEnd;
    if (aSize > left)
        aSize = static_cast<DWORD>(left);
    while (aSize > 0) {
        ULONGLONG next = viewOffset + viewSize;
        ULONGLONG inFile = fileSize - next;
        DWORD size = inFile < kWindowSize ? static_cast<DWORD>(inFile) : kWindowSize;
        if (!MoveWindow(next, size, "MapViewOfFileEx")) {
            // The stream reads through the handle from here on, at the byte after the old window.
            UnmapViewOfFile(view);
            view = nullptr;
            CloseHandle(mapping);
            mapping = nullptr;
            // The bytes copied so far are returned as a short read; the next Read continues here
            // through the handle.
            viewOffset = next;
            viewPos = 0;
            viewSize = 0;
            return copied;
        }
        DWORD take = aSize < size ? aSize : size;
        std::memcpy(out + copied, view, take);
        // Either this ends the request, or the window is used up and the next round starts right
        // behind it.
        viewPos = take;
        copied += take;
        aSize -= take;
    }
    return copied;
}

int ZrFileInputStream::Seek(LONGLONG aOffset, tagSTREAM_SEEK aOrigin)
{
    ULONGLONG current = GetCurrentPos();
    LONGLONG target = aOffset;
    if (aOrigin == STREAM_SEEK_CUR || aOrigin == STREAM_SEEK_END) {
        // 64-bit sums of a position within the file and any offset: clamped, never wrapped.
        LONGLONG base = static_cast<LONGLONG>(aOrigin == STREAM_SEEK_CUR ? current : fileSize);
        // Only a positive offset can overflow, as base is not negative. From position 100, an
        // offset of INT64_MAX becomes INT64_MAX and is then cut to the file size, while -200 gives
        // -100 and becomes 0.
        if (aOffset > 0 && base > INT64_MAX - aOffset)
            target = INT64_MAX;
        else
            target = base + aOffset;
        if (target < 0)
            target = 0;
        if (static_cast<ULONGLONG>(target) > fileSize)
            target = static_cast<LONGLONG>(fileSize);
    } else if (aOrigin != STREAM_SEEK_SET) {
        return 0;
    }
    // Refuses targets of STREAM_SEEK_SET outside the file; the other origins were clamped above.
    if (target < 0 || static_cast<ULONGLONG>(target) > fileSize)
        return 0;
    ULONGLONG offset = static_cast<ULONGLONG>(target);
    if (mapping != nullptr) {
        // kWindowSize is a power of two, so the mask rounds down to a window start: offset 0x50010
        // gives base 0x40000 and viewPos 0x10.
        ULONGLONG base = offset & ~static_cast<ULONGLONG>(kWindowSize - 1);
        // The end of a file that fills its last window is the end of that window (a window of 0 bytes is none).
        if (base == fileSize && base > 0)
            base -= kWindowSize;
        // In a file of 0x80000 bytes a seek to the end is moved back from base 0x80000 to 0x40000,
        // which maps a full window and sets viewPos to 0x40000.
        ULONGLONG inFile = fileSize - base;
        DWORD size = inFile < kWindowSize ? static_cast<DWORD>(inFile) : kWindowSize;
        // A window that is already mapped is reused. viewPos changes only after this line, so a
        // failed move keeps the old position.
        if ((base != viewOffset || view == nullptr) && !MoveWindow(base, size, "MapViewOfFileEx"))
            return 0;
        viewPos = static_cast<DWORD>(offset - base);
        return 1;
    }
    // Without a mapping the position is all in viewOffset, and ReadFromHandle places the file
    // pointer again before it reads.
    if (offset == current)
        return 1;
    if (!MoveFilePointer(file.handle, offset))
        return 0;
    viewOffset = offset;
    viewPos = 0;
    return 1;
}

ULONGLONG ZrFileInputStream::GetSize()
{
    return fileSize;
}

void* ZrFileInputStream::GetBuffer(DWORD aRequested, DWORD& aGot)
{
    (void)aRequested;
    (void)aGot;
    return nullptr;
}

ULONGLONG ZrFileInputStream::GetCurrentPos()
{
    return viewOffset + viewPos;
}

int ZrFileInputStream::IsEOS()
{
    return GetCurrentPos() == fileSize ? 1 : 0;
}

ZrFileOutputStream::ZrFileOutputStream(ZrFile& aFile, int aAppend)
{
    if (aFile.handle == INVALID_HANDLE_VALUE)
        ThrowCode(E_INVALIDARG);
    // Whether the handle can write is asked of the handle: a probe byte written and cut off again would stay in the
    // file if anything went wrong in between.
    LARGE_INTEGER size{};
    LARGE_INTEGER none{};
    if ((KwPlatformFileAccess(aFile.handle) & GENERIC_WRITE) == 0 || !GetFileSizeEx(aFile.handle, &size))
        ThrowCode(E_INVALIDARG);
    // The checks come before the handle is taken, so aFile keeps its handle when they throw. From
    // here on this stream owns it, and a failure in TakeBuffer closes it.
    file.handle = aFile.Detach();
    if (aAppend) {
        position = static_cast<ULONGLONG>(size.QuadPart);
        SetFilePointerEx(file.handle, size, nullptr, FILE_BEGIN);
    } else {
        position = 0;
        SetFilePointerEx(file.handle, none, nullptr, FILE_BEGIN);
    }
    TakeBuffer();
}

ZrFileOutputStream::ZrFileOutputStream(const ZrStringT<char>& aName, int aAppend)
{
    // A failed open leaves no handle, which is refused below.
    if (!aAppend) {
        (void)file.Open(aName.c_str(), kOpenCreate);
    } else {
        DWORD attributes = GetFileAttributesA(aName.c_str());
        // A missing file is created. A directory takes the same path, where CreateFileA fails and
        // the check for a handle below throws.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            (void)file.Open(aName.c_str(), kOpenCreate);
        } else {
            if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
                !SetFileAttributesA(aName.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY))
                ThrowCode(E_INVALIDARG);
            if (file.Open(aName.c_str(), kOpenExisting) == 0) {
                LARGE_INTEGER size{};
                GetFileSizeEx(file.handle, &size);
                position = static_cast<ULONGLONG>(size.QuadPart);
                MoveFilePointer(file.handle, position);
            }
        }
    }
    if (file.handle == INVALID_HANDLE_VALUE)
        ThrowCode(E_INVALIDARG);
    TakeBuffer();
}

ZrFileOutputStream::ZrFileOutputStream(ZrFileOutputStream& aOther)
{
    TakeFrom(aOther);
}

ZrFileOutputStream& ZrFileOutputStream::operator=(ZrFileOutputStream& aOther)
{
    if (&aOther != this) {
        Release();
        TakeFrom(aOther);
    }
    return *this;
}

ZrFileOutputStream::~ZrFileOutputStream()
{
    Release();
}

void ZrFileOutputStream::TakeBuffer()
{
    buffer = static_cast<unsigned char*>(Zr_MempoolAlloc(nullptr, kBufferSize));
    if (buffer == nullptr)
        ThrowCode(E_OUTOFMEMORY); // the file closes with the member
}

// As with the input stream, the target must be empty first. The buffer moves with its unwritten
// bytes, which are then written by the new owner and not by the source.
void ZrFileOutputStream::TakeFrom(ZrFileOutputStream& aOther)
{
    file.handle = aOther.file.Detach();
    buffer = aOther.buffer;
    capacity = aOther.capacity;
    buffered = aOther.buffered;
    position = aOther.position;
    m_bFailed = aOther.m_bFailed;
    aOther.buffer = nullptr;
    aOther.buffered = 0;
    aOther.position = 0;
}

void ZrFileOutputStream::Release()
{
    if (file.handle != INVALID_HANDLE_VALUE) {
        // Buffered bytes go out before the flush and before the buffer is freed. After a partial
        // write, buffered holds just the rest, which is the number logged.
        if ((buffered > 0 && !WriteBuffered()) || !FlushFileBuffers(file.handle)) {
            ZR_LOG_WRITE_A(kStreamLogError, "ZrFileOutputStream: %u bytes could not be written before closing",
                           buffered);
        }
    }
    Zr_MempoolFree(nullptr, buffer);
    buffer = nullptr;
    buffered = 0;
    file.Close();
}

bool ZrFileOutputStream::WriteBuffered()
{
    DWORD written = 0;
    BOOL ok = WriteFile(file.handle, buffer, buffered, &written, nullptr);
    // Keeps the subtractions below from wrapping.
    if (written > buffered)
        written = buffered;
    if (ok && written == buffered) {
        buffered = 0;
        return true;
    }
    // The bytes were reported as written: they stay until a write succeeds, and the stream fails from now on.
    std::memmove(buffer, buffer + written, buffered - written);
    // Of 100 bytes with 30 written, the last 70 now lie at the start of the buffer, ready for
    // another attempt.
    buffered -= written;
    m_bFailed = 1;
    return false;
}

DWORD ZrFileOutputStream::Write(const void* aData, DWORD aSize)
{
    if (buffer == nullptr || m_bFailed || (aData == nullptr && aSize > 0))
        return 0;
    // The sum is taken in 64 bits so that a large aSize cannot wrap it. A write that would fill
    // the buffer exactly does not pass: with 0x3FFF0 bytes buffered, 0x10 more first send the
    // buffer to the file.
    if (static_cast<ULONGLONG>(buffered) + aSize < capacity) {
        std::memcpy(buffer + buffered, aData, aSize);
        buffered += aSize;
        position += aSize;
        return aSize;
    }
    // Older bytes must reach the file before newer ones. If they do not, nothing of the new data
    // is accepted.
    if (buffered > 0 && !WriteBuffered())
        return 0;
    // The buffer is empty here, so a large block can go straight to the file without changing the
    // order.
    if (aSize >= capacity) {
        DWORD written = 0;
        if (!WriteFile(file.handle, aData, aSize, &written, nullptr))
            m_bFailed = 1;
        position += written;
        return written;
    }
    // Smaller than the buffer and the buffer is empty, so the data fits and starts a new filling.
    std::memcpy(buffer, aData, aSize);
    buffered = aSize;
    position += aSize;
    return aSize;
}

int ZrFileOutputStream::Flush()
{
    if (m_bFailed || file.handle == INVALID_HANDLE_VALUE)
        return 0;
    // Succeeds at once, without calling FlushFileBuffers.
    if (buffered == 0)
        return 1;
    bool written = WriteBuffered();
    bool flushed = FlushFileBuffers(file.handle) != FALSE;
    return written && flushed ? 1 : 0;
}

int ZrFileOutputStream::SetPosition(LONGLONG aPosition)
{
    // The sign is tested before the cast, which would turn -1 into a huge position. Staying in
    // place keeps the buffer unwritten.
    if (aPosition >= 0 && static_cast<ULONGLONG>(aPosition) == position)
        return 1;
    if (aPosition < 0 || (buffered > 0 && !WriteBuffered()))
        return 0;
    ULONGLONG reached = 0;
    // The buffer was written at the old position above; moving the pointer first would put those
    // bytes in the wrong place.
    if (!MoveFilePointer(file.handle, static_cast<ULONGLONG>(aPosition), &reached))
        return 0;
    position = reached;
    return reached == static_cast<ULONGLONG>(aPosition) ? 1 : 0;
}

ULONGLONG ZrFileOutputStream::GetPosition()
{
    return position;
}
