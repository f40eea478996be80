#pragma once
// Test seam: what the component's window makes as its file reader and its render. Null restores the real ones.
class IStreamReader;
class IStreamReaderSink;
class IRender;

using MPReaderFactory = IStreamReader* (*)(IStreamReaderSink* aSink);
using MPRenderFactory = IRender* (*)();
void MPSetMediaFactoriesForTesting(MPReaderFactory aReader, MPRenderFactory aRender);
