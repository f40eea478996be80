#pragma once
// One file offered to this participant: where it is saved, the temporary ".ft" file it is written into block by
// block in handle order, and the state of the one pull in flight. Owned by the component's download list; the
// component's thread only.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

#include "KwPlatformTypes.h"
#include "QuenSID.h"

class CFTDownloadItem
{
public:
    CFTDownloadItem(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD aFileHandle, DWORD aFileSize,
                    DWORD aStartBlock, DWORD aBlockCount);
    ~CFTDownloadItem();
    CFTDownloadItem(const CFTDownloadItem&) = delete;
    CFTDownloadItem& operator=(const CFTDownloadItem&) = delete;

    // Creates "<save path>.ft" afresh (an old one, or a link in its place, is removed first, never followed):
    // 0, 10001 when it cannot be created, 10015 when a file is open already.
    int OpenForWrite(const std::u16string& aSavePath);
    // 0 when this was the last block and the file is finished, 10013 while blocks are missing, 10001 when not
    // valid or finishing failed, 10015 without an open file or for a handle outside the file, 10012 for a block
    // written already.
    int WriteBlock(DWORD aBlock, const unsigned char* aData, DWORD aLength, DWORD& aPercent);
    // 0, 10001 (size on disk not the announced one, or the rename failed), 10005 without an open file.
    int FinishFile();
    // Closes and deletes the temporary file; always 0.
    int AbortFile();
    bool IsComplete() const { return m_finished || m_received.size() == m_blockCount; }
    DWORD LastBlockHandle() const { return m_startBlock + m_blockCount - 1; }

    CQuenSID m_sharer;
    DWORD m_fileHandle;
    std::u16string m_fileName;
    std::u16string m_savePath;
    std::u16string m_tempPath;
    DWORD m_fileSize;
    FILE* m_file = nullptr;
    DWORD m_startBlock;
    DWORD m_blockCount;
    DWORD m_lastWritten = 0xFFFFFFFFu;
    std::map<DWORD, DWORD> m_received;
    uint64_t m_written = 0; // bytes written so far: the next block's offset
    DWORD m_valid = 1;
    DWORD m_open = 0;
    bool m_finished = false;

    // The pull in flight: when it was asked, how often it was asked again without an answer, and the damaged and
    // empty answers in a row for the block being pulled.
    bool m_inFlight = false;
    ULONGLONG m_askedAt = 0;
    DWORD m_timeouts = 0;
    DWORD m_damaged = 0;
    DWORD m_empty = 0;
    ULONGLONG m_notBefore = 0;
};
