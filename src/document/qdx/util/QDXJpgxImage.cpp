/*
 * Converts between four-channel pixels and a container that holds a JPEG for colour and a bit
 * plane for alpha. Encoding splits each pixel into a 24-bit bitmap row and an alpha sample,
 * compresses the bitmap, and writes a 64-byte header, the JPEG and the plane one after another.
 * Loading checks the header, decodes both parts and merges them again. The object owns only the
 * pixels of its last successful load; encoding uses nothing of its state but the alpha depth.
 */
#include "util/QDXJpgxImage.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "util/QDXJpegLib.h"
#include "util/QDXPackLib.h"
#include "util/QDXPngImage.h"
#include "util/QDXUtil.h"

namespace {
constexpr DWORD kHeaderAt = 16;
constexpr DWORD kDataAt = 64;
// At this limit four bytes per pixel come to 2^30 bytes, so the sizes worked out while loading
// still fit in 32 bits.
constexpr uint32_t kMaxJpgxSide = 16384;

uint32_t Get32(const BYTE* aAt)
{
    // Assembled byte by byte, so the value is little-endian on every host and the address needs no
    // alignment.
    return uint32_t(aAt[0]) | (uint32_t(aAt[1]) << 8) | (uint32_t(aAt[2]) << 16) | (uint32_t(aAt[3]) << 24);
}

void Put32(BYTE* aAt, uint32_t aValue)
{
    aAt[0] = BYTE(aValue);
    aAt[1] = BYTE(aValue >> 8);
    aAt[2] = BYTE(aValue >> 16);
    aAt[3] = BYTE(aValue >> 24);
}

uint64_t PlaneBytes(BYTE aBits, uint32_t aWidth, uint32_t aHeight)
{
    // Only the plane as a whole is rounded up to full bytes, not its rows: 3 by 3 pixels at 1 bit
    // are 9 bits, so 2 bytes. The cast comes first to keep the product in 64 bits.
    return (uint64_t(aBits) * aWidth * aHeight + 7) / 8;
}
} // namespace

CJpgxImage::CJpgxImage(BYTE aAlphaBits) : m_bAlphaBits(aAlphaBits) {}

CJpgxImage::~CJpgxImage()
{
    Free();
}

