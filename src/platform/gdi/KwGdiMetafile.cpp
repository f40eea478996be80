/*
 * Keeps metafiles in memory behind handles and plays enhanced ones on a DC. There are two separate
 * tables, each with its own lock: one for pictures that can be played, one for bare Windows
 * metafile bytes. SetWinMetaFileBits puts Windows records into the first table, with a header made
 * up for them, so PlayEnhMetaFile can treat both kinds alike until it chooses the record reader.
 * Handles are numbers looked up on each call, not pointers, so an unknown one is reported as an
 * error.
 */
#include "KwGdiMetafile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "KwGdiDc.h"
#include "KwPlatformErrors.h"
#include "internal/KwGdiMetaPlayer.h"

namespace {

// The header fields every reader needs, up to the reference device's size.
constexpr size_t kLeastHeader = 88;
// A screen of 1920 by 1080 pixels on 508 by 286 mm, for pictures taken in without a usable reference.
constexpr LONG kScreenPixels[2] = {1920, 1080};
constexpr LONG kScreenMm[2] = {508, 286};

// One stored picture. It is not changed after Add, so readers can share it without a lock.
struct CKwMetafile
{
    bool m_Windows = false; // the bytes are a Windows metafile's
    std::vector<BYTE> m_Bytes;
    ENHMETAHEADER m_Header{};
};

// The mutex guards the map and the counter, not the pictures, which live on through their shared
// pointers.
struct CKwMetafiles
{
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<const CKwMetafile>> m_Files;
    uintptr_t m_Next = 0x6E000004;
};

CKwMetafiles& Files()
{
    static auto* files = new CKwMetafiles; // outlives every static destructor that may still free a handle
    return *files;
}

// Each handle is 4 above the last, and the number of a deleted picture is not handed out again
// while the counter runs on.
HENHMETAFILE Add(std::shared_ptr<const CKwMetafile> aFile)
{
    CKwMetafiles& files = Files();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    uintptr_t handle = files.m_Next;
    files.m_Next += 4;
    files.m_Files[handle] = std::move(aFile);
    return reinterpret_cast<HENHMETAFILE>(handle);
}

// Returns a shared pointer rather than a reference, so a picture being played survives
// DeleteEnhMetaFile on another thread. An unknown handle sets the last error.
std::shared_ptr<const CKwMetafile> Find(HENHMETAFILE aEmf)
{
    CKwMetafiles& files = Files();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    auto it = files.m_Files.find(reinterpret_cast<uintptr_t>(aEmf));
    if (it == files.m_Files.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return it->second;
}

// The reference device's pixels and millimetres; the screen's when it gives none.
void Reference(HDC aRef, LONG aPixels[2], LONG aMm[2])
{
    int px[2] = {aRef != nullptr ? GetDeviceCaps(aRef, HORZRES) : 0,
                 aRef != nullptr ? GetDeviceCaps(aRef, VERTRES) : 0};
    int mm[2] = {aRef != nullptr ? GetDeviceCaps(aRef, HORZSIZE) : 0,
                 aRef != nullptr ? GetDeviceCaps(aRef, VERTSIZE) : 0};
    // It is all or nothing: a single value that is missing replaces all four, since pixels of one
    // device with millimetres of another would give a false resolution. The replacement makes 1920
    // / 508, about 3.78 pixels per mm.
    bool usable = px[0] > 0 && px[1] > 0 && mm[0] > 0 && mm[1] > 0;
    for (int i = 0; i < 2; ++i) {
        aPixels[i] = usable ? px[i] : kScreenPixels[i];
        aMm[i] = usable ? mm[i] : kScreenMm[i];
    }
}

} // namespace

// Copies an enhanced metafile after checking its type, signature and sizes. Bytes beyond the
// length given in the header are dropped.
HENHMETAFILE SetEnhMetaFileBits(UINT aSize, const BYTE* aData)
{
    CKwMetaRecord all(aData, aData != nullptr ? aSize : 0);
    // The size is tested before the fields are read; 88 bytes reach past the signature at 40 and
    // the total length at 48.
    if (aData == nullptr || aSize < kLeastHeader || all.U32(0) != EMR_HEADER || all.U32(40) != ENHMETA_SIGNATURE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    uint32_t headerSize = all.U32(4);
    uint32_t total = all.U32(48);
    if (headerSize < kLeastHeader || headerSize % 4 != 0 || total < headerSize || total > aSize) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto file = std::make_shared<CKwMetafile>();
    file->m_Bytes.assign(aData, aData + total);
    // At most the structure's own size is copied, since a header may be longer, for instance when
    // a description follows it.
    std::memcpy(&file->m_Header, aData, std::min<size_t>(headerSize, sizeof(ENHMETAHEADER)));
    if (headerSize < sizeof(ENHMETAHEADER)) // fields an older header does not have
        std::memset(reinterpret_cast<BYTE*>(&file->m_Header) + headerSize, 0, sizeof(ENHMETAHEADER) - headerSize);
    return Add(std::move(file));
}

// With a null buffer it returns the size needed; a buffer that is too small gets nothing, not a
// part.
UINT GetEnhMetaFileBits(HENHMETAFILE aEmf, UINT aSize, LPBYTE aData)
{
    std::shared_ptr<const CKwMetafile> file = Find(aEmf);
    if (!file || file->m_Windows) // a picture taken in keeps its own records, not enhanced ones
        return 0;
    UINT size = static_cast<UINT>(file->m_Bytes.size());
    if (aData == nullptr)
        return size;
    if (aSize < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(aData, file->m_Bytes.data(), size);
    return size;
}

// Unlike the bits, the header may be fetched in part: a small buffer receives the leading fields
// and the return value is the number of bytes written.
UINT GetEnhMetaFileHeader(HENHMETAFILE aEmf, UINT aSize, ENHMETAHEADER* aHeader)
{
    std::shared_ptr<const CKwMetafile> file = Find(aEmf);
    if (!file)
        return 0;
    if (aHeader == nullptr)
        return sizeof(ENHMETAHEADER);
    UINT size = std::min<UINT>(aSize, sizeof(ENHMETAHEADER));
    std::memcpy(aHeader, &file->m_Header, size);
    return size;
}

// Only the table's reference goes away here; a play under way holds its own and finishes normally.
BOOL DeleteEnhMetaFile(HENHMETAFILE aEmf)
{
    CKwMetafiles& files = Files();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    if (files.m_Files.erase(reinterpret_cast<uintptr_t>(aEmf)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Stores Windows records with an enhanced header built from the best size at hand: the caller's
// extents, then the window extent in the records, then the whole reference device.
HENHMETAFILE SetWinMetaFileBits(UINT aSize, const BYTE* aData, HDC aRef, const METAFILEPICT* aPict)
{
    size_t objects = 0;
    if (!KwGdiWmfHeader(aData, aSize, objects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG pixels[2];
    LONG mm[2];
    Reference(aRef, pixels, mm);
    // The frame in 0.01 mm.
    LONG frame[2] = {mm[0] * 100, mm[1] * 100};
    SIZE ext{0, 0};
    if (aPict != nullptr && (aPict->mm == MM_ANISOTROPIC || aPict->mm == MM_ISOTROPIC) && aPict->xExt > 0 &&
        aPict->yExt > 0) {
        // In these two modes the extents are already in 0.01 mm.
        frame[0] = aPict->xExt;
        frame[1] = aPict->yExt;
    } else if (KwGdiWmfWindowExt(aData, aSize, ext)) {
        // The window extent is taken as pixels of the reference device. On the built-in screen,
        // 960 pixels give 960 * 508 * 100 / 1920 = 25400, or 254 mm. The 64-bit product keeps
        // large extents from overflowing.
        frame[0] = static_cast<LONG>(static_cast<int64_t>(std::abs(ext.cx)) * mm[0] * 100 / pixels[0]);
        frame[1] = static_cast<LONG>(static_cast<int64_t>(std::abs(ext.cy)) * mm[1] * 100 / pixels[1]);
    }
    auto file = std::make_shared<CKwMetafile>();
    file->m_Windows = true;
    file->m_Bytes.assign(aData, aData + aSize);
    ENHMETAHEADER& h = file->m_Header;
    h.iType = EMR_HEADER;
    h.nSize = sizeof(ENHMETAHEADER);
    h.rclFrame = RECT{0, 0, frame[0], frame[1]};
    // The reverse step, from 0.01 mm to pixels: 25400 * 1920 / 50800 is 960 again.
    h.rclBounds = RECT{0, 0, static_cast<LONG>(static_cast<int64_t>(frame[0]) * pixels[0] / (mm[0] * 100)),
                       static_cast<LONG>(static_cast<int64_t>(frame[1]) * pixels[1] / (mm[1] * 100))};
    h.dSignature = ENHMETA_SIGNATURE;
    h.nVersion = 0x10000;
    h.nBytes = aSize;
    // One more than the objects, because the player never stores anything in slot 0. The field is
    // 16 bits wide, hence the cap.
    h.nHandles = static_cast<WORD>(std::min<size_t>(objects + 1, 0xFFFF));
    h.szlDevice = SIZE{pixels[0], pixels[1]};
    h.szlMillimeters = SIZE{mm[0], mm[1]};
    h.szlMicrometers = SIZE{mm[0] * 1000, mm[1] * 1000};
    return Add(std::move(file));
}

// Works out the frame in reference pixels, sets up a player that fits it to aRect and runs the
// reader for the kind of records stored. The player restores the DC when it goes out of scope.
BOOL PlayEnhMetaFile(HDC aDc, HENHMETAFILE aEmf, const RECT* aRect)
{
    std::shared_ptr<const CKwMetafile> file = Find(aEmf);
    // GetMapMode returns 0 for a DC that is not valid, which ends the call before anything is
    // saved or changed.
    if (!file || aRect == nullptr || GetMapMode(aDc) == 0)
        return FALSE;
    const ENHMETAHEADER& h = file->m_Header;
    // The frame in pixels of the reference device.
    double perMm[2] = {
        h.szlMillimeters.cx > 0 && h.szlDevice.cx > 0 ? static_cast<double>(h.szlDevice.cx) / h.szlMillimeters.cx
                                                      : 96 / 25.4,
        h.szlMillimeters.cy > 0 && h.szlDevice.cy > 0 ? static_cast<double>(h.szlDevice.cy) / h.szlMillimeters.cy
                                                      : 96 / 25.4};
    // A frame edge at 25400, with 1920 pixels on 508 mm, comes to 25400 * 3.78 / 100, or 960
    // pixels.
    double frame[4] = {h.rclFrame.left * perMm[0] / 100, h.rclFrame.top * perMm[1] / 100,
                       h.rclFrame.right * perMm[0] / 100, h.rclFrame.bottom * perMm[1] / 100};
    // A Windows metafile's window maps onto its frame in whole pixels.
    // A header's frame and device sizes are the file's word: held to what a LONG carries.
    auto whole = [](double aLength) { return static_cast<LONG>(std::clamp(aLength + 0.5, 1.0, 1073741824.0)); };
    LONG w = whole(frame[2] - frame[0]);
    LONG hgt = whole(frame[3] - frame[1]);
    if (file->m_Windows) {
        frame[2] = frame[0] + w;
        frame[3] = frame[1] + hgt;
    }
    CKwMetaPlayer player(aDc, frame, *aRect, std::max<size_t>(h.nHandles, 1));
    // Must come before the records are played, because the metric mapping modes scale by these
    // values.
    player.SetPixelsPerMm(perMm[0], perMm[1]);
    bool played;
    if (file->m_Windows) {
        // Window and viewport start out equal, a scale of 1. When the records set a window extent
        // of their own, it is stretched over the same w by hgt viewport and so fills the frame.
        player.SetMapMode(MM_ANISOTROPIC);
        player.SetViewportExt(w, hgt);
        player.SetWindowExt(w, hgt);
        played = KwGdiPlayWmfRecords(player, file->m_Bytes.data(), file->m_Bytes.size());
    } else {
        played = KwGdiPlayEmfRecords(player, file->m_Bytes.data(), file->m_Bytes.size());
    }
    return played ? TRUE : FALSE;
}

namespace {
// Windows metafiles by handle: their bytes alone (they are played only once taken in as enhanced ones).
struct CKwWinMetafiles
{
    // Here the lock guards the bytes too: they are held by value, so readers must copy them before
    // letting go.
    std::mutex m_Mutex;
    std::unordered_map<uintptr_t, std::vector<BYTE>> m_Files;
    uintptr_t m_Next = 0x6D000004;
};

CKwWinMetafiles& WinFiles()
{
    static auto* files = new CKwWinMetafiles; // outlives every static destructor that may still free a handle
    return *files;
}
} // namespace

// The header is checked on entry, but the bytes are stored whole and returned unchanged by
// GetMetaFileBitsEx.
HMETAFILE SetMetaFileBitsEx(UINT aSize, const BYTE* aData)
{
    size_t objects = 0;
    if (aData == nullptr || !KwGdiWmfHeader(aData, aSize, objects)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    CKwWinMetafiles& files = WinFiles();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    uintptr_t handle = files.m_Next;
    files.m_Next += 4;
    files.m_Files[handle].assign(aData, aData + aSize);
    return reinterpret_cast<HMETAFILE>(handle);
}

// Follows the same size protocol as GetEnhMetaFileBits. The lock is kept through the copy, or a
// delete on another thread could free the bytes meanwhile.
UINT GetMetaFileBitsEx(HMETAFILE aWmf, UINT aSize, LPVOID aData)
{
    CKwWinMetafiles& files = WinFiles();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    auto it = files.m_Files.find(reinterpret_cast<uintptr_t>(aWmf));
    if (it == files.m_Files.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    const UINT size = static_cast<UINT>(it->second.size());
    if (aData == nullptr)
        return size;
    if (aSize < size) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(aData, it->second.data(), size);
    return size;
}

// Looks only in the table of Windows metafiles, so the handle of an enhanced one is refused with
// ERROR_INVALID_HANDLE.
BOOL DeleteMetaFile(HMETAFILE aWmf)
{
    CKwWinMetafiles& files = WinFiles();
    std::lock_guard<std::mutex> lock(files.m_Mutex);
    if (files.m_Files.erase(reinterpret_cast<uintptr_t>(aWmf)) == 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}
