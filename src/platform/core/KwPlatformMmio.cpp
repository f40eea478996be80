/*
 * Gives buffered access to a file through one movable buffer, with RIFF chunk navigation on top.
 * Reads and writes work in the buffer; when a position falls outside it, Restart writes out
 * changed bytes through Flush and moves the buffer, and Fill loads data when a read needs it. The
 * chunk calls use the same byte and seek helpers, and a chunk's size is settled when mmioAscend
 * leaves it. Callers may also work in the buffer directly: mmioGetInfo hands out its pointers, and
 * mmioSetInfo or mmioAdvance takes the changes back. mmioOpenA creates the handle and mmioClose
 * frees it.
 */
#include "KwPlatformMmio.h"

#include <stdio.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"

// The current file position is m_bufOffset + m_next. The buffer keeps its size after opening,
// because MMIOINFO records given to callers point into it.
struct CKwMmioFile
{
    HANDLE m_file = INVALID_HANDLE_VALUE;
    std::vector<char> m_buffer;
    LONG m_bufOffset = 0; // file offset of m_buffer[0]
    LONG m_next = 0; // index of the next byte
    LONG m_endRead = 0; // bytes of the buffer that hold file data
    LONG m_high = 0; // end of the bytes written into the buffer since it was last written out
    bool m_dirty = false;
    bool m_writable = false;
};

namespace {

// Maps a call's name to the number of calls that still succeed before one fails. It is per thread,
// so a test does not disturb file work on other threads.
thread_local std::map<std::string, int>* t_mmioFailures = nullptr;

// True when the named call is to fail now.
bool Injected(const char* aCall)
{
    if (t_mmioFailures == nullptr) {
        return false;
    }
    auto it = t_mmioFailures->find(aCall);
    if (it == t_mmioFailures->end()) {
        return false;
    }
    // With a count of 2, two calls pass and the third fails. The entry is then removed, so later
    // calls pass again.
    if (it->second > 0) {
        --it->second;
        return false;
    }
    t_mmioFailures->erase(it);
    return true;
}

LONGLONG FileSize(CKwMmioFile* aFile)
{
    LARGE_INTEGER size{};
    return GetFileSizeEx(aFile->m_file, &size) ? size.QuadPart : 0;
}

// Writes the dirty part of the buffer back to the file.
bool Flush(CKwMmioFile* aFile)
{
    if (!aFile->m_dirty) {
        return true;
    }
    // The write starts at the beginning of the buffer and covers file data and new bytes alike:
    // with 100 bytes read and the first 40 overwritten, all 100 go out.
    LONG length = std::max(aFile->m_high, aFile->m_endRead);
    // The offset is passed with each transfer, so no code here depends on the handle's own file
    // pointer.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(aFile->m_bufOffset);
    DWORD written = 0;
    if (!WriteFile(aFile->m_file, aFile->m_buffer.data(), static_cast<DWORD>(length), &written, &at) ||
        written != static_cast<DWORD>(length)) {
        // The dirty mark stays, so the data is kept in the buffer and a later flush tries again.
        return false;
    }
    aFile->m_dirty = false;
    // What was just written now matches the file, so it counts as file data and stays readable.
    aFile->m_endRead = length;
    aFile->m_high = 0;
    return true;
}

// Starts an empty buffer at the file offset (the old one written first).
bool Restart(CKwMmioFile* aFile, LONG aOffset)
{
    // On failure the fields stay as they were, so unsaved bytes are not dropped and the position
    // does not move.
    if (!Flush(aFile)) {
        return false;
    }
    aFile->m_bufOffset = aOffset;
    aFile->m_next = 0;
    aFile->m_endRead = 0;
    aFile->m_high = 0;
    return true;
}

// Reads file data into an empty buffer from its offset.
bool Fill(CKwMmioFile* aFile)
{
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(aFile->m_bufOffset);
    DWORD got = 0;
    if (!ReadFile(aFile->m_file, aFile->m_buffer.data(), static_cast<DWORD>(aFile->m_buffer.size()), &got, &at)) {
        return false;
    }
    aFile->m_endRead = static_cast<LONG>(got);
    return true;
}

LONG Position(const CKwMmioFile* aFile)
{
    return aFile->m_bufOffset + aFile->m_next;
}

// Moves to an offset: within the buffer the buffer stays, otherwise it is written and emptied.
bool MoveTo(CKwMmioFile* aFile, LONG aOffset)
{
    if (aOffset < 0) {
        return false;
    }
    LONG end = std::max(aFile->m_endRead, std::max(aFile->m_high, aFile->m_next));
    // The end itself is included, so appending goes on in the same buffer. With the buffer at
    // offset 1000 and 50 bytes in it, targets 1000 to 1050 only move m_next. Nothing is read here
    // for a target outside; the next read does that.
    if (aOffset >= aFile->m_bufOffset && aOffset <= aFile->m_bufOffset + end) {
        aFile->m_next = aOffset - aFile->m_bufOffset;
        return true;
    }
    return Restart(aFile, aOffset);
}

// Returns fewer bytes than asked at the end of the file, 0 when already there. A failure gives -1
// even if some bytes were copied before it.
LONG ReadBytes(CKwMmioFile* aFile, char* aOut, LONG aCount)
{
    LONG done = 0;
    while (done < aCount) {
        // Bytes written into the buffer and not yet out are readable too.
        LONG readable = std::max(aFile->m_endRead, aFile->m_high);
        if (aFile->m_next >= readable) {
            // Position is worked out before Restart resets m_next, so the new buffer starts right
            // at the next unread byte.
            if (!Restart(aFile, Position(aFile)) || !Fill(aFile)) {
                return -1;
            }
            if (aFile->m_endRead == 0) {
                break; // end of the file
            }
            readable = aFile->m_endRead;
        }
        LONG take = std::min(aCount - done, readable - aFile->m_next);
        std::memcpy(aOut + done, aFile->m_buffer.data() + aFile->m_next, static_cast<size_t>(take));
        aFile->m_next += take;
        done += take;
    }
    return done;
}

// Success means the bytes are in the buffer; they reach the file at a later flush. If a full
// buffer cannot be written out, the count accepted so far is returned, or -1 when there is none.
LONG WriteBytes(CKwMmioFile* aFile, const char* aData, LONG aCount)
{
    LONG done = 0;
    const LONG size = static_cast<LONG>(aFile->m_buffer.size());
    while (done < aCount) {
        // A full buffer is written out and an empty one starts at the following offset. Old file
        // data is not loaded there, so only new bytes are written back.
        if (aFile->m_next >= size && !Restart(aFile, Position(aFile))) {
            return done > 0 ? done : -1;
        }
        LONG take = std::min(aCount - done, size - aFile->m_next);
        std::memcpy(aFile->m_buffer.data() + aFile->m_next, aData + done, static_cast<size_t>(take));
        aFile->m_next += take;
        aFile->m_high = std::max(aFile->m_high, aFile->m_next);
        aFile->m_dirty = true;
        done += take;
    }
    return done;
}

bool ReadDword(CKwMmioFile* aFile, DWORD& aValue)
{
    unsigned char bytes[4];
    if (ReadBytes(aFile, reinterpret_cast<char*>(bytes), 4) != 4) {
        return false;
    }
    // Put together low byte first, whatever the host's byte order: bytes 10 02 00 00 (hex) give
    // 0x210 = 528. WriteDword is the exact reverse.
    aValue = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) | (static_cast<DWORD>(bytes[2]) << 16) |
             (static_cast<DWORD>(bytes[3]) << 24);
    return true;
}

