/*
 * Turns clipboard data into byte vectors and strings that stay valid after the clipboard closes.
 * For a picture stream, the available formats are looked up, one is chosen by measured size and
 * its bytes are copied; a PNG is then repacked when it has alpha, or given up for JFIF data.
 * Metafile bits are copied out first and parsed afterwards, by walking records for a bitmap or
 * through CQDXWmfConvert for a font. Functions that fetch data need an open clipboard, except
 * QDXGetFontNameFromMetafile, which opens and closes it itself.
 */
#include "import/ppt/QDXPptClipboard.h"

#include <cstring>

#include "KwPlatformThreads.h"
#include "KwUserClipboard.h"
#include "import/wmf/QDXWmfConvert.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXPngImage.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
constexpr SIZE_T kPngMeasureArt = 102400; // above this the Office Art copy may be smaller
// A PNG has to stay below this size to be chosen; at exactly 1048576 bytes the choice already
// moves on to the JPEG formats.
constexpr SIZE_T kPngTooLarge = 1048576;

// Copies the bytes instead of casting the pointer, since a field inside a record need not start at
// an aligned address. The caller checks beforehand that four bytes are there.
uint32_t U32(const BYTE* aData)
{
    uint32_t v;
    std::memcpy(&v, aData, 4);
    return v;
}

uint16_t U16(const BYTE* aData)
{
    return uint16_t(aData[0] | (aData[1] << 8));
}

// The pixel bytes of a bitmap header, in 64 bits so that no header can wrap them.
uint64_t PixelBytes(uint32_t aBits, int32_t aWidth, int32_t aHeight)
{
    // Widened before the sign is turned, because -2147483648 has no positive 32-bit counterpart. A
    // negative height marks a top-down bitmap and counts by its magnitude.
    const uint64_t w = uint64_t(aWidth < 0 ? -int64_t(aWidth) : int64_t(aWidth));
    const uint64_t h = uint64_t(aHeight < 0 ? -int64_t(aHeight) : int64_t(aHeight));
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, which round up to 4
    // words, so 2 rows take 32 bytes.
    return (uint64_t(aBits) * w + 31) / 32 * h * 4;
}

// The DIB of one bitmap record whose header lies aHeaderAt bytes into the record.
std::vector<BYTE> RecordDib(const BYTE* aRecord, uint64_t aRecordBytes, uint64_t aHeaderAt, bool aStretchDib)
{
    if (aHeaderAt + 40 > aRecordBytes)
        return {};
    const BYTE* header = aRecord + aHeaderAt;
    const uint32_t size = U32(header);
    const int32_t width = int32_t(U32(header + 4));
    const int32_t height = int32_t(U32(header + 8));
    const uint32_t bits = U16(header + 14);
    const uint32_t used = U32(header + 32);
    // A size below 40 means the older core header, whose fields lie at other offsets, so the
    // values read above would be meaningless.
    if (size < 40)
        return {};
    const uint64_t pixels = PixelBytes(bits, width, height);
    // Colour table bytes, four for an entry and none above 8 bits. Outside a stretch DIB a
    // non-zero used count decides: 16 colours take 64 bytes, while a count of 0 at 8 bits means
    // 256 colours and 1024 bytes.
    uint64_t table;
    if (aStretchDib)
        table = bits <= 8 ? 4 * (uint64_t(1) << bits) : 0;
    else
        table = bits <= 8 ? 4 * (used != 0 ? uint64_t(used) : (uint64_t(1) << bits)) : 0;
    if (pixels == 0)
        return {};
    QDXTrace("CQDXImpShapesOfPP::GetBitmapInfoFromWMF(). Read DIB info from clipboard:bits=%d, h=%d, w=%d", int(bits),
             int(width), int(height));
    // Table and pixels lie behind the record's header at its own size (stretch DIB) or right after the 40 bytes.
    const uint64_t dataAt = aStretchDib ? aHeaderAt + size : aHeaderAt + 40;
    // dataAt is compared first so that the subtraction after it cannot wrap below zero.
    if (dataAt > aRecordBytes || table + pixels > aRecordBytes - dataAt || table + pixels > 0xFFFFFFFFu) {
        QDXTrace("CQDXImpShapesOfPP::GetBitmapInfoFromWMF(). bitmap beyond its record");
        return {};
    }
    std::vector<BYTE> dib(size_t(40 + table + pixels));
    std::memcpy(dib.data(), header, 40);
    std::memcpy(dib.data() + 40, aRecord + dataAt, size_t(table + pixels));
    // Bytes of a longer header are not carried over, so the size field has to say 40; otherwise a
    // reader would look for the colour table too far in.
    const uint32_t forty = 40;
    std::memcpy(dib.data(), &forty, 4);
    return dib;
}
} // namespace

