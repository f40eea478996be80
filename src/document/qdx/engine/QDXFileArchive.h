#pragma once
// An archive over a file (Windows-form path), opened for reading and writing.
#include "engine/QDXArchive.h"

class CQDXFileArchive : public CQDXArchive
{
public:
    CQDXFileArchive() = default;
    ~CQDXFileArchive() override;

    // aCreation: CREATE_NEW, CREATE_ALWAYS, OPEN_EXISTING, OPEN_ALWAYS or TRUNCATE_EXISTING. False when a file is
    // already open or the file cannot be opened.
    bool OpenFile(const char* aName, DWORD aCreation);
    void CloseFile();
    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    // False when the bytes written did not all reach the file (a full disk, say).
    bool Flush();

    DWORD Write(const void* aBuffer, DWORD aSize) override;
    DWORD Read(void* aBuffer, DWORD aSize) override;
    DWORD Seek(int aOrigin, LONG aOffset) override;
    DWORD GetPosition() override;
    DWORD GetLength() override;

    // Whether every write so far moved all its bytes.
    bool WritesComplete() const { return m_bWritesComplete; }

private:
    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    bool m_bWritesComplete = true;
};
