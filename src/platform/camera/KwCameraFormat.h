#pragma once
// Picture formats of the camera layer: what a device delivers, as its drivers describe it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwCameraExport.h"

enum class KwCameraPixel : uint32_t
{
    None = 0,
    Rgb24, // B, G, R bytes, rows bottom-up (as a device-independent bitmap)
    Rgb32, // B, G, R, X bytes, rows bottom-up
    Yuy2, // Y0 U Y1 V, rows top-down
    I420, // Y plane, then U, then V (each a quarter), rows top-down
    Mjpeg, // one JPEG picture per frame
    Dv, // one DV frame (25 Mbit/s, 720x480 or 720x576)
};

// The FOURCC code of a format as a bitmap header's compression field carries it; 0 (BI_RGB) for the RGB formats.
constexpr uint32_t KwCameraFourcc(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct KwCameraFormat
{
    KwCameraPixel m_pixel = KwCameraPixel::None;
    int m_width = 0;
    int m_height = 0;
    int64_t m_framePeriod = 0; // 100-ns units; 0 when the device gives none

    bool operator==(const KwCameraFormat& aOther) const = default;
};

// One delivered frame: m_data points into the device's buffer and lives only during the sink's call.
struct KwCameraFrame
{
    KwCameraFormat m_format;
    const uint8_t* m_data = nullptr;
    size_t m_size = 0; // bytes in m_data (a compressed frame's own length)
    int m_stride = 0; // bytes of a row of the first plane (0 for compressed formats)
    uint64_t m_sequence = 0; // frames the stream delivered before this one
    int64_t m_timeUs = 0; // the platform clock's time of the capture, in microseconds
};

// Bytes of one picture of the format (the largest a compressed frame may take for MJPEG and DV); 0 for a size or
// format the layer does not know.
KW_CAMERA_EXPORT size_t KwCameraFrameBytes(const KwCameraPixel aPixel, int aWidth, int aHeight);
// Bytes of a row of the first plane; 0 for compressed formats.
KW_CAMERA_EXPORT int KwCameraRowBytes(const KwCameraPixel aPixel, int aWidth);
// The compression code (FOURCC, 0 for the RGB formats) and bit count of a bitmap header that describes the format.
KW_CAMERA_EXPORT uint32_t KwCameraCompression(const KwCameraPixel aPixel);
KW_CAMERA_EXPORT int KwCameraBitCount(const KwCameraPixel aPixel);
// The format a compression code and bit count stand for, None when none.
KW_CAMERA_EXPORT KwCameraPixel KwCameraPixelOf(uint32_t aCompression, int aBitCount);
KW_CAMERA_EXPORT const char* KwCameraPixelName(const KwCameraPixel aPixel);
