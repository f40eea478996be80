#include "KwScreenCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "KwLog.h"

namespace {

enum ETileMode : uint8_t
{
    kSolid = 0,
    kRuns = 1,
    kPalette = 2,
    kPredicted = 3
};

constexpr uint8_t kVersion = 1;
constexpr uint8_t kKeyFlag = 1;
constexpr size_t kFrameHead = 10; // version, flags, u16 width, u16 height, u32 tiles
constexpr size_t kTileHead = 7;
constexpr int kMaxPalette = 16;

void Put16(std::vector<uint8_t>& aOut, uint32_t aValue)
{
    aOut.push_back(static_cast<uint8_t>(aValue));
    aOut.push_back(static_cast<uint8_t>(aValue >> 8));
}

void Put32(std::vector<uint8_t>& aOut, uint32_t aValue)
{
    Put16(aOut, aValue & 0xFFFF);
    Put16(aOut, aValue >> 16);
}

void Put24(std::vector<uint8_t>& aOut, uint32_t aColour)
{
    aOut.push_back(static_cast<uint8_t>(aColour));
    aOut.push_back(static_cast<uint8_t>(aColour >> 8));
    aOut.push_back(static_cast<uint8_t>(aColour >> 16));
}

uint32_t Get16(const uint8_t* aData)
{
    return static_cast<uint32_t>(aData[0]) | static_cast<uint32_t>(aData[1]) << 8;
}

uint32_t Get32(const uint8_t* aData)
{
    return Get16(aData) | Get16(aData + 2) << 16;
}

uint32_t Get24(const uint8_t* aData)
{
    return static_cast<uint32_t>(aData[0]) | static_cast<uint32_t>(aData[1]) << 8 |
           static_cast<uint32_t>(aData[2]) << 16;
}

void Set32(uint8_t* aData, uint32_t aValue)
{
    std::memcpy(aData, &aValue, 4);
}

uint32_t Pixel(const uint8_t* aRow, int aX)
{
    uint32_t v;
    std::memcpy(&v, aRow + static_cast<size_t>(aX) * 4, 4);
    return v & 0x00FFFFFF;
}

int PaletteBits(int aColours)
{
    return aColours <= 2 ? 1 : aColours <= 4 ? 2 : 4;
}

size_t PaletteRowBytes(int aWidth, int aBits)
{
    return (static_cast<size_t>(aWidth) * aBits + 7) / 8;
}

// The median-edge predictor of one channel: left a, above b, above-left c.
inline uint8_t Predict(int aA, int aB, int aC)
{
    const int lo = std::min(aA, aB), hi = std::max(aA, aB);
    if (aC >= hi)
        return static_cast<uint8_t>(lo);
    if (aC <= lo)
        return static_cast<uint8_t>(hi);
    return static_cast<uint8_t>(aA + aB - aC);
}

// A pixel's residuals with green's taken from blue's and red's: the channels of most pictures move together.
inline void PutResidual(uint8_t* aOut, uint8_t aBlue, uint8_t aGreen, uint8_t aRed)
{
    aOut[0] = static_cast<uint8_t>(aBlue - aGreen);
    aOut[1] = aGreen;
    aOut[2] = static_cast<uint8_t>(aRed - aGreen);
}

z_stream* Stream(void* aStream)
{
    return static_cast<z_stream*>(aStream);
}

int LogBad(const char* aWhy)
{
    KW_ERROR_TRACE("CKwScreenDecoder::Decode, refused: " << aWhy);
    return KW_SCREEN_ERR_BAD_UNIT;
}

} // namespace

std::vector<uint8_t> KwScreenWriteInfo(const KwScreenInfoUnit& aInfo)
{
    std::vector<uint8_t> out;
    out.reserve(KW_SCREEN_SCREEN_UNIT);
    Put32(out, KW_SCREEN_UNIT_SCREEN);
    Put32(out, aInfo.width);
    Put32(out, aInfo.height);
    Put32(out, aInfo.bitsPerPixel);
    for (const RECT* r : {&aInfo.image, &aInfo.remote}) {
        Put32(out, static_cast<uint32_t>(r->left));
        Put32(out, static_cast<uint32_t>(r->top));
        Put32(out, static_cast<uint32_t>(r->right));
        Put32(out, static_cast<uint32_t>(r->bottom));
    }
    return out;
}

