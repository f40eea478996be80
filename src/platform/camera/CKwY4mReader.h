#pragma once
// A reader of YUV4MPEG2 files with 4:2:0 pictures: the stream header (W, H, F, C; I, A and X are read past), then
// frames "FRAME[ params]\n" followed by the I420 bytes. Outside input: every fault is a result, never a crash.
// One thread uses a reader at a time.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "KwCameraExport.h"

inline constexpr int KW_Y4M_OK = 0;
inline constexpr int KW_Y4M_END = 1; // no further frame
inline constexpr int KW_Y4M_E_OPEN = -1; // the file cannot be read
inline constexpr int KW_Y4M_E_HEADER = -2; // not a YUV4MPEG2 stream header, or a size out of range
inline constexpr int KW_Y4M_E_COLOUR = -3; // a colour space other than 4:2:0
inline constexpr int KW_Y4M_E_FRAME = -4; // a frame header that is not one, or a picture cut short

class KW_CAMERA_EXPORT CKwY4mReader
{
public:
    CKwY4mReader() = default;
    ~CKwY4mReader();
    CKwY4mReader(const CKwY4mReader&) = delete;
    CKwY4mReader& operator=(const CKwY4mReader&) = delete;

    int Open(const std::string& aPath);
    // The same from bytes in memory (copied).
    int OpenBytes(const uint8_t* aData, size_t aSize);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Frame rate as a fraction; 30:1 when the header gives none.
    int RateNumerator() const { return m_rateNum; }
    int RateDenominator() const { return m_rateDen; }
    // Reads the next picture into aPicture (Width x Height x 3 / 2 bytes).
    int ReadFrame(std::vector<uint8_t>& aPicture);
    // Back to the first frame.
    int Rewind();

private:
    int ReadHeader();
    int ReadLine(std::string& aLine, size_t aMax);

    FILE* m_file = nullptr;
    std::vector<uint8_t> m_bytes; // OpenBytes' copy, read through m_file
    long m_firstFrame = 0;
    int m_width = 0;
    int m_height = 0;
    int m_rateNum = 30;
    int m_rateDen = 1;
};