bool WriteDword(CKwMmioFile* aFile, DWORD aValue)
{
    char bytes[4] = {static_cast<char>(aValue), static_cast<char>(aValue >> 8), static_cast<char>(aValue >> 16),
                     static_cast<char>(aValue >> 24)};
    return WriteBytes(aFile, bytes, 4) == 4;
}

// End of what may hold data: the buffer's end may lie beyond the file's size while it is being written.
LONGLONG DataEnd(CKwMmioFile* aFile)
{
    return std::max<LONGLONG>(FileSize(aFile),
                              aFile->m_bufOffset + std::max(aFile->m_endRead, std::max(aFile->m_high, aFile->m_next)));
}

void ToInfo(CKwMmioFile* aFile, LPMMIOINFO aInfo)
{
    std::memset(aInfo, 0, sizeof(*aInfo));
    char* base = aFile->m_buffer.data();
    aInfo->dwFlags = (aFile->m_dirty ? MMIO_DIRTY : 0) | (aFile->m_writable ? MMIO_READWRITE : MMIO_READ);
    aInfo->cchBuffer = static_cast<LONG>(aFile->m_buffer.size());
    aInfo->pchBuffer = base;
    // These pointers lead into the file's own buffer and end with mmioClose. Moving pchNext does
    // not move the file until the record is handed back.
    aInfo->pchNext = base + aFile->m_next;
    aInfo->pchEndRead = base + aFile->m_endRead;
    aInfo->pchEndWrite = base + aFile->m_buffer.size();
    aInfo->lBufOffset = aFile->m_bufOffset;
    aInfo->lDiskOffset = aFile->m_bufOffset + aFile->m_endRead;
    aInfo->hmmio = aFile;
}

