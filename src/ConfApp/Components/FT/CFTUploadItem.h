#pragma once
// One file this participant shares: its blocks and how far each got (0 untouched, 1 taken, 2 pushed and
// confirmed). Owned by the component's upload list; the component's thread only.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"

class CFTUploadItem
{
public:
    struct Block
    {
        DWORD m_handle;
        uint64_t m_offset;
        DWORD m_state;
        DWORD m_retries; // refused pushes so far
    };

    CFTUploadItem(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle,
                  uint64_t aFileSize, DWORD aBlockSize);

    // The block's bytes into aBuffer (room for a block): 0 for the last block, 10013 for another, 10001 when not
    // valid, past the end or unreadable, 10011 for an unknown handle.
    int ReadBlock(DWORD aBlock, unsigned char* aBuffer, DWORD& aLength, DWORD& aPercent);
    // 0 when every block is confirmed, 10013 while some are not, 10001 when not valid, 10011 for an unknown handle.
    int MarkBlockSent(DWORD aBlock, DWORD& aPercent);
    // Up to aCount untouched blocks in handle order, taken (state 1).
    std::vector<DWORD> TakeUnsentBlocks(DWORD aCount);
    // A taken block back to untouched, for another push; false once it was refused kFTMaxRetries times.
    bool GiveBack(DWORD aBlock);
    DWORD CountSentBlocks() const;
    DWORD CountUntouched() const;
    // The lowest untouched block's handle; 0xFFFFFFFF when none.
    DWORD FirstUntouched() const;
    bool IsUntouched() const;
    DWORD LastBlockHandle() const { return m_startBlock + m_blockCount - 1; }

    std::u16string m_path;
    std::u16string m_description;
    DWORD m_fileHandle;
    uint64_t m_fileSize;
    DWORD m_blockSize;
    DWORD m_blockCount;
    DWORD m_startBlock;
    std::map<DWORD, Block> m_blocks;
    DWORD m_valid = 1;
};
