#pragma once
// Enhanced metafiles made from their bytes, Windows metafiles taken in as enhanced ones, and their playing into a
// DC. The player knows the records that drawing programs write for text, lines, polygons, curves, fills, paths,
// clipping and bitmaps; a record it does not know is skipped with one debugger-output line per play. Outside
// bytes: every record, count, offset and bitmap is checked against the bytes it lives in before it is used.
#include "KwGdiTypes.h"

struct HENHMETAFILE__;
typedef HENHMETAFILE__* HENHMETAFILE;
struct HMETAFILE__;
typedef HMETAFILE__* HMETAFILE;

#define EMR_HEADER 1
#define EMR_EOF 14
#define ENHMETA_SIGNATURE 0x464D4520u

struct ENHMETAHEADER
{
    DWORD iType; // EMR_HEADER
    DWORD nSize;
    RECT rclBounds; // device units of the reference device
    RECT rclFrame; // 0.01 mm, inclusive
    DWORD dSignature; // ENHMETA_SIGNATURE
    DWORD nVersion;
    DWORD nBytes; // the whole metafile
    DWORD nRecords;
    WORD nHandles; // object table entries, index 0 reserved
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZE szlDevice; // pixels of the reference device
    SIZE szlMillimeters; // its size in millimetres
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZE szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108, "the header record as it lies in the file");

struct METAFILEPICT
{
    LONG mm; // MM_ANISOTROPIC or MM_ISOTROPIC: the extents are the picture's size in 0.01 mm
    LONG xExt;
    LONG yExt;
    HMETAFILE hMF;
};
typedef METAFILEPICT* LPMETAFILEPICT;

extern "C" {
// NULL (ERROR_INVALID_PARAMETER) unless the bytes start with a header record of the signature whose total size fits
// in aSize; the bytes are copied.
KW_GDI_EXPORT HENHMETAFILE SetEnhMetaFileBits(UINT aSize, const BYTE* aData);
// The metafile's bytes; with NULL, their count.
KW_GDI_EXPORT UINT GetEnhMetaFileBits(HENHMETAFILE aEmf, UINT aSize, LPBYTE aData);
// Copies up to aSize bytes of the header; with NULL, the header's size.
KW_GDI_EXPORT UINT GetEnhMetaFileHeader(HENHMETAFILE aEmf, UINT aSize, ENHMETAHEADER* aHeader);
KW_GDI_EXPORT BOOL DeleteEnhMetaFile(HENHMETAFILE aEmf);
// A Windows metafile (its own 18-byte header first; a leading placeable header is skipped) as an enhanced
// metafile. Its frame: the picture's extents when aPict gives positive ones, else the metafile's window extent
// taken as pixels of aRef (NULL: the screen), else the whole reference device.
KW_GDI_EXPORT HENHMETAFILE SetWinMetaFileBits(UINT aSize, const BYTE* aData, HDC aRef, const METAFILEPICT* aPict);
// Plays the metafile so that its frame fills aRect (logical units of aDc); the DC's state comes back afterwards.
// FALSE when a handle is not one or aRect is NULL, or when a record was cut short (the records before it drawn).
KW_GDI_EXPORT BOOL PlayEnhMetaFile(HDC aDc, HENHMETAFILE aEmf, const RECT* aRect);
// Windows metafiles by handle, as the clipboard's CF_METAFILEPICT pictures hold them. SetMetaFileBitsEx copies
// bytes that begin with the 18-byte header and hold what it declares (NULL, ERROR_INVALID_PARAMETER, otherwise);
// GetMetaFileBitsEx copies them out (with NULL their count; 0 when aSize is too small); DeleteMetaFile frees the
// handle.
KW_GDI_EXPORT HMETAFILE SetMetaFileBitsEx(UINT aSize, const BYTE* aData);
KW_GDI_EXPORT UINT GetMetaFileBitsEx(HMETAFILE aWmf, UINT aSize, LPVOID aData);
KW_GDI_EXPORT BOOL DeleteMetaFile(HMETAFILE aWmf);

// The physical size the screen reports (GetDeviceCaps HORZSIZE / VERTSIZE of view DCs) in millimetres; negative:
// the size at 96 dots per inch (the default). Tests set 0 to see the callers' fallbacks.
KW_GDI_EXPORT void KwPlatformSetScreenMillimetres(int aWidth, int aHeight);
}
