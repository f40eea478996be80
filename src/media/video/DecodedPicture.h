#pragma once
// Copying a decoded libavcodec picture out in one of the decoders' output formats, shared by the decoder wrappers.
#include <cstddef>

struct AVFrame;
struct SwsContext;

// The bytes a picture of aWidth x aHeight takes in aFormat (chroma rows rounded up for odd sizes).
size_t DecodedPictureSize(int aWidth, int aHeight, int aFormat);
// Writes aFrame into aOut (aCapacity bytes) in aFormat; the bytes written, or 0 when it does not fit or cannot be
// converted. aConverter is the caller's cached converter.
size_t CopyDecodedPicture(const AVFrame* aFrame, int aFormat, unsigned char* aOut, size_t aCapacity,
                          SwsContext** aConverter);
