/*
 * Keeps logical palettes as lists of colours behind handles and answers the calls that create,
 * select, read, write and match them. CreatePalette copies the caller's entries into a shared
 * object and adds it to the handle table; SelectPalette stores that same object in the DC, so a
 * later SetPaletteEntries through the handle shows in the DC too. The public calls take the one
 * recursive lock before they look up a handle, and FindPalette relies on its caller holding it.
 * The system palette is not stored: it is worked out from kDefault on each request.
 */
#include "KwGdiPalettes.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "internal/KwGdiInternal.h"

namespace {

constexpr UINT kMaxEntries = 1024;

// The twenty colours of the default palette: the first ten and the last ten of the system's 256.
const PALETTEENTRY kDefault[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

std::shared_ptr<CKwGdiPalette> FindPalette(HPALETTE aPalette)
{
    auto palette = KwGdiFindAs<CKwGdiPalette>(aPalette, EKwGdiKind::Palette);
    if (!palette)
        SetLastError(ERROR_INVALID_HANDLE);
    return palette;
}

} // namespace

// Gives a new object on each call, without a handle: unlike CreatePalette it adds nothing to the
// handle table.
std::shared_ptr<CKwGdiPalette> KwGdiDefaultPalette()
{
    auto palette = std::make_shared<CKwGdiPalette>();
    palette->m_Entries.assign(std::begin(kDefault), std::end(kDefault));
    return palette;
}

HPALETTE CreatePalette(const LOGPALETTE* aPalette)
{
    if (aPalette == nullptr || aPalette->palNumEntries == 0 || aPalette->palNumEntries > kMaxEntries) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto palette = std::make_shared<CKwGdiPalette>();
    // LOGPALETTE declares one entry, but the caller's block must hold palNumEntries of them in a
    // row. They are copied, so the block may go after the call.
    palette->m_Entries.assign(aPalette->palPalEntry, aPalette->palPalEntry + aPalette->palNumEntries);
    return static_cast<HPALETTE>(KwGdiAdd(palette));
}

HPALETTE SelectPalette(HDC aDc, HPALETTE aPalette, BOOL)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    std::shared_ptr<CKwGdiPalette> palette = FindPalette(aPalette);
    if (!dc || !palette)
        return nullptr;
    // Read before the assignment below, which would otherwise make this the new palette's handle.
    // A DC with no palette of its own reports the stock one.
    HGDIOBJ old = dc->m_Palette != nullptr ? KwGdiHandle(*dc->m_Palette) : GetStockObject(DEFAULT_PALETTE);
    dc->m_Palette = palette;
    return static_cast<HPALETTE>(old);
}

UINT RealizePalette(HDC aDc)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (!dc)
        return GDI_ERROR;
    if (GetDeviceCaps(aDc, BITSPIXEL) != 8 || dc->m_Palette == nullptr)
        return 0;
    return static_cast<UINT>(dc->m_Palette->m_Entries.size());
}

UINT GetPaletteEntries(HPALETTE aPalette, UINT aStart, UINT aCount, LPPALETTEENTRY aEntries)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiPalette> palette = FindPalette(aPalette);
    if (!palette)
        return 0;
    UINT size = static_cast<UINT>(palette->m_Entries.size());
    if (aEntries == nullptr)
        return size;
    if (aStart >= size)
        return 0;
    // The test above keeps size - aStart from wrapping below zero. With 20 entries, aStart 18 and
    // aCount 5, two are copied.
    UINT n = std::min(aCount, size - aStart);
    std::copy_n(palette->m_Entries.begin() + aStart, n, aEntries);
    return n;
}

UINT SetPaletteEntries(HPALETTE aPalette, UINT aStart, UINT aCount, const PALETTEENTRY* aEntries)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiPalette> palette = FindPalette(aPalette);
    // Stock palettes are shared, so they are refused here with 0, as is a NULL array.
    if (!palette || aEntries == nullptr || palette->m_Stock)
        return 0;
    UINT size = static_cast<UINT>(palette->m_Entries.size());
    if (aStart >= size)
        return 0;
    // Writing stops at the palette's end and does not make it grow.
    UINT n = std::min(aCount, size - aStart);
    std::copy_n(aEntries, n, palette->m_Entries.begin() + aStart);
    return n;
}

UINT GetNearestPaletteIndex(HPALETTE aPalette, COLORREF aColor)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiPalette> palette = FindPalette(aPalette);
    if (!palette)
        return CLR_INVALID;
    UINT best = 0;
    long bestDistance = -1;
    for (UINT i = 0; i < palette->m_Entries.size(); ++i) {
        const PALETTEENTRY& e = palette->m_Entries[i];
        long dr = static_cast<long>(e.peRed) - GetRValue(aColor);
        long dg = static_cast<long>(e.peGreen) - GetGValue(aColor);
        long db = static_cast<long>(e.peBlue) - GetBValue(aColor);
        long distance = dr * dr + dg * dg + db * db;
        // The strict comparison leaves a tie with the lowest index: in the default palette (64, 0,
        // 0) is 4096 from both entry 0 and entry 1, and 0 is returned. The squared distance is at
        // most 3 * 255 * 255 = 195075, so a long holds it.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

UINT GetSystemPaletteEntries(HDC aDc, UINT aStart, UINT aCount, LPPALETTEENTRY aEntries)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (!KwGdiFindDc(aDc))
        return 0;
    if (aEntries == nullptr)
        return 256;
    UINT n = 0;
    // Indexes 246 to 255 map to kDefault[10] to kDefault[19]. A start of 250 with a count of 10
    // gives 6 entries, and a start of 256 or more gives 0.
    for (UINT i = aStart; i < 256 && n < aCount; ++i, ++n) {
        // The static colours at both ends, black between.
        aEntries[n] = i < 10 ? kDefault[i] : i >= 246 ? kDefault[i - 236] : PALETTEENTRY{0, 0, 0, 0};
    }
    return n;
}
