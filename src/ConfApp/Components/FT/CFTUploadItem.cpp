/*
 * Cuts a shared file into equal blocks, the last possibly shorter, and tracks how far each has
 * gone to the receivers. TakeUnsentBlocks reserves blocks, ReadBlock loads the bytes of one, and
 * MarkBlockSent confirms it or GiveBack frees it for another try. All of them work on the block
 * map, and the counts are taken from it afresh each time, so there is no separate total to keep in
 * step.
 */
#include "CFTUploadItem.h"

#include <cstdio>

#include "FTBlockFrame.h"
#include "FTResults.h"
#include "KwPlatformCrtFiles.h"

CFTUploadItem::CFTUploadItem(const std::u16string& aPath, const std::u16string& aDescription, DWORD aFileHandle,
                             uint64_t aFileSize, DWORD aBlockSize)
    : m_path(aPath), m_description(aDescription), m_fileHandle(aFileHandle), m_fileSize(aFileSize),
      m_blockSize(aBlockSize == 0 ? kFTBlockSize : aBlockSize), m_startBlock(kFTStartBlockHandle)
{
    // Rounds up: 263144 bytes in blocks of 65536 make 5 blocks, 196608 make exactly 3, and an
    // empty file makes none.
    m_blockCount = static_cast<DWORD>((m_fileSize + m_blockSize - 1) / m_blockSize);
    for (DWORD i = 0; i < m_blockCount; ++i)
        m_blocks[m_startBlock + i] = Block{m_startBlock + i, uint64_t(i) * m_blockSize, 0, 0};
}

int CFTUploadItem::ReadBlock(DWORD aBlock, unsigned char* aBuffer, DWORD& aLength, DWORD& aPercent)
{
    aLength = 0;
    if (m_valid == 0)
        return kFTFailure;
    auto it = m_blocks.find(aBlock);
    if (it == m_blocks.end())
        return kFTUnknown;
    const uint64_t offset = it->second.m_offset;
    if (offset >= m_fileSize)
        return kFTFailure;
    FILE* file = _wfopen(m_path.c_str(), u"rb");
    if (file == nullptr)
        return kFTFailure;
    it->second.m_state = 1;
    size_t read = 0;
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0)
        read = std::fread(aBuffer, 1, m_blockSize, file);
    std::fclose(file);
    aLength = static_cast<DWORD>(read);
    // Tells how far into the file this block ends, not how much is confirmed: the first block of
    // 263144 bytes gives 24.
    aPercent = static_cast<DWORD>(double(offset + read) / double(m_fileSize) * 100.0);
    // A file that shrank since it was shared is read short: an error, not a last block.
    if (read == 0 || (offset + read != m_fileSize && read != m_blockSize))
        return kFTFailure;
    return offset + read == m_fileSize ? 0 : kFTMore;
}

int CFTUploadItem::MarkBlockSent(DWORD aBlock, DWORD& aPercent)
{
    if (m_valid == 0)
        return kFTFailure;
    auto it = m_blocks.find(aBlock);
    if (it == m_blocks.end())
        return kFTUnknown;
    it->second.m_state = 2;
    // Counted by state, so confirming the same block twice does not raise the total.
    const DWORD sent = CountSentBlocks();
    aPercent = static_cast<DWORD>(double(sent) / double(m_blockCount) * 100.0);
    return sent == m_blockCount ? 0 : kFTMore;
}

std::vector<DWORD> CFTUploadItem::TakeUnsentBlocks(DWORD aCount)
{
    std::vector<DWORD> taken;
    // The map is ordered by handle, so a block given back is taken again before later untouched
    // ones.
    for (auto& [handle, block] : m_blocks) {
        if (taken.size() >= aCount)
            break;
        if (block.m_state == 0) {
            block.m_state = 1;
            taken.push_back(handle);
        }
    }
    return taken;
}

bool CFTUploadItem::GiveBack(DWORD aBlock)
{
    auto it = m_blocks.find(aBlock);
    // With a limit of 3, the fourth call for a block returns false and leaves its state as it was.
    if (it == m_blocks.end() || it->second.m_retries >= kFTMaxRetries)
        return false;
    ++it->second.m_retries;
    it->second.m_state = 0;
    return true;
}

DWORD CFTUploadItem::CountSentBlocks() const
{
    DWORD count = 0;
    for (const auto& entry : m_blocks)
        count += entry.second.m_state == 2 ? 1 : 0;
    return count;
}

bool CFTUploadItem::IsUntouched() const
{
    for (const auto& entry : m_blocks)
        if (entry.second.m_state != 0)
            return false;
    return true;
}

DWORD CFTUploadItem::CountUntouched() const
{
    DWORD count = 0;
    for (const auto& entry : m_blocks)
        count += entry.second.m_state == 0 ? 1 : 0;
    return count;
}

DWORD CFTUploadItem::FirstUntouched() const
{
    for (const auto& entry : m_blocks)
        if (entry.second.m_state == 0)
            return entry.first;
    return kFTNoBlock;
}
