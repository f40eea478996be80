#pragma once
// Whole-file streams of the base library. The input stream reads through a sliding read-only mapping window of
// 256 KiB (through the file handle when the file is empty or a window cannot be mapped); the output stream collects
// small writes in a 256 KiB buffer and passes writes of 256 KiB or more straight to the file. Constructors throw
// ZrException; the other calls return plain values.
//
// Threads: a stream belongs to one thread at a time.
#include "ZrFile.h"
#include "ZrString.h"
#include "ZrbaseExport.h"

enum tagSTREAM_SEEK
{
    STREAM_SEEK_SET = 0,
    STREAM_SEEK_CUR = 1,
    STREAM_SEEK_END = 2
};

class ZRBASE_EXPORT ZrFileInputStream
{
public:
    static constexpr DWORD kWindowSize = 0x40000;

    // Takes the handle out of aFile; ZrException (E_INVALIDARG) when it holds none.
    explicit ZrFileInputStream(ZrFile& aFile);
    // Opens the file for reading, without sharing; ZrException with the open's result when that fails.
    explicit ZrFileInputStream(const ZrStringT<char>& aName);
    // Move: the source keeps no file, no mapping and no window.
    ZrFileInputStream(ZrFileInputStream& aOther);
    ZrFileInputStream& operator=(ZrFileInputStream& aOther);
    virtual ~ZrFileInputStream();

    // Origin 0 start, 1 current, 2 end; 1 on success. Targets of origins 1 and 2 are clamped into the file; a
    // target of origin 0 outside [0, size] fails. A window that cannot be mapped fails the seek and keeps the
    // position.
    virtual int Seek(LONGLONG aOffset, tagSTREAM_SEEK aOrigin);
    virtual ULONGLONG GetSize();
    // Not supported: null, aGot untouched.
    virtual void* GetBuffer(DWORD aRequested, DWORD& aGot);
    virtual ULONGLONG GetCurrentPos();
    virtual int IsEOS();
    // The bytes copied; fewer at the end of the file or when a read fails.
    [[nodiscard]] virtual DWORD Read(void* aBuffer, DWORD aSize);

    int IsValid() const { return file.handle != INVALID_HANDLE_VALUE ? 1 : 0; }

private:
    void Init(const char* aName);
    void Release();
    void TakeFrom(ZrFileInputStream& aOther);
    void LogApiError(const char* aWhat, DWORD aError);
    // Maps the window of aSize bytes at aOffset in place of the current one; false (logged) keeps the current one.
    bool MoveWindow(ULONGLONG aOffset, DWORD aSize, const char* aWhat);
    [[nodiscard]] DWORD ReadFromHandle(void* aBuffer, DWORD aSize);

    ZrFile file;
    HANDLE mapping = nullptr;
    void* view = nullptr;
    DWORD viewSize = 0;
    DWORD viewPos = 0;
    ULONGLONG fileSize = 0;
    ULONGLONG viewOffset = 0;
    ZrStringT<char> m_strName; // for the log lines of a stream opened by name
};

// A failed write keeps the bytes it could not write and makes the stream fail from then on: later writes accept
// nothing, Flush gives 0, and the destructor logs what it could not write.
class ZRBASE_EXPORT ZrFileOutputStream
{
public:
    static constexpr DWORD kBufferSize = 0x40000;

    // Takes over an open handle that can write; the file is not truncated. With aAppend the position is the old
    // size, else 0 (writing then overwrites from the start and leaves a longer tail in place). ZrException
    // (E_INVALIDARG) for a file without a handle or one that cannot write, E_OUTOFMEMORY without a buffer.
    ZrFileOutputStream(ZrFile& aFile, int aAppend);
    // Without aAppend the file is created or truncated; with it the file is opened at its end (a read-only file
    // loses that attribute first) or created when missing.
    ZrFileOutputStream(const ZrStringT<char>& aName, int aAppend);
    ZrFileOutputStream(ZrFileOutputStream& aOther);
    ZrFileOutputStream& operator=(ZrFileOutputStream& aOther);
    virtual ~ZrFileOutputStream();

    // 1 when the file position is aPosition afterwards (buffered bytes are written first).
    virtual int SetPosition(LONGLONG aPosition);
    virtual ULONGLONG GetPosition();
    // The bytes accepted.
    virtual DWORD Write(const void* aData, DWORD aSize);
    // 1 when everything buffered reached the file (also when nothing was), 0 after a failure.
    virtual int Flush();

    int IsValid() const { return file.handle != INVALID_HANDLE_VALUE ? 1 : 0; }
    int HasFailed() const { return m_bFailed; }

private:
    void TakeBuffer();
    void Release();
    void TakeFrom(ZrFileOutputStream& aOther);
    // Writes the buffered bytes; what could not be written stays at the start of the buffer.
    bool WriteBuffered();

    ZrFile file;
    unsigned char* buffer = nullptr;
    DWORD capacity = kBufferSize;
    DWORD buffered = 0;
    ULONGLONG position = 0;
    int m_bFailed = 0;
};
