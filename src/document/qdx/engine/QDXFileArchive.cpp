/*
 * Implements the archive calls on one Windows file handle. OpenFile must succeed first; on a
 * closed archive reads, writes, seeks and queries return 0. A short write is remembered until the
 * next open, so a caller may write many fields unchecked and ask Flush once at the end.
 */
#include "engine/QDXFileArchive.h"

#include "KwPlatformFiles.h"
#include "engine/QDXWriteHookForTesting.h"
#include "util/QDXTrace.h"

CQDXFileArchive::~CQDXFileArchive()
{
    CloseFile();
}

bool CQDXFileArchive::OpenFile(const char* aName, DWORD aCreation)
{
    if (IsOpen() || aName == nullptr)
        return false;
    if (aCreation != CREATE_NEW && aCreation != CREATE_ALWAYS && aCreation != OPEN_EXISTING &&
        aCreation != OPEN_ALWAYS && aCreation != TRUNCATE_EXISTING)
        QDXTrace("CQDXFileArchive::OpenFile(). Unknown Creation!");
    // Share mode 0 keeps others from opening the file meanwhile. Write access is requested even
    // for plain reading, so a read-only file does not open.
    m_hFile = CreateFileA(aName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, aCreation, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_bWritesComplete = true;
    return IsOpen();
}

void CQDXFileArchive::CloseFile()
{
    if (IsOpen()) {
        CloseHandle(m_hFile);
        m_hFile = INVALID_HANDLE_VALUE;
    }
}

bool CQDXFileArchive::Flush()
{
    return IsOpen() && FlushFileBuffers(m_hFile) && m_bWritesComplete;
}

DWORD CQDXFileArchive::Write(const void* aBuffer, DWORD aSize)
{
    DWORD written = 0;
    if (!IsOpen() || aBuffer == nullptr || !WriteFile(m_hFile, aBuffer, aSize, &written, nullptr))
        written = 0;
    // Never set back to true here: one short write marks the whole file as incomplete.
    if (written != aSize)
        m_bWritesComplete = false;
    QDXRunWriteHookForTesting();
    return written;
}

DWORD CQDXFileArchive::Read(void* aBuffer, DWORD aSize)
{
    DWORD read = 0;
    if (!IsOpen() || aBuffer == nullptr || !ReadFile(m_hFile, aBuffer, aSize, &read, nullptr))
        return 0;
    return read;
}

DWORD CQDXFileArchive::Seek(int aOrigin, LONG aOffset)
{
    DWORD method;
    switch (aOrigin) {
    case 0:
        method = FILE_BEGIN;
        break;
    case 1:
        method = FILE_CURRENT;
        break;
    case 2:
        method = FILE_END;
        break;
    default:
        return 0;
    }
    if (!IsOpen())
        return 0;
    DWORD position = SetFilePointer(m_hFile, aOffset, nullptr, method);
    // A failed seek returns the position where the file still stands, so the caller can see that
    // it did not move.
    return position == INVALID_SET_FILE_POINTER ? GetPosition() : position;
}

DWORD CQDXFileArchive::GetPosition()
{
    if (!IsOpen())
        return 0;
    DWORD position = SetFilePointer(m_hFile, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

DWORD CQDXFileArchive::GetLength()
{
    if (!IsOpen())
        return 0;
    DWORD size = GetFileSize(m_hFile, nullptr);
    // 0 stands for an empty file, a closed archive and a failed query alike.
    return size == INVALID_FILE_SIZE ? 0 : size;
}
