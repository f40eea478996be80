#pragma once
// Test seam: the outside H.264 libraries' create and destroy calls, replaced by a test's own (null restores them).
class IZrH264Encoder;
class IZrH264Decoder;

using KwH264CreateEncoderFn = int (*)(IZrH264Encoder**);
using KwH264DestroyEncoderFn = void (*)(IZrH264Encoder*);
using KwH264CreateDecoderFn = int (*)(IZrH264Decoder**);
using KwH264DestroyDecoderFn = void (*)(IZrH264Decoder*);

void KwH264SetEncoderLibraryForTest(KwH264CreateEncoderFn aCreate, KwH264DestroyEncoderFn aDestroy);
void KwH264SetDecoderLibraryForTest(KwH264CreateDecoderFn aCreate, KwH264DestroyDecoderFn aDestroy);