// Takes back what a caller did in the buffer; false for pointers outside it.
bool FromInfo(CKwMmioFile* aFile, const MMIOINFO* aInfo)
{
    char* base = aFile->m_buffer.data();
    char* end = base + aFile->m_buffer.size();
    // All pointers are checked before any field changes, so a rejected record leaves the file as
    // it was.
    if (aInfo->pchBuffer != base || aInfo->pchNext < base || aInfo->pchNext > end || aInfo->pchEndRead < base ||
        aInfo->pchEndRead > end) {
        return false;
    }
    aFile->m_next = static_cast<LONG>(aInfo->pchNext - base);
    // Changed bytes count up to pchNext, so a caller must advance it past what it wrote. A record
    // without the flag does not clear a dirty mark already set.
    if ((aInfo->dwFlags & MMIO_DIRTY) != 0) {
        aFile->m_dirty = true;
        aFile->m_high = std::max(aFile->m_high, aFile->m_next);
    }
    return true;
}

} // namespace

HMMIO mmioOpenA(LPSTR aFileName, LPMMIOINFO aInfo, DWORD aFlags)
{
    // The error code reaches the caller only through aInfo; without that record a failure shows
    // just as a null handle.
    auto fail = [aInfo](UINT aError) -> HMMIO {
        if (aInfo != nullptr) {
            aInfo->wErrorRet = aError;
        }
        return nullptr;
    };
    if (aFileName == nullptr || Injected("mmioOpen")) {
        return fail(MMIOERR_CANNOTOPEN);
    }
    bool create = (aFlags & MMIO_CREATE) != 0;
    // Creating implies writing. Read access is asked for in every mode, since mmioRead works on
    // files opened for writing too.
    bool writable = create || (aFlags & (MMIO_WRITE | MMIO_READWRITE)) != 0;
    DWORD access = GENERIC_READ | (writable ? GENERIC_WRITE : 0);
    HANDLE file = CreateFileA(aFileName, access, FILE_SHARE_READ, nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return fail(GetLastError() == ERROR_FILE_NOT_FOUND ? MMIOERR_FILENOTFOUND : MMIOERR_CANNOTOPEN);
    }
    CKwMmioFile* mmio = new (std::nothrow) CKwMmioFile;
    if (mmio == nullptr) {
        CloseHandle(file);
        return fail(MMIOERR_OUTOFMEMORY);
    }
    mmio->m_file = file;
    mmio->m_writable = writable;
    mmio->m_buffer.assign(MMIO_DEFAULTBUFFER, 0);
    return mmio;
}

MMRESULT mmioClose(HMMIO aFile, UINT aFlags)
{
    (void)aFlags;
    if (aFile == nullptr) {
        return MMIOERR_CANNOTCLOSE;
    }
    // An injected failure skips the flush, so unsaved bytes are lost as in a real write error. In
    // both cases the handle is closed and the object deleted, so it must not be used again even
    // after an error.
    MMRESULT result = Injected("mmioClose") || !Flush(aFile) ? MMIOERR_CANNOTWRITE : MMSYSERR_NOERROR;
    CloseHandle(aFile->m_file);
    delete aFile;
    return result;
}

LONG mmioRead(HMMIO aFile, HPSTR aBuffer, LONG aCount)
{
    if (aFile == nullptr || aCount < 0 || (aBuffer == nullptr && aCount > 0) || Injected("mmioRead")) {
        return -1;
    }
    return ReadBytes(aFile, aBuffer, aCount);
}

LONG mmioWrite(HMMIO aFile, const char* aBuffer, LONG aCount)
{
    if (aFile == nullptr || !aFile->m_writable || aCount < 0 || (aBuffer == nullptr && aCount > 0) ||
        Injected("mmioWrite")) {
        return -1;
    }
    return WriteBytes(aFile, aBuffer, aCount);
}

LONG mmioSeek(HMMIO aFile, LONG aOffset, int aOrigin)
{
    if (aFile == nullptr || Injected("mmioSeek")) {
        return -1;
    }
    // An unknown origin takes the last branch here but is refused below. SEEK_END counts from the
    // data end including bytes still in the buffer.
    LONGLONG base = aOrigin == SEEK_SET ? 0 : aOrigin == SEEK_CUR ? Position(aFile) : DataEnd(aFile);
    // In 64 bits, so the sum cannot wrap: position 0x7FFFFFF0 plus 0x20 gives 0x80000010, which is
    // refused as too large for a LONG.
    LONGLONG target = base + aOffset;
    if ((aOrigin != SEEK_SET && aOrigin != SEEK_CUR && aOrigin != SEEK_END) || target < 0 || target > 0x7FFFFFFF ||
        !MoveTo(aFile, static_cast<LONG>(target))) {
        return -1;
    }
    return static_cast<LONG>(target);
}