QDXClipboardChoice QDXChooseClipboardStream(const QDXClipboardFormats& aFormats,
                                            const std::function<SIZE_T(UINT)>& aSizeOf)
{
    // A format of 0 counts as size 0 without reaching the callback, so absent and empty formats
    // are treated alike below.
    const auto size = [&](UINT aFormat) { return aFormat != 0 ? aSizeOf(aFormat) : SIZE_T(0); };
    UINT png = aFormats.png;
    SIZE_T pngSize = size(aFormats.png);
    if (pngSize == 0) {
        png = aFormats.pngArt;
        pngSize = size(aFormats.pngArt);
    } else if (pngSize > kPngMeasureArt && aFormats.pngArt != 0) {
        // The Office Art copy is measured when the plain PNG exceeds 102400 bytes and wins if
        // smaller: 300000 against 200000 takes the Office Art one. An Office Art size of 0 is a
        // failed measurement and does not win.
        const SIZE_T artSize = size(aFormats.pngArt);
        if (artSize != 0 && artSize < pngSize)
            png = aFormats.pngArt, pngSize = artSize;
    }
    if (pngSize != 0 && pngSize < kPngTooLarge)
        return QDXClipboardChoice{png, false};
    // Reached with no PNG or one of 1 MiB or more. Here both JPEG formats are measured, and the
    // smaller non-empty one is taken.
    const SIZE_T jfif = size(aFormats.jfif);
    const SIZE_T jfifArt = size(aFormats.jfifArt);
    UINT jpeg = jfif != 0 ? aFormats.jfif : aFormats.jfifArt;
    SIZE_T jpegSize = jfif != 0 ? jfif : jfifArt;
    if (jfifArt != 0 && jfifArt < jpegSize)
        jpeg = aFormats.jfifArt, jpegSize = jfifArt;
    // An oversized PNG is not brought back when there is no JPEG; the answer is then no stream at
    // all.
    if (jpegSize == 0)
        return QDXClipboardChoice{0, false};
    return QDXClipboardChoice{jpeg, true};
}

QDXClipboardFormats QDXAvailablePictureFormats()
{
    // A registered name always gives the same format, so the four are known without walking the names.
    const auto available = [](const char* aName) {
        // Registering a name that already exists returns its existing number, so this finds the
        // format the copying program used. It returns 0 on failure.
        const UINT format = RegisterClipboardFormatA(aName);
        return format != 0 && IsClipboardFormatAvailable(format) ? format : 0u;
    };
    return QDXClipboardFormats{available("PNG"), available("PNG+Office Art"), available("JFIF"),
                               available("JFIF+Office Art")};
}

int QDXGetClipboradDataSize(UINT aFormat, SIZE_T* aSize)
{
    // Cleared before the checks so that a failed measurement reads as 0, which the chooser takes
    // as absent.
    if (aSize != nullptr)
        *aSize = 0;
    if (aFormat == 0 || !IsClipboardFormatAvailable(aFormat)) {
        QDXTrace("CQDXImpShapesOfPP::GetClipboradDataSize.not Available");
        return 0;
    }
    HANDLE data = GetClipboardData(aFormat);
    if (data == nullptr) {
        QDXTrace("CQDXImpShapesOfPP::GetClipboradDataSize.GetClipboardData.ERROR");
        return 0;
    }
    // GlobalSize gives the size of the allocated block, which can be larger than what was asked
    // for, so a copied stream may carry extra bytes at its end.
    const SIZE_T size = GlobalSize(static_cast<HGLOBAL>(data));
    if (aSize != nullptr)
        *aSize = size;
    return size != 0 ? 1 : 0;
}

