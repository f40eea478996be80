/*
 * Keeps one stdio stream on the cache file and hides its opening from the callers. WriteData and
 * ReaddData both go through IsOpen, which opens the stream when there is none, then seek to the
 * offset and move the whole piece in one call. When a step fails, CloseAfterFailure drops the
 * stream, so the next access starts from a fresh one. m_bCreated carries over such reopenings and
 * decides whether Open may empty the file.
 */
#include "DiskFile.h"

#include <cerrno>

#include "FileStore.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwPlatformCrtFiles.h"
#include "KwPlatformFiles.h"

// Only remembers the name; the disk is not touched until the first access. An empty name is logged
// but accepted here, and IsOpen then fails without trying to open anything.
CDiskFile::CDiskFile(const CKwString& aFileName) : m_strFileName(aFileName), m_pFile(NULL), m_bCreated(FALSE)
{
    KW_INFO_TRACE_THIS("CDiskFile::CDiskFile, filename=" << m_strFileName);
    if (m_strFileName.empty()) {
        KwAssertFailed(__FILE__, __LINE__, "!strFileName.empty()");
    }
}

// Closes the stream but leaves the file on disk; deleting it takes RemoveMee.
CDiskFile::~CDiskFile()
{
    KW_INFO_TRACE_THIS("CDiskFile::~CDiskFile, filename=" << m_strFileName);
    Close();
}

void CDiskFile::Close()
{
    if (m_pFile != NULL) {
        std::fclose(m_pFile);
        m_pFile = NULL;
    }
}

// The errno comes in as an argument, read by the caller before the stream is closed, because
// fclose may set a value of its own.
int CDiskFile::CloseAfterFailure(int aErrno)
{
    if (m_pFile != NULL) {
        std::clearerr(m_pFile);
    }
    Close();
    return static_cast<int>(KwPlatformFileErrorFromErrno(aErrno));
}

int CDiskFile::Open(const CKwString& aFileName)
{
    KW_INFO_TRACE_THIS("CDiskFile::Open, filename=" << aFileName);
    if (aFileName.empty()) {
        KW_ERROR_TRACE_THIS("CDiskFile::Open. FileName is Empty.");
        return KW_ERROR_INVALID_ARG;
    }
    Close();
    // Blocks already stored point into the file: once it exists, a reopening must not empty it.
    FILE* file = NULL;
    if (m_bCreated) {
        file = KwPlatformFopen(aFileName.c_str(), "rb+");
    }
    // After the first opening only ENOENT lets "wb+" run. If "rb+" fails for another reason, such
    // as denied access, the file still exists and "wb+" would wipe the stored blocks, so Open
    // fails instead.
    if (file == NULL && (!m_bCreated || errno == ENOENT)) {
        file = KwPlatformFopen(aFileName.c_str(), "wb+");
    }
    if (file == NULL) {
        KW_ERROR_TRACE_THIS("CDiskFile::Open. "
                            << "fopen Failed. error=" << errno << " Filename=" << aFileName);
        return KW_ERROR_UNEXPECTED;
    }
    // The members change only on success: a failed Open leaves the stream closed and the earlier
    // name in place for IsOpen to try again.
    m_pFile = file;
    m_bCreated = TRUE;
    m_strFileName = aFileName;
    return KW_OK;
}

BOOL CDiskFile::IsOpen()
{
    if (m_pFile != NULL) {
        return TRUE;
    }
    // The opens below are judged by the handle they leave.
    if (!m_strFileName.empty()) {
        (void)Open(m_strFileName);
        if (m_pFile == NULL) {
            // The data folder may have been removed behind the store's back.
            CFileStore::Instance()->EnsureDataFolder();
            (void)Open(m_strFileName);
        }
    }
    if (m_pFile == NULL) {
        KW_ERROR_TRACE_THIS("CDiskFile::IsOpen. File cann't open, filename=" << m_strFileName);
        return FALSE;
    }
    return TRUE;
}