MMRESULT mmioDescend(HMMIO aFile, LPMMCKINFO aChunk, const MMCKINFO* aParent, UINT aFlags)
{
    if (aFile == nullptr || aChunk == nullptr || Injected("mmioDescend")) {
        return MMIOERR_CHUNKNOTFOUND;
    }
    // The wanted id and type are read from the record that later receives the result.
    FOURCC wantId = aChunk->ckid;
    FOURCC wantType = aChunk->fccType;
    if ((aFlags & MMIO_FINDRIFF) != 0) {
        wantId = FOURCC_RIFF;
    } else if ((aFlags & MMIO_FINDLIST) != 0) {
        wantId = FOURCC_LIST;
    }
    bool find = (aFlags & (MMIO_FINDCHUNK | MMIO_FINDRIFF | MMIO_FINDLIST)) != 0;
    // 64-bit ends: sizes near 4 GiB must not wrap the search back to the start.
    LONGLONG limit = DataEnd(aFile);
    if (aParent != nullptr) {
        // The search stays inside the parent: data at 8 with size 36 ends it at 44, even if the
        // file goes on.
        limit = std::min<LONGLONG>(limit, static_cast<LONGLONG>(aParent->dwDataOffset) + aParent->cksize);
    }
    for (;;) {
        LONGLONG at = Position(aFile);
        // A chunk header takes 8 bytes, id and size, so with less left there is no further chunk.
        if (at + 8 > limit) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        MMCKINFO chunk{};
        if (!ReadDword(aFile, chunk.ckid) || !ReadDword(aFile, chunk.cksize)) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        // The data starts right after the size field. For RIFF and LIST the type is the first 4
        // bytes of that data and counts in cksize, so after a match the position is dwDataOffset +
        // 4.
        chunk.dwDataOffset = static_cast<DWORD>(at + 8);
        bool hasType = chunk.ckid == FOURCC_RIFF || chunk.ckid == FOURCC_LIST;
        if (hasType && !ReadDword(aFile, chunk.fccType)) {
            return MMIOERR_CHUNKNOTFOUND;
        }
        // Without a find flag the first chunk matches. MMIO_FINDCHUNK compares the id alone; the
        // RIFF and LIST searches compare the type as well.
        bool match = !find || (chunk.ckid == wantId &&
                               (!((aFlags & (MMIO_FINDRIFF | MMIO_FINDLIST)) != 0) || chunk.fccType == wantType));
        // The caller's record changes only on a match. Its dwFlags become 0, so a later mmioAscend
        // just seeks and does not rewrite the size.
        if (match) {
            *aChunk = chunk;
            return MMSYSERR_NOERROR;
        }
        // Odd sizes are followed by a padding byte: data at 20 with size 5 puts the next header at
        // 26. After a failed search the position stays where the search stopped.
        LONGLONG next = static_cast<LONGLONG>(chunk.dwDataOffset) + chunk.cksize + (chunk.cksize & 1u);
        if (next > limit || next > 0x7FFFFFFF || !MoveTo(aFile, static_cast<LONG>(next))) {
            return MMIOERR_CHUNKNOTFOUND;
        }
    }
}

