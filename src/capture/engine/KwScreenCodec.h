#pragma once
// The screen codec and the layout of the engine's units.
//
// A frame is a list of tiles (at most 64 x 64 pixels of the picture), each coded as one colour, colour runs, a
// palette of at most 16 colours, or 24-bit pixels through a median-edge predictor (green's residual taken from blue's
// and red's). Palette indices and predictor residuals of all tiles go into one raw deflate stream at the end of the
// frame. Pixels are 32-bit 0x00RRGGBB; the top
// byte is not carried (it decodes as 0).
//
// Units (little-endian):
//   114 {u32 114, u32 width, u32 height, u32 bits per pixel (32), i32 image rect[4], i32 remote rect[4]}
//   113 {u32 113, u32 frame, u16 part, u16 parts, u32 frame length} + the part's bytes of the coded frame
// A coded frame is cut into parts so that no unit exceeds the session's unit size.
//
// Not thread-safe: one owner per object.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "KwGdiTypes.h"
#include "KwScreenEngineExport.h"

constexpr uint32_t KW_SCREEN_UNIT_PICTURE = 113;
constexpr uint32_t KW_SCREEN_UNIT_SCREEN = 114;
constexpr uint32_t KW_SCREEN_UNIT_KEYFRAME = 115;

constexpr int KW_SCREEN_OK = 0;
// Any unit or frame that is refused: short, inconsistent or out of bounds.
constexpr int KW_SCREEN_ERR_BAD_UNIT = 10001;

constexpr int KW_SCREEN_TILE = 64;
// Pictures larger than this on a side are refused (the viewer's buffer is W x H x 4 bytes).
constexpr int KW_SCREEN_MAX_SIDE = 8192;
// ... and larger than this in all (two 4K screens side by side fit).
constexpr uint64_t KW_SCREEN_MAX_AREA = 40000000;
// The session's unit size when it gives none (and the most it may give).
constexpr size_t KW_SCREEN_UNIT_SIZE = 6144;
constexpr size_t KW_SCREEN_MIN_UNIT_SIZE = 256;
constexpr size_t KW_SCREEN_PICTURE_HEADER = 16;
constexpr size_t KW_SCREEN_SCREEN_UNIT = 48;
// The most a coded frame may hold, whatever the picture.
constexpr size_t KW_SCREEN_MAX_FRAME = 64u << 20;

struct KwScreenInfoUnit
{
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;
    RECT image = {0, 0, 0, 0};
    RECT remote = {0, 0, 0, 0};
};

struct KwScreenPictureHeader
{
    uint32_t frame = 0;
    uint16_t part = 0;
    uint16_t parts = 0;
    uint32_t length = 0;
};

KW_SCREEN_EXPORT std::vector<uint8_t> KwScreenWriteInfo(const KwScreenInfoUnit& aInfo);
// KW_SCREEN_OK, or KW_SCREEN_ERR_BAD_UNIT for a unit that is short, of another type or out of bounds.
KW_SCREEN_EXPORT int KwScreenReadInfo(const uint8_t* aData, size_t aLength, KwScreenInfoUnit& aInfo);
// Cuts a coded frame into units 113 of at most aUnitSize bytes each (appended to aUnits).
KW_SCREEN_EXPORT void KwScreenCutFrame(const std::vector<uint8_t>& aFrame, uint32_t aFrameNumber, size_t aUnitSize,
                                       std::vector<std::vector<uint8_t>>& aUnits);
// The header of a unit 113; aPart points at the part's bytes.
KW_SCREEN_EXPORT int KwScreenReadPicture(const uint8_t* aData, size_t aLength, KwScreenPictureHeader& aHeader,
                                         const uint8_t*& aPart, size_t& aPartLength);

class KW_SCREEN_EXPORT CKwScreenEncoder
{
public:
    CKwScreenEncoder();
    ~CKwScreenEncoder();
    CKwScreenEncoder(const CKwScreenEncoder&) = delete;
    CKwScreenEncoder& operator=(const CKwScreenEncoder&) = delete;

    // Codes the rectangles (clipped to the picture, cut into tiles) of a top-down 32-bit picture of aStride bytes a
    // row into aOut (replaced). aLevel is the deflate level (1..9). KW_SCREEN_OK, or KW_SCREEN_ERR_BAD_UNIT for a
    // picture size out of bounds.
    int Encode(const uint8_t* aPixels, int aWidth, int aHeight, size_t aStride, const RECT* aRects, size_t aCount,
               bool aKeyFrame, int aLevel, std::vector<uint8_t>& aOut);

private:
    void EncodeTile(const uint8_t* aPixels, size_t aStride, int aX, int aY, int aW, int aH);

    void* m_Stream = nullptr; // z_stream, kept between frames
    int m_Level = 0;
    std::vector<uint8_t> m_Head;
    std::vector<uint8_t> m_Body; // indices and residuals, deflated at the end
    std::vector<uint8_t> m_Deflated;
    uint32_t m_Tiles = 0;
};

class KW_SCREEN_EXPORT CKwScreenDecoder
{
public:
    CKwScreenDecoder();
    ~CKwScreenDecoder();
    CKwScreenDecoder(const CKwScreenDecoder&) = delete;
    CKwScreenDecoder& operator=(const CKwScreenDecoder&) = delete;

    // Applies a coded frame to a bottom-up 32-bit picture of aWidth x aHeight (rows of aWidth x 4 bytes). The frame
    // is checked whole before any pixel is written: KW_SCREEN_ERR_BAD_UNIT leaves the picture as it was. aKeyFrame
    // tells whether the frame was a key frame.
    int Decode(const uint8_t* aFrame, size_t aLength, uint8_t* aPicture, int aWidth, int aHeight, bool& aKeyFrame);

private:
    void* m_Stream = nullptr; // z_stream
    std::vector<uint8_t> m_Body;
};