int QDXGetClipboardDataCopy(UINT aFormat, std::vector<BYTE>* aData)
{
    if (aData == nullptr)
        return 0;
    aData->clear();
    // The handle stays the clipboard's: it is locked and unlocked here but must not be freed.
    HANDLE data = aFormat != 0 ? GetClipboardData(aFormat) : nullptr;
    if (data == nullptr)
        return 0;
    const SIZE_T size = GlobalSize(static_cast<HGLOBAL>(data));
    const void* bytes = size != 0 ? GlobalLock(static_cast<HGLOBAL>(data)) : nullptr;
    if (bytes == nullptr)
        return 0;
    aData->assign(static_cast<const BYTE*>(bytes), static_cast<const BYTE*>(bytes) + size);
    GlobalUnlock(static_cast<HGLOBAL>(data));
    return 1;
}

int QDXGetPNGDataStreamFromClipboard(std::vector<BYTE>* aStream, bool* aJpeg)
{
    if (aStream == nullptr || aJpeg == nullptr)
        return 0;
    aStream->clear();
    *aJpeg = false;
    const QDXClipboardFormats formats = QDXAvailablePictureFormats();
    // The chooser sees the clipboard through this callback alone; a failed measurement leaves size
    // at 0.
    const QDXClipboardChoice choice = QDXChooseClipboardStream(formats, [](UINT aFormat) {
        SIZE_T size = 0;
        QDXGetClipboradDataSize(aFormat, &size);
        return size;
    });
    if (choice.format == 0) {
        QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard.no jpeg png .");
        return 0;
    }
    if (choice.jpeg) {
        *aJpeg = true;
        if (!QDXGetClipboardDataCopy(choice.format, aStream)) {
            QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard.jpeg error,size:%ld.", long(aStream->size()));
            return 0;
        }
        return 1;
    }
    if (!QDXGetClipboardDataCopy(choice.format, aStream)) {
        QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard.save png error,size:%ld.", long(aStream->size()));
        return 0;
    }
    PngImage picture;
    // Transparency is what makes a PNG worth keeping. If the container cannot be made, aStream
    // still holds the PNG bytes copied above and the call succeeds with those.
    if (picture.Load(aStream->data(), DWORD(aStream->size())) && picture.HasAlpha()) {
        CJpgxImage container;
        BYTE* packed = nullptr;
        DWORD packedLength = 0;
        if (container.Encode(picture, &packed, &packedLength) && packed != nullptr) {
            aStream->assign(packed, packed + packedLength);
            // The encoder's buffer has been copied into aStream and is released here with the
            // matching QDXFree.
            QDXFree(packed);
        }
        QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard(), JPEGEX format, size = %ld, pointer = %p",
                 long(aStream->size()), static_cast<void*>(aStream->data()));
        return 1;
    }
    // A PNG that does not load ends up here as well as an opaque one. Its bytes are dropped and
    // the plain JFIF format takes its place; without that format the call returns 0 with an empty
    // stream.
    aStream->clear();
    QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard(), PNG data stream do not have Alpha "
             "channel.............................");
    SIZE_T jfif = 0;
    if (formats.jfif != 0 && QDXGetClipboradDataSize(formats.jfif, &jfif)) {
        *aJpeg = true;
        if (!QDXGetClipboardDataCopy(formats.jfif, aStream)) {
            QDXTrace("CQDXImpShapesOfPP::GetPNGDataStreamFromClipboard.png no alpha save jpeg error,size:%ld.",
                     long(jfif));
            *aJpeg = false;
            return 0;
        }
        return 1;
    }
    return 0;
}