int KwScreenReadInfo(const uint8_t* aData, size_t aLength, KwScreenInfoUnit& aInfo)
{
    if (aData == nullptr || aLength < KW_SCREEN_SCREEN_UNIT || Get32(aData) != KW_SCREEN_UNIT_SCREEN) {
        KW_ERROR_TRACE("KwScreenReadInfo, a screen unit of " << aLength << " bytes refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    KwScreenInfoUnit info;
    info.width = Get32(aData + 4);
    info.height = Get32(aData + 8);
    info.bitsPerPixel = Get32(aData + 12);
    LONG* fields[] = {&info.image.left,  &info.image.top,  &info.image.right,  &info.image.bottom,
                      &info.remote.left, &info.remote.top, &info.remote.right, &info.remote.bottom};
    for (size_t i = 0; i < 8; ++i)
        *fields[i] = static_cast<LONG>(static_cast<int32_t>(Get32(aData + 16 + i * 4)));
    if (info.width == 0 || info.height == 0 || info.width > KW_SCREEN_MAX_SIDE || info.height > KW_SCREEN_MAX_SIDE ||
        static_cast<uint64_t>(info.width) * info.height > KW_SCREEN_MAX_AREA || info.bitsPerPixel != 32) {
        KW_ERROR_TRACE("KwScreenReadInfo, a screen of " << info.width << "x" << info.height << "x" << info.bitsPerPixel
                                                        << " refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    aInfo = info;
    return KW_SCREEN_OK;
}

void KwScreenCutFrame(const std::vector<uint8_t>& aFrame, uint32_t aFrameNumber, size_t aUnitSize,
                      std::vector<std::vector<uint8_t>>& aUnits)
{
    const size_t room = std::max(aUnitSize, KW_SCREEN_MIN_UNIT_SIZE) - KW_SCREEN_PICTURE_HEADER;
    const size_t parts = std::max<size_t>(1, (aFrame.size() + room - 1) / room);
    for (size_t part = 0; part < parts; ++part) {
        const size_t from = part * room;
        const size_t n = std::min(room, aFrame.size() - from);
        std::vector<uint8_t> unit;
        unit.reserve(KW_SCREEN_PICTURE_HEADER + n);
        Put32(unit, KW_SCREEN_UNIT_PICTURE);
        Put32(unit, aFrameNumber);
        Put16(unit, static_cast<uint32_t>(part));
        Put16(unit, static_cast<uint32_t>(parts));
        Put32(unit, static_cast<uint32_t>(aFrame.size()));
        unit.insert(unit.end(), aFrame.begin() + static_cast<ptrdiff_t>(from),
                    aFrame.begin() + static_cast<ptrdiff_t>(from + n));
        aUnits.push_back(std::move(unit));
    }
}

int KwScreenReadPicture(const uint8_t* aData, size_t aLength, KwScreenPictureHeader& aHeader, const uint8_t*& aPart,
                        size_t& aPartLength)
{
    if (aData == nullptr || aLength < KW_SCREEN_PICTURE_HEADER || Get32(aData) != KW_SCREEN_UNIT_PICTURE) {
        KW_ERROR_TRACE("KwScreenReadPicture, a picture unit of " << aLength << " bytes refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    KwScreenPictureHeader header;
    header.frame = Get32(aData + 4);
    header.part = static_cast<uint16_t>(Get16(aData + 8));
    header.parts = static_cast<uint16_t>(Get16(aData + 10));
    header.length = Get32(aData + 12);
    if (header.parts == 0 || header.part >= header.parts || header.length > KW_SCREEN_MAX_FRAME) {
        KW_ERROR_TRACE("KwScreenReadPicture, part " << header.part << " of " << header.parts << " of a frame of "
                                                    << header.length << " bytes refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    aHeader = header;
    aPart = aData + KW_SCREEN_PICTURE_HEADER;
    aPartLength = aLength - KW_SCREEN_PICTURE_HEADER;
    return KW_SCREEN_OK;
}

CKwScreenEncoder::CKwScreenEncoder() = default;

CKwScreenEncoder::~CKwScreenEncoder()
{
    if (m_Stream != nullptr) {
        deflateEnd(Stream(m_Stream));
        delete Stream(m_Stream);
    }
}

int CKwScreenEncoder::Encode(const uint8_t* aPixels, int aWidth, int aHeight, size_t aStride, const RECT* aRects,
                             size_t aCount, bool aKeyFrame, int aLevel, std::vector<uint8_t>& aOut)
{
    if (aPixels == nullptr || aWidth <= 0 || aHeight <= 0 || aWidth > KW_SCREEN_MAX_SIDE ||
        aHeight > KW_SCREEN_MAX_SIDE || aStride < static_cast<size_t>(aWidth) * 4) {
        KW_ERROR_TRACE("CKwScreenEncoder::Encode, a picture of " << aWidth << "x" << aHeight << " refused");
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    aLevel = std::clamp(aLevel, 1, 9);
    if (m_Stream != nullptr && m_Level != aLevel) {
        deflateEnd(Stream(m_Stream));
        delete Stream(m_Stream);
        m_Stream = nullptr;
    }
    if (m_Stream == nullptr) {
        auto* stream = new z_stream{};
        if (deflateInit2(stream, aLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            delete stream;
            KW_ERROR_TRACE("CKwScreenEncoder::Encode, deflateInit failed");
            return KW_SCREEN_ERR_BAD_UNIT;
        }
        m_Stream = stream;
        m_Level = aLevel;
    }
    m_Head.clear();
    m_Body.clear();
    m_Tiles = 0;
    m_Head.push_back(kVersion);
    m_Head.push_back(aKeyFrame ? kKeyFlag : 0);
    Put16(m_Head, static_cast<uint32_t>(aWidth));
    Put16(m_Head, static_cast<uint32_t>(aHeight));
    Put32(m_Head, 0); // tile count, filled in below
    for (size_t i = 0; i < aCount; ++i) {
        const RECT& r = aRects[i];
        const int left = std::max<LONG>(r.left, 0), top = std::max<LONG>(r.top, 0);
        const int right = std::min<LONG>(r.right, aWidth), bottom = std::min<LONG>(r.bottom, aHeight);
        for (int y = top; y < bottom; y += KW_SCREEN_TILE)
            for (int x = left; x < right; x += KW_SCREEN_TILE)
                EncodeTile(aPixels, aStride, x, y, std::min(KW_SCREEN_TILE, right - x),
                           std::min(KW_SCREEN_TILE, bottom - y));
    }
    m_Head[6] = static_cast<uint8_t>(m_Tiles);
    m_Head[7] = static_cast<uint8_t>(m_Tiles >> 8);
    m_Head[8] = static_cast<uint8_t>(m_Tiles >> 16);
    m_Head[9] = static_cast<uint8_t>(m_Tiles >> 24);

    z_stream* stream = Stream(m_Stream);
    deflateReset(stream);
    m_Deflated.resize(deflateBound(stream, static_cast<uLong>(m_Body.size())));
    stream->next_in = m_Body.data();
    stream->avail_in = static_cast<uInt>(m_Body.size());
    stream->next_out = m_Deflated.data();
    stream->avail_out = static_cast<uInt>(m_Deflated.size());
    const int rv = deflate(stream, Z_FINISH);
    const size_t deflated = m_Deflated.size() - stream->avail_out;
    if (rv != Z_STREAM_END) {
        KW_ERROR_TRACE("CKwScreenEncoder::Encode, deflate failed: " << rv);
        return KW_SCREEN_ERR_BAD_UNIT;
    }
    aOut.clear();
    aOut.reserve(m_Head.size() + 4 + deflated);
    aOut.insert(aOut.end(), m_Head.begin(), m_Head.end());
    Put32(aOut, static_cast<uint32_t>(deflated));
    aOut.insert(aOut.end(), m_Deflated.begin(), m_Deflated.begin() + static_cast<ptrdiff_t>(deflated));
    return KW_SCREEN_OK;
}

void CKwScreenEncoder::EncodeTile(const uint8_t* aPixels, size_t aStride, int aX, int aY, int aW, int aH)
{
    ++m_Tiles;
    Put16(m_Head, static_cast<uint32_t>(aX));
    Put16(m_Head, static_cast<uint32_t>(aY));
    m_Head.push_back(static_cast<uint8_t>(aW - 1));
    m_Head.push_back(static_cast<uint8_t>(aH - 1));
    const uint8_t* first = aPixels + static_cast<size_t>(aY) * aStride;

    // One pass: the colour runs (raster order over the tile) and the first colours, up to one past the palette. It
    // stops once neither runs nor a palette can serve: the pixels are then predicted.
    const uint32_t area = static_cast<uint32_t>(aW) * static_cast<uint32_t>(aH);
    const uint32_t mostRuns = area / 64;
    uint32_t palette[kMaxPalette + 1];
    int colours = 0;
    uint32_t runs = 0;
    uint32_t previous = Pixel(first, aX) ^ 1;
    for (int j = 0; j < aH && (colours <= kMaxPalette || runs <= mostRuns); ++j) {
        const uint8_t* row = first + static_cast<size_t>(j) * aStride + static_cast<size_t>(aX) * 4;
        for (int i = 0; i < aW; ++i) {
            const uint32_t p = Pixel(row, i);
            if (p == previous)
                continue;
            previous = p;
            ++runs;
            if (colours <= kMaxPalette) {
                int k = 0;
                while (k < colours && palette[k] != p)
                    ++k;
                if (k == colours)
                    palette[colours++] = p;
            }
        }
    }
    if (colours == 1) {
        m_Head.push_back(kSolid);
        Put24(m_Head, palette[0]);
        return;
    }
    // Runs when they are few: a flat area costs no deflate time.
    if (runs <= mostRuns) {
        m_Head.push_back(kRuns);
        Put16(m_Head, runs);
        uint32_t colour = Pixel(first, aX), length = 0;
        for (int j = 0; j < aH; ++j) {
            const uint8_t* row = first + static_cast<size_t>(j) * aStride;
            for (int i = 0; i < aW; ++i) {
                const uint32_t p = Pixel(row, aX + i);
                if (p != colour) {
                    Put24(m_Head, colour);
                    Put16(m_Head, length);
                    colour = p;
                    length = 0;
                }
                ++length;
            }
        }
        Put24(m_Head, colour);
        Put16(m_Head, length);
        return;
    }
    if (colours <= kMaxPalette) {
        m_Head.push_back(kPalette);
        m_Head.push_back(static_cast<uint8_t>(colours));
        for (int k = 0; k < colours; ++k)
            Put24(m_Head, palette[k]);
        const int bits = PaletteBits(colours);
        const size_t rowBytes = PaletteRowBytes(aW, bits);
        size_t at = m_Body.size();
        m_Body.resize(at + rowBytes * aH, 0);
        int last = 0;
        for (int j = 0; j < aH; ++j, at += rowBytes) {
            const uint8_t* row = first + static_cast<size_t>(j) * aStride;
            for (int i = 0; i < aW; ++i) {
                const uint32_t p = Pixel(row, aX + i);
                if (palette[last] != p) {
                    last = 0;
                    while (palette[last] != p)
                        ++last;
                }
                const int bit = i * bits;
                m_Body[at + bit / 8] |= static_cast<uint8_t>(last << (8 - bits - bit % 8));
            }
        }
        return;
    }
    m_Head.push_back(kPredicted);
    const size_t at = m_Body.size();
    m_Body.resize(at + static_cast<size_t>(area) * 3);
    uint8_t* out = m_Body.data() + at;
    for (int j = 0; j < aH; ++j) {
        const uint8_t* row = first + static_cast<size_t>(j) * aStride + static_cast<size_t>(aX) * 4;
        if (j == 0) {
            // Nothing above: each pixel is predicted by its left neighbour.
            int a0 = 0, a1 = 0, a2 = 0;
            for (int i = 0; i < aW; ++i, out += 3) {
                const uint8_t* p = row + i * 4;
                PutResidual(out, static_cast<uint8_t>(p[0] - a0), static_cast<uint8_t>(p[1] - a1),
                            static_cast<uint8_t>(p[2] - a2));
                a0 = p[0], a1 = p[1], a2 = p[2];
            }
            continue;
        }
        const uint8_t* up = row - aStride;
        // The first pixel of a row: by the one above.
        PutResidual(out, static_cast<uint8_t>(row[0] - up[0]), static_cast<uint8_t>(row[1] - up[1]),
                    static_cast<uint8_t>(row[2] - up[2]));
        out += 3;
        for (int i = 1; i < aW; ++i, out += 3) {
            const uint8_t* p = row + i * 4;
            const uint8_t* u = up + i * 4;
            PutResidual(out, static_cast<uint8_t>(p[0] - Predict(p[-4], u[0], u[-4])),
                        static_cast<uint8_t>(p[1] - Predict(p[-3], u[1], u[-3])),
                        static_cast<uint8_t>(p[2] - Predict(p[-2], u[2], u[-2])));
        }
    }
}

CKwScreenDecoder::CKwScreenDecoder() = default;

CKwScreenDecoder::~CKwScreenDecoder()
{
    if (m_Stream != nullptr) {
        inflateEnd(Stream(m_Stream));
        delete Stream(m_Stream);
    }
}

int CKwScreenDecoder::Decode(const uint8_t* aFrame, size_t aLength, uint8_t* aPicture, int aWidth, int aHeight,
                             bool& aKeyFrame)
{
    if (aFrame == nullptr || aPicture == nullptr || aLength < kFrameHead + 4)
        return LogBad("short frame");
    if (aFrame[0] != kVersion)
        return LogBad("unknown version");
    if (static_cast<int>(Get16(aFrame + 2)) != aWidth || static_cast<int>(Get16(aFrame + 4)) != aHeight)
        return LogBad("picture size differs from the announced one");
    const uint32_t tiles = Get32(aFrame + 6);
    // Every tile takes at least its head: a count beyond what the bytes can hold is refused before it is walked.
    if (tiles > (aLength - kFrameHead) / kTileHead)
        return LogBad("tile count beyond the frame");

    struct Tile
    {
        const uint8_t* head;
        size_t body;
    };
    std::vector<Tile> list;
    list.reserve(tiles);
    const uint8_t* p = aFrame + kFrameHead;
    const uint8_t* end = aFrame + aLength;
    uint64_t body = 0;
    for (uint32_t t = 0; t < tiles; ++t) {
        if (end - p < static_cast<ptrdiff_t>(kTileHead))
            return LogBad("tile head cut");
        const int x = static_cast<int>(Get16(p)), y = static_cast<int>(Get16(p + 2));
        const int w = p[4] + 1, h = p[5] + 1;
        const uint8_t mode = p[6];
        if (x + w > aWidth || y + h > aHeight)
            return LogBad("tile outside the picture");
        list.push_back({p, static_cast<size_t>(body)});
        p += kTileHead;
        switch (mode) {
        case kSolid:
            if (end - p < 3)
                return LogBad("solid tile cut");
            p += 3;
            break;
        case kRuns: {
            if (end - p < 2)
                return LogBad("run count cut");
            const uint32_t runs = Get16(p);
            p += 2;
            if (runs == 0 || static_cast<uint64_t>(end - p) < static_cast<uint64_t>(runs) * 5)
                return LogBad("runs cut");
            uint64_t total = 0;
            for (uint32_t k = 0; k < runs; ++k)
                total += Get16(p + k * 5 + 3);
            if (total != static_cast<uint64_t>(w) * h)
                return LogBad("runs do not cover the tile");
            p += static_cast<size_t>(runs) * 5;
            break;
        }
        case kPalette: {
            if (end - p < 1)
                return LogBad("palette cut");
            const int colours = *p++;
            if (colours < 2 || colours > kMaxPalette || end - p < colours * 3)
                return LogBad("palette size");
            p += colours * 3;
            body += PaletteRowBytes(w, PaletteBits(colours)) * h;
            break;
        }
        case kPredicted:
            body += static_cast<uint64_t>(w) * h * 3;
            break;
        default:
            return LogBad("unknown tile mode");
        }
        if (body > KW_SCREEN_MAX_FRAME)
            return LogBad("tile data beyond the frame limit");
    }
    if (end - p < 4)
        return LogBad("deflate length cut");
    const uint32_t deflated = Get32(p);
    p += 4;
    if (deflated > static_cast<uint64_t>(end - p))
        return LogBad("deflate data cut");

    if (m_Stream == nullptr) {
        auto* stream = new z_stream{};
        if (inflateInit2(stream, -15) != Z_OK) {
            delete stream;
            return LogBad("inflateInit failed");
        }
        m_Stream = stream;
    }
    z_stream* stream = Stream(m_Stream);
    inflateReset(stream);
    m_Body.resize(static_cast<size_t>(body) + 1);
    stream->next_in = const_cast<Bytef*>(p);
    stream->avail_in = deflated;
    stream->next_out = m_Body.data();
    stream->avail_out = static_cast<uInt>(m_Body.size());
    // One byte of room beyond what the tiles need: a stream that holds more is refused, not cut short.
    if (inflate(stream, Z_FINISH) != Z_STREAM_END || stream->total_out != body)
        return LogBad("deflate data does not hold the tiles");

    const size_t stride = static_cast<size_t>(aWidth) * 4;
    auto rowAt = [&](int aY) { return aPicture + static_cast<size_t>(aHeight - 1 - aY) * stride; };
    for (const Tile& tile : list) {
        const uint8_t* h = tile.head;
        const int x = static_cast<int>(Get16(h)), y = static_cast<int>(Get16(h + 2));
        const int w = h[4] + 1, ht = h[5] + 1;
        const uint8_t* data = h + kTileHead;
        switch (h[6]) {
        case kSolid: {
            const uint32_t colour = Get24(data);
            for (int j = 0; j < ht; ++j) {
                uint8_t* row = rowAt(y + j) + static_cast<size_t>(x) * 4;
                for (int i = 0; i < w; ++i)
                    Set32(row + i * 4, colour);
            }
            break;
        }
        case kRuns: {
            const uint32_t runs = Get16(data);
            const uint8_t* run = data + 2;
            uint32_t left = Get16(run + 3), colour = Get24(run);
            for (int j = 0; j < ht; ++j) {
                uint8_t* row = rowAt(y + j) + static_cast<size_t>(x) * 4;
                for (int i = 0; i < w; ++i) {
                    while (left == 0 && run + 5 < data + 2 + runs * 5) {
                        run += 5;
                        left = Get16(run + 3);
                        colour = Get24(run);
                    }
                    Set32(row + i * 4, colour);
                    --left;
                }
            }
            break;
        }
        case kPalette: {
            const int colours = data[0];
            uint32_t palette[kMaxPalette];
            for (int k = 0; k < colours; ++k)
                palette[k] = Get24(data + 1 + k * 3);
            const int bits = PaletteBits(colours);
            const size_t rowBytes = PaletteRowBytes(w, bits);
            const uint8_t* in = m_Body.data() + tile.body;
            const int mask = (1 << bits) - 1;
            for (int j = 0; j < ht; ++j, in += rowBytes) {
                uint8_t* row = rowAt(y + j) + static_cast<size_t>(x) * 4;
                for (int i = 0; i < w; ++i) {
                    const int bit = i * bits;
                    const int index = (in[bit / 8] >> (8 - bits - bit % 8)) & mask;
                    // An index past the palette (a peer's fault) takes the last colour.
                    Set32(row + i * 4, palette[std::min(index, colours - 1)]);
                }
            }
            break;
        }
        case kPredicted: {
            const uint8_t* in = m_Body.data() + tile.body;
            for (int j = 0; j < ht; ++j) {
                uint8_t* row = rowAt(y + j) + static_cast<size_t>(x) * 4;
                const uint8_t* up = j > 0 ? rowAt(y + j - 1) + static_cast<size_t>(x) * 4 : nullptr;
                for (int i = 0; i < w; ++i, in += 3) {
                    const uint8_t green = in[1];
                    const uint8_t residual[3] = {static_cast<uint8_t>(in[0] + green), green,
                                                 static_cast<uint8_t>(in[2] + green)};
                    for (int c = 0; c < 3; ++c) {
                        const int a = i > 0 ? row[(i - 1) * 4 + c] : 0;
                        const int b = up != nullptr ? up[i * 4 + c] : 0;
                        const int cc = (up != nullptr && i > 0) ? up[(i - 1) * 4 + c] : 0;
                        row[i * 4 + c] = static_cast<uint8_t>(residual[c] + Predict(a, b, cc));
                    }
                    row[i * 4 + 3] = 0;
                }
            }
            break;
        }
        }
    }
    aKeyFrame = (aFrame[1] & kKeyFlag) != 0;
    return KW_SCREEN_OK;
}
