#pragma once
// Logical palettes. The surfaces hold colours, not indexes, so a palette changes no pixel: it is kept, selected,
// read back and matched (GetNearestPaletteIndex), and realising it maps nothing (RealizePalette gives 0) unless the
// DC reports 8 bits per pixel, where the palette's entries count as mapped. The system palette is the default
// palette's 20 colours, spread as the system spreads them over 256 entries (the first and last ten).
#include "KwGdiTypes.h"

struct PALETTEENTRY
{
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
};
typedef PALETTEENTRY* LPPALETTEENTRY;

struct LOGPALETTE
{
    WORD palVersion; // 0x300
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE* LPLOGPALETTE;

#define PC_RESERVED 0x01u
#define PC_EXPLICIT 0x02u
#define PC_NOCOLLAPSE 0x04u

extern "C" {
// 1 to 1024 entries; NULL with ERROR_INVALID_PARAMETER otherwise.
KW_GDI_EXPORT HPALETTE CreatePalette(const LOGPALETTE* aPalette);
// The palette the DC had (the stock DEFAULT_PALETTE at first).
KW_GDI_EXPORT HPALETTE SelectPalette(HDC aDc, HPALETTE aPalette, BOOL aForceBackground);
KW_GDI_EXPORT UINT RealizePalette(HDC aDc);
// The entries copied; with aEntries NULL the palette's size.
KW_GDI_EXPORT UINT GetPaletteEntries(HPALETTE aPalette, UINT aStart, UINT aCount, LPPALETTEENTRY aEntries);
KW_GDI_EXPORT UINT SetPaletteEntries(HPALETTE aPalette, UINT aStart, UINT aCount, const PALETTEENTRY* aEntries);
KW_GDI_EXPORT UINT GetNearestPaletteIndex(HPALETTE aPalette, COLORREF aColor); // CLR_INVALID on error
KW_GDI_EXPORT UINT GetSystemPaletteEntries(HDC aDc, UINT aStart, UINT aCount, LPPALETTEENTRY aEntries);
}