int CDiskFile::WriteData(const char* aBuffer, ULONGLONG aOffset, DWORD aLength)
{
    KW_INFO_TRACE_THIS("CDiskFile::WriteData, filename=" << m_strFileName << " dwLength=" << aLength
                                                         << " dwOffset=" << aOffset);
    if (!(aBuffer && aLength > 0)) {
        KwAssertFailed(__FILE__, __LINE__, "lpBuffer && dwLength >0");
        return KW_ERROR_INVALID_ARG;
    }
    if (!IsOpen()) {
        KW_ERROR_TRACE_THIS("CDiskFile::WriteData. Can't Open File.");
        return KW_ERROR_UNEXPECTED;
    }
    const char* failed = NULL;
    errno = 0; // what the failed call sets is reported
    // The seek is needed even when the offset is already right: C requires a positioning call
    // between reading and writing on a stream opened for update.
    if (std::fseek(m_pFile, static_cast<long>(aOffset), SEEK_SET) != 0) {
        failed = "fseek Failed. Error Ret: ";
    } else if (std::fwrite(aBuffer, aLength, 1, m_pFile) != 1) {
        failed = "fwrite Failed. Error Ret: ";
    } else if (std::fflush(m_pFile) != 0) {
        // A buffered write can fail only here: that must not pass for a stored block.
        failed = "fflush Failed. Error Ret: ";
    }
    if (failed != NULL) {
        int error = CloseAfterFailure(errno);
        KW_ERROR_TRACE_THIS("CDiskFile::WriteData. " << failed << error << " filename=" << m_strFileName
                                                     << " dwLength=" << aLength << " dwOffset=" << aOffset);
        // The platform code goes to the log only; callers get this one code for a failed seek,
        // write or flush.
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}

// aLength is not changed, so success means the full length. With 1000 bytes in the file, reading
// 100 at offset 950 makes fread return 0 items: the call fails, though aBuffer may already hold
// some of the bytes.
int CDiskFile::ReaddData(char* aBuffer, ULONGLONG aOffset, DWORD& aLength)
{
    KW_INFO_TRACE_THIS("CDiskFile::ReaddData, filename=" << m_strFileName << " dwLength=" << aLength
                                                         << " dwOffset=" << aOffset);
    if (!(aBuffer && aLength > 0)) {
        KwAssertFailed(__FILE__, __LINE__, "lpBuffer && dwLength>0");
        return KW_ERROR_INVALID_ARG;
    }
    if (!IsOpen()) {
        KW_ERROR_TRACE_THIS("CDiskFile::ReaddData.");
        return KW_ERROR_UNEXPECTED;
    }
    const char* failed = NULL;
    errno = 0; // a read past the end sets none
    if (std::fseek(m_pFile, static_cast<long>(aOffset), SEEK_SET) != 0) {
        failed = "fseek Failed. Error Ret: ";
    } else if (std::fread(aBuffer, aLength, 1, m_pFile) != 1) {
        failed = "fread Failed. Error Ret: ";
    }
    if (failed != NULL) {
        int error = CloseAfterFailure(errno);
        KW_ERROR_TRACE_THIS("CDiskFile::ReaddData. " << failed << error << " fileName=" << m_strFileName
                                                     << " dwLength=" << aLength << " dwOffset=" << aOffset);
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}

// The stream is closed first because Windows does not delete a file the C run time holds open. The
// name and m_bCreated stay, so a later access finds ENOENT in Open and creates the file anew,
// empty.
int CDiskFile::RemoveMee()
{
    KW_INFO_TRACE_THIS("CDiskFile::RemoveMee, filename=" << m_strFileName);
    Close();
    int rc = _unlink(m_strFileName.c_str());
    if (rc != 0) {
        KW_ERROR_TRACE_THIS("CDiskFile::Open. "
                            << "unlink Failed. Error Ret: " << rc << " Filename=" << m_strFileName);
        return KW_ERROR_UNEXPECTED;
    }
    return KW_OK;
}
