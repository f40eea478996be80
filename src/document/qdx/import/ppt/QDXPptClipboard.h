#pragma once
// What the read steps take from the clipboard after copying a shape: a compact picture stream (PNG, JPEG or the
// JPGX container of a PNG with transparency), the bitmap inside a Windows metafile and the font a metafile draws
// text with. Import thread; the caller opens and closes the clipboard.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "KwGdiMetafile.h"
#include "KwPlatformTypes.h"

// The four registered formats a copied shape may offer; 0 for one that is not on the clipboard.
struct QDXClipboardFormats
{
    UINT png;
    UINT pngArt; // "PNG+Office Art"
    UINT jfif;
    UINT jfifArt; // "JFIF+Office Art"
};

struct QDXClipboardChoice
{
    UINT format; // 0: no picture stream
    bool jpeg;
};

// Which stream to take, measuring the formats through aSizeOf only as the choice needs them.
QDXClipboardChoice QDXChooseClipboardStream(const QDXClipboardFormats& aFormats,
                                            const std::function<SIZE_T(UINT)>& aSizeOf);
// The formats of the four names that are available now.
QDXClipboardFormats QDXAvailablePictureFormats();
// 1 when the format holds data of a non-zero size (in *aSize).
int QDXGetClipboradDataSize(UINT aFormat, SIZE_T* aSize);
// 1 with a copy of the format's data.
int QDXGetClipboardDataCopy(UINT aFormat, std::vector<BYTE>* aData);
// 1 with a picture stream: JPEG (*aJpeg true), or a PNG turned into the JPGX container when it has transparency
// (a PNG stays only when the container cannot be made).
int QDXGetPNGDataStreamFromClipboard(std::vector<BYTE>* aStream, bool* aJpeg);

// The first bitmap of a Windows metafile's records (after its 18-byte header) as a DIB: 40-byte header, colour
// table, pixels. Empty when there is none, or when it would reach beyond the given bytes.
std::vector<BYTE> QDXGetBitmapInfoFromWMF(const BYTE* aBits, DWORD aLength);
// The face a metafile draws its text with: the first font of a non-zero character set with a face, else the first
// font's face; empty when the metafile names none.
std::string QDXPickFontFromMetafile(const BYTE* aBits, DWORD aLength);

// The Windows metafile of the clipboard's picture (CF_METAFILEPICT), copied out with the picture's mapping and
// extents; false when there is none. The clipboard must be open.
bool QDXGetClipboardMetafile(std::vector<BYTE>* aBits, METAFILEPICT* aPict);
// After a text range was copied: 1 when the clipboard's metafile could be had (opening the clipboard for its
// owner), *aFace replaced by the face the metafile draws with when it names one; 0 otherwise.
int QDXGetFontNameFromMetafile(std::string* aFace);
