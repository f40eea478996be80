#include "CFTDownloadItem.h"

#include <filesystem>
#include <system_error>

#include "FTResults.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformCrtFiles.h"
#include "KwPlatformFiles.h"

namespace {

std::filesystem::path NativePath(const std::u16string& aPath)
{
    return KwPlatformToNativePath(KwUtf16ToUtf8(aPath.data(), aPath.size()).c_str());
}

} // namespace

CFTDownloadItem::CFTDownloadItem(const CQuenSID& aSharer, const std::u16string& aFileName, DWORD aFileHandle,
                                 DWORD aFileSize, DWORD aStartBlock, DWORD aBlockCount)
    : m_sharer(aSharer), m_fileHandle(aFileHandle), m_fileName(aFileName), m_fileSize(aFileSize),
      m_startBlock(aStartBlock), m_blockCount(aBlockCount)
{}

CFTDownloadItem::~CFTDownloadItem()
{
    // The temporary file stays on disk: a later acceptance asks what to do with it.
    if (m_file != nullptr)
        std::fclose(m_file);
}

int CFTDownloadItem::OpenForWrite(const std::u16string& aSavePath)
{
    if (m_file != nullptr)
        return kFTNotEnrolled;
    m_savePath = aSavePath;
    m_tempPath = aSavePath + u".ft";
    m_open = 1;
    std::error_code error;
    // remove takes a link away itself; "x" then creates the file only where nothing is.
    std::filesystem::remove(NativePath(m_tempPath), error);
    m_file = _wfopen(m_tempPath.c_str(), u"wbx");
    return m_file != nullptr ? 0 : kFTFailure;
}

int CFTDownloadItem::WriteBlock(DWORD aBlock, const unsigned char* aData, DWORD aLength, DWORD& aPercent)
{
    if (m_valid == 0)
        return kFTFailure;
    if (m_file == nullptr)
        return kFTNotEnrolled;
    if (aBlock < m_startBlock || uint64_t(aBlock) > uint64_t(m_startBlock) + m_blockCount - 1 || m_blockCount == 0)
        return kFTNotEnrolled;
    if (m_received.count(aBlock) != 0)
        return kFTAgain;
    // Blocks arrive in handle order, so the bytes written so far are this block's place in the file.
    if (std::fseek(m_file, static_cast<long>(m_written), SEEK_SET) != 0)
        return kFTFailure;
    const size_t written = std::fwrite(aData, 1, aLength, m_file);
    if (written != aLength)
        return kFTFailure;
    m_received[aBlock] = aLength;
    m_written += aLength;
    m_lastWritten = aBlock;
    aPercent = static_cast<DWORD>(double(m_received.size()) / double(m_blockCount) * 100.0);
    if (!IsComplete())
        return kFTMore;
    return FinishFile() == 0 ? 0 : kFTFailure;
}

int CFTDownloadItem::FinishFile()
{
    if (m_file == nullptr)
        return kFTNotOpen;
    const bool flushed = std::fclose(m_file) == 0;
    m_file = nullptr;
    std::error_code error;
    const auto size = std::filesystem::file_size(NativePath(m_tempPath), error);
    if (!flushed || error || size != m_fileSize)
        return kFTFailure;
    std::filesystem::remove(NativePath(m_savePath), error);
    std::filesystem::rename(NativePath(m_tempPath), NativePath(m_savePath), error);
    if (error)
        return kFTFailure;
    m_received.clear();
    m_finished = true;
    return 0;
}

int CFTDownloadItem::AbortFile()
{
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
        m_received.clear();
        m_written = 0;
    }
    if (!m_tempPath.empty()) {
        std::error_code error;
        std::filesystem::remove(NativePath(m_tempPath), error);
    }
    m_open = 0;
    m_inFlight = false;
    return 0;
}
