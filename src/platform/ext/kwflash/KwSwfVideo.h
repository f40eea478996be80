#pragma once
// The video of a Flash movie: the first video stream libavformat's swf demuxer reads, decoded by libavcodec in
// order as it is asked for, each picture at the frame number of the movie its video frame names. A compressed
// movie (CWS) is inflated on the way in (the demuxer's own inflating drops the last tag); LZMA is not read. A
// movie it cannot read, or one without such video, has no pictures. One thread at a time.
#include <cstdint>
#include <string>
#include <vector>

#include "KwSwfHeader.h"

struct AVFrame;

struct KwSwfPicture
{
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_bgr; // 24-bit rows, top first, width * 3 bytes each
};

class KW_FLASH_EXPORT CKwSwfVideo
{
public:
    CKwSwfVideo() = default;
    CKwSwfVideo(const CKwSwfVideo&) = delete;
    CKwSwfVideo& operator=(const CKwSwfVideo&) = delete;
    ~CKwSwfVideo();

    // The movie (UTF-8 path) to read from now on; nothing is read until a picture is asked for.
    void SetMovie(const std::string& aPath);
    // The picture of the movie's frame aFrame (from 0): that of the last video frame at or before it; NULL before
    // the first, or without video. Going back reads the movie again from its start.
    const KwSwfPicture* PictureAt(long aFrame);

private:
    struct Reader;
    bool Open();
    void Close();
    // The next decoded picture into m_pending: false at the end or on a read error.
    bool Next();

    std::string m_path;
    Reader* m_reader = nullptr;
    bool m_ended = false;
    AVFrame* m_best = nullptr; // the last picture at or before the frame asked for, not yet converted
    AVFrame* m_pending = nullptr; // decoded, past the frame asked for
    long m_bestFrame = -1;
    long m_decoded = 0; // pictures decoded since the start (the frame number of one without a time)
    KwSwfPicture m_picture;
    bool m_havePicture = false;
};