void CJpgxImage::Free()
{
    QDXFree(m_pPixels);
    m_pPixels = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

bool CJpgxImage::Encode(const PngImage& aPicture, BYTE** aOut, DWORD* aOutLength)
{
    *aOut = nullptr;
    *aOutLength = 0;
    const BYTE* pixels = aPicture.GetPixels();
    uint32_t width = aPicture.GetWidth();
    uint32_t height = aPicture.GetHeight();
    if (pixels == nullptr || width == 0 || height == 0 || (m_bAlphaBits != 1 && m_bAlphaBits != 4 && m_bAlphaBits != 8))
        return false;
    uint64_t planeBytes = PlaneBytes(m_bAlphaBits, width, height);
    // Bitmap rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and a stride of
    // 16.
    uint32_t stride = (width * 3 + 3) / 4 * 4;
    std::vector<BYTE> plane(size_t(planeBytes), 0);
    std::vector<BYTE> dib(40 + size_t(stride) * height, 0);
    Put32(dib.data(), 40);
    Put32(dib.data() + 4, width);
    // A negative height marks the rows as running from top to bottom, which lets them be written
    // in the same order as the source pixels.
    Put32(dib.data() + 8, uint32_t(-int32_t(height)));
    dib[12] = 1;
    dib[14] = 24;
    Put32(dib.data() + 20, stride * height);
    uint64_t index = 0;
    for (uint32_t y = 0; y < height; ++y) {
        BYTE* row = dib.data() + 40 + size_t(stride) * y;
        for (uint32_t x = 0; x < width; ++x, ++index) {
            const BYTE* p = pixels + (size_t(y) * width + x) * 4;
            row[3 * x] = p[0];
            row[3 * x + 1] = p[1];
            row[3 * x + 2] = p[2];
            BYTE alpha = p[3];
            // Samples from the most significant bit, no padding between rows.
            if (m_bAlphaBits == 8) {
                plane[size_t(index)] = alpha;
            } else if (m_bAlphaBits == 4) {
                int shift = (index % 2) == 0 ? 4 : 0;
                // Samples are merged with OR, which needs the plane zeroed beforehand. Only the
                // upper four bits survive: 0xB7 is stored as 0xB and loads as 0xB0.
                plane[size_t(index / 2)] |= BYTE((alpha >> 4) << shift);
            } else {
                int shift = 7 - int(index % 8);
                plane[size_t(index / 8)] |= BYTE((alpha >> 7) << shift);
            }
        }
    }
    BYTE* jpeg = nullptr;
    int jpegLength = 0;
    CQDXJpegLib& lib = CQDXJpegLib::Shared();
    if (lib.BMPtoJPEG(dib.data(), int(dib.size()), 80, &jpeg, &jpegLength) == -1 || jpeg == nullptr || jpegLength <= 0)
        return false;
    uint64_t dataLength = uint64_t(jpegLength) + planeBytes;
    BYTE* out = static_cast<BYTE*>(QDXAlloc(size_t(kDataAt + dataLength)));
    if (out == nullptr) {
        lib.FreeMemory(jpeg);
        return false;
    }
    // Clearing the header leaves the word at offset 60 at 0, which tells the loader that the alpha
    // plane is not packed.
    std::memset(out, 0, kDataAt);
    std::memcpy(out, "JPGX", 4);
    Put32(out + kHeaderAt, 48);
    Put32(out + 20, width);
    Put32(out + 24, height);
    out[30] = m_bAlphaBits;
    Put32(out + 36, uint32_t(dataLength));
    Put32(out + 40, uint32_t(jpegLength));
    std::memcpy(out + kDataAt, jpeg, size_t(jpegLength));
    std::memcpy(out + kDataAt + jpegLength, plane.data(), plane.size());
    lib.FreeMemory(jpeg);
    *aOut = out;
    *aOutLength = DWORD(kDataAt + dataLength);
    return true;
}

bool CJpgxImage::Load(const BYTE* aData, DWORD aLength)
{
    // The old picture goes first, so a failed load leaves the object without pixels and with both
    // sides 0.
    Free();
    if (aData == nullptr || aLength < kDataAt)
        return false;
    // The extra byte ends the string. The comparison runs to the first zero within the 16 bytes,
    // so other text straight after the four letters makes it fail; case does not matter.
    char signature[17] = {};
    std::memcpy(signature, aData, 16);
    if (strcasecmp(signature, "JPGX") != 0)
        return false;
    uint32_t width = Get32(aData + 20);
    uint32_t height = Get32(aData + 24);
    BYTE bits = aData[30];
    uint32_t dataLength = Get32(aData + 36);
    uint32_t jpegLength = Get32(aData + 40);
    bool packed = Get32(aData + 60) == 1;
    // Every length of the container against the bytes that are there and the picture it says it holds.
    if ((bits != 1 && bits != 4 && bits != 8) || width == 0 || height == 0 || width > kMaxJpgxSide ||
        height > kMaxJpgxSide || uint64_t(dataLength) > aLength - kDataAt || jpegLength > dataLength)
        return false;
    // The depth is taken over here already, so it changes even when a later step fails.
    m_bAlphaBits = bits;
    const BYTE* planeData = aData + kDataAt + jpegLength;
    DWORD planeLength = dataLength - jpegLength;
    uint64_t planeBytes = PlaneBytes(bits, width, height);
    BYTE* unpacked = nullptr;
    // Packing concerns the alpha plane alone. Its unpacked length replaces the stored one before
    // the size test below.
    if (packed) {
        DWORD n = 0;
        unpacked = CQDXPackLib::Shared().DecompressBuffer(planeData, planeLength, &n);
        if (unpacked == nullptr)
            return false;
        planeData = unpacked;
        planeLength = n;
    }
    BYTE* bmp = nullptr;
    int bmpLength = 0;
    CQDXJpegLib& lib = CQDXJpegLib::Shared();
    // A plane that is too short ends the test before the codec runs; a longer one passes and its
    // surplus is ignored. The 54 bytes are the 14-byte file header and the 40-byte info header,
    // whose fields are read next.
    bool ok = planeLength >= planeBytes && lib.JPEGtoBMP(aData + kDataAt, int(jpegLength), &bmp, &bmpLength) != -1 &&
              bmp != nullptr && bmpLength >= 54;
    uint32_t stride = (width * 3 + 3) / 4 * 4;
    if (ok) {
        // The decoded size must match the container's, because the copy loop runs by the
        // container's width and height. A positive height also means rows stored from bottom to
        // top.
        int32_t bmpWidth = int32_t(Get32(bmp + 18));
        int32_t bmpHeight = int32_t(Get32(bmp + 22));
        ok = bmpWidth == int32_t(width) && bmpHeight == int32_t(height) && bmp[28] == 24 &&
             54 + uint64_t(stride) * height <= uint64_t(bmpLength);
    }
    BYTE* pixels = ok ? static_cast<BYTE*>(QDXAlloc(size_t(width) * height * 4)) : nullptr;
    if (pixels != nullptr) {
        uint64_t index = 0;
        for (uint32_t y = 0; y < height; ++y) {
            // Turns the rows over: with a height of 3, output row 0 comes from stored row 2.
            const BYTE* row = bmp + 54 + size_t(stride) * (height - 1 - y);
            for (uint32_t x = 0; x < width; ++x, ++index) {
                BYTE* out = pixels + (size_t(y) * width + x) * 4;
                out[0] = row[3 * x];
                out[1] = row[3 * x + 1];
                out[2] = row[3 * x + 2];
                if (bits == 8)
                    out[3] = planeData[index];
                else if (bits == 4)
                    out[3] = BYTE(((planeData[index / 2] >> ((index % 2) == 0 ? 4 : 0)) & 0x0F) * 16);
                else
                    out[3] = ((planeData[index / 8] >> (7 - index % 8)) & 1) != 0 ? 255 : 0;
            }
        }
    }
    // Success and failure both pass through here, so the codec's bitmap and the unpacked plane are
    // released on either path.
    if (bmp != nullptr)
        lib.FreeMemory(bmp);
    QDXFree(unpacked);
    if (pixels == nullptr)
        return false;
    m_pPixels = pixels;
    m_nWidth = width;
    m_nHeight = height;
    return true;
}
