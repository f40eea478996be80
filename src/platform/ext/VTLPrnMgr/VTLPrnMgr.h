#pragma once
// The printer manager the page-document engine loads as "VTLPrnMgr.dll" from the program's folder: it prints a file
// and hands each page to the engine's sink as an enhanced metafile. Office documents are laid out by LibreOffice
// (kwoffice) and come as vector metafiles, text kept as text; PDF files are rendered by poppler at the printer's
// resolution into a 24-bit DIB wrapped in a one-record metafile. ImportFile runs the whole job on the calling
// thread (the engine's user-interface thread), so every sink call arrives there.
#include <cstdint>
#include <string>
#include <vector>

#include "KwPlatformTypes.h"
#include "QDXImportProvider.h"

#define VTL_PRNMGR_EXPORT __attribute__((visibility("default")))

// The printer's resolution for rendered pages, dots per inch.
constexpr int kVtlPrinterDpi = 150;
// Failure codes handed to OnImportFailure.
constexpr int kVtlErrorOpen = 10001;
constexpr int kVtlErrorConvert = 10008;

// A one-record metafile of a top-down 24-bit BGR image (aStride bytes a row) at aDpi.
VTL_PRNMGR_EXPORT std::vector<unsigned char> VtlDibMetafile(const unsigned char* aPixels, int aWidth, int aHeight,
                                                            int aStride, int aDpi);

extern "C" {
VTL_PRNMGR_EXPORT int Instance(HWND aOwner);
VTL_PRNMGR_EXPORT int Destroy();
VTL_PRNMGR_EXPORT int ImportFile(const char* aPath, IImportProviderSink* aSink);
VTL_PRNMGR_EXPORT int CancelImport();
}