std::vector<BYTE> QDXGetBitmapInfoFromWMF(const BYTE* aBits, DWORD aLength)
{
    QDXTrace("CQDXImpShapesOfPP::GetBitmapInfoFromWMF(). ");
    if (aBits == nullptr || aLength < 18)
        return {};
    // Records begin after the 18-byte header. The position never passes aLength, because a step is
    // taken only once the record is known to fit, so the unsigned subtraction in the loop
    // condition holds.
    uint64_t at = 18;
    while (aLength - at >= 6) {
        const BYTE* record = aBits + at;
        const uint64_t bytes = uint64_t(U32(record)) * 2;
        // Record sizes count 16-bit words, and the smallest record has 3 of them, or 6 bytes.
        // Stopping below that also keeps a size of 0 from looping forever.
        if (bytes < 6 || bytes > aLength - at)
            break;
        const uint16_t function = U16(record + 4);
        // The bitmap header follows the 6-byte record head and the record's parameters: 22 bytes
        // of them for META_STRETCHDIB, hence 28, and 20 for META_DIBSTRETCHBLT, hence 26. The
        // first match ends the search, even when RecordDib rejects it.
        if (function == 0x0F43)
            return RecordDib(record, bytes, 28, true);
        if (function == 0x0B41)
            return RecordDib(record, bytes, 26, false);
        if (function == 0x0940 && bytes >= 10 && !QDXRopUsesSource(BYTE(U32(record + 6))))
            return RecordDib(record, bytes, 22, false);
        at += bytes;
    }
    return {};
}

std::string QDXPickFontFromMetafile(const BYTE* aBits, DWORD aLength)
{
    if (aBits == nullptr || aLength == 0)
        return {};
    CQDXWmfConvert convert(aBits, aLength, nullptr, nullptr);
    // Called twice: without buffers it gives the number of fonts, then it fills buffers of that
    // size. The second count, got, bounds the reading.
    const int count = convert.PickTextInfo(nullptr, nullptr);
    if (count <= 0)
        return {};
    std::vector<BYTE> fonts(size_t(count) * 60);
    std::vector<DWORD> lengths(static_cast<size_t>(count), 0);
    const int got = convert.PickTextInfo(fonts.data(), lengths.data(), count);
    // Entries are 60 bytes, laid out like LOGFONTA: character set at 23, face name at 28. The name
    // field has 32 bytes and strnlen copes with one that has no terminator.
    const auto face = [&fonts](int aIndex) {
        const char* name = reinterpret_cast<const char*>(fonts.data() + 60 * size_t(aIndex) + 28);
        return std::string(name, strnlen(name, 32));
    };
    for (int i = 0; i < got; ++i) {
        if (fonts[60 * size_t(i) + 23] != 0 && !face(i).empty())
            return face(i);
    }
    return got > 0 ? face(0) : std::string();
}

bool QDXGetClipboardMetafile(std::vector<BYTE>* aBits, METAFILEPICT* aPict)
{
    if (aBits == nullptr)
        return false;
    aBits->clear();
    HANDLE data = GetClipboardData(CF_METAFILEPICT);
    if (data == nullptr || GlobalSize(static_cast<HGLOBAL>(data)) < sizeof(METAFILEPICT))
        return false;
    const auto* picture = static_cast<const METAFILEPICT*>(GlobalLock(static_cast<HGLOBAL>(data)));
    if (picture == nullptr)
        return false;
    // The structure is copied so the block can be unlocked at once. Its hMF still belongs to the
    // clipboard, also in *aPict, and must not be deleted by the caller.
    const METAFILEPICT copy = *picture;
    GlobalUnlock(static_cast<HGLOBAL>(data));
    const UINT size = GetMetaFileBitsEx(copy.hMF, 0, nullptr);
    if (size == 0)
        return false;
    aBits->resize(size);
    // A short copy counts as failure and the buffer is emptied, so the caller does not parse half
    // a metafile.
    if (GetMetaFileBitsEx(copy.hMF, size, aBits->data()) != size) {
        aBits->clear();
        return false;
    }
    if (aPict != nullptr)
        *aPict = copy;
    return true;
}

int QDXGetFontNameFromMetafile(std::string* aFace)
{
    if (!IsClipboardFormatAvailable(CF_METAFILEPICT))
        return 0;
    Sleep(1);
    if (!OpenClipboard(GetClipboardOwner())) {
        QDXTrace("CQDXImpShapesOfPP::GetFontNameFromMetafile.OpenClipboard.Failed");
        return 0;
    }
    std::vector<BYTE> bits;
    const bool got = QDXGetClipboardMetafile(&bits, nullptr);
    // The bits are already a copy, so the clipboard is released before the slower parsing and on
    // the failure path too.
    CloseClipboard();
    if (!got)
        return 0;
    const std::string face = QDXPickFontFromMetafile(bits.data(), DWORD(bits.size()));
    if (!face.empty() && aFace != nullptr)
        *aFace = face;
    return 1;
}