MMRESULT mmioAscend(HMMIO aFile, LPMMCKINFO aChunk, UINT aFlags)
{
    (void)aFlags;
    if (aFile == nullptr || aChunk == nullptr || Injected("mmioAscend")) {
        return MMIOERR_CANNOTSEEK;
    }
    LONGLONG size = aChunk->cksize;
    // Set by mmioCreateChunk: this chunk is being written, and its real size is known only now.
    if ((aChunk->dwFlags & MMIO_DIRTY) != 0) {
        // The size is the distance from the data start to the current position, so the caller must
        // stand at the end of the chunk's data. Nested chunks must be left from the inside out.
        LONGLONG written = static_cast<LONGLONG>(Position(aFile)) - aChunk->dwDataOffset;
        if (written < 0) {
            return MMIOERR_CANNOTSEEK;
        }
        size = written;
        LONG end = Position(aFile);
        // The header is rewritten only when the size given at creation was wrong. The size field
        // lies 4 bytes before the data, so data at 20 means a write at 16, then a return to the
        // end.
        if (static_cast<DWORD>(size) != aChunk->cksize) {
            if (!MoveTo(aFile, static_cast<LONG>(aChunk->dwDataOffset) - 4) ||
                !WriteDword(aFile, static_cast<DWORD>(size)) || !MoveTo(aFile, end)) {
                return MMIOERR_CANNOTWRITE;
            }
            aChunk->cksize = static_cast<DWORD>(size);
        }
        // Padding keeps the next chunk on an even distance but is not part of cksize: 5 data bytes
        // take 6 in the file.
        if ((size & 1) != 0 && WriteBytes(aFile, "", 1) != 1) {
            return MMIOERR_CANNOTWRITE;
        }
        // From now on the record describes a finished chunk, and another ascend only seeks past
        // it.
        aChunk->dwFlags &= ~MMIO_DIRTY;
        return MMSYSERR_NOERROR;
    }
    LONGLONG next = static_cast<LONGLONG>(aChunk->dwDataOffset) + size + (size & 1);
    if (next > 0x7FFFFFFF || !MoveTo(aFile, static_cast<LONG>(next))) {
        return MMIOERR_CANNOTSEEK;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mmioCreateChunk(HMMIO aFile, LPMMCKINFO aChunk, UINT aFlags)
{
    if (aFile == nullptr || aChunk == nullptr || !aFile->m_writable || Injected("mmioCreateChunk")) {
        return MMIOERR_CANNOTWRITE;
    }
    bool typed = (aFlags & (MMIO_CREATERIFF | MMIO_CREATELIST)) != 0;
    if ((aFlags & MMIO_CREATERIFF) != 0) {
        aChunk->ckid = FOURCC_RIFF;
    } else if ((aFlags & MMIO_CREATELIST) != 0) {
        aChunk->ckid = FOURCC_LIST;
    }
    // Taken before the header is written, as the data offset is counted from it.
    LONG at = Position(aFile);
    // The caller's cksize goes out as a first value that mmioAscend corrects if needed. A typed
    // chunk left right after creation gets size 4, for its type alone.
    if (!WriteDword(aFile, aChunk->ckid) || !WriteDword(aFile, aChunk->cksize) ||
        (typed && !WriteDword(aFile, aChunk->fccType))) {
        return MMIOERR_CANNOTWRITE;
    }
    aChunk->dwDataOffset = static_cast<DWORD>(at + 8);
    aChunk->dwFlags = MMIO_DIRTY;
    return MMSYSERR_NOERROR;
}

MMRESULT mmioGetInfo(HMMIO aFile, LPMMIOINFO aInfo, UINT aFlags)
{
    (void)aFlags;
    if (aFile == nullptr || aInfo == nullptr || Injected("mmioGetInfo")) {
        return MMIOERR_UNBUFFERED;
    }
    ToInfo(aFile, aInfo);
    return MMSYSERR_NOERROR;
}

MMRESULT mmioSetInfo(HMMIO aFile, const MMIOINFO* aInfo, UINT aFlags)
{
    (void)aFlags;
    if (aFile == nullptr || aInfo == nullptr || Injected("mmioSetInfo") || !FromInfo(aFile, aInfo)) {
        return MMIOERR_UNBUFFERED;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT mmioAdvance(HMMIO aFile, LPMMIOINFO aInfo, UINT aFlags)
{
    // The caller's changes are taken back first, so the flush below includes them and the new
    // buffer starts at the caller's pchNext.
    if (aFile == nullptr || Injected("mmioAdvance") || (aInfo != nullptr && !FromInfo(aFile, aInfo))) {
        return MMIOERR_CANNOTREAD;
    }
    bool forWriting = (aFlags & MMIO_WRITE) != 0;
    if (forWriting && !aFile->m_writable) {
        return MMIOERR_CANNOTWRITE;
    }
    if (!Restart(aFile, Position(aFile))) {
        return MMIOERR_CANNOTWRITE;
    }
    // For writing the buffer stays empty. For reading, a fill that gets no bytes leaves pchEndRead
    // equal to pchNext, which is how the caller sees the end of the file.
    if (!forWriting && !Fill(aFile)) {
        return MMIOERR_CANNOTREAD;
    }
    if (aInfo != nullptr) {
        ToInfo(aFile, aInfo);
    }
    return MMSYSERR_NOERROR;
}

// A null name removes all of this thread's pending failures. A count of 0 makes the next call of
// that name fail, and naming a call again replaces its count.
void KwPlatformMmioFailForTesting(const char* aCall, int aSucceedFirst)
{
    if (aCall == nullptr) {
        delete t_mmioFailures;
        t_mmioFailures = nullptr;
        return;
    }
    if (t_mmioFailures == nullptr) {
        t_mmioFailures = new std::map<std::string, int>;
    }
    (*t_mmioFailures)[aCall] = aSucceedFirst;
}
