#pragma once
// The printer manager the page-document engine loads as "VTLPrnMgr.dll" from the program's folder: it prints a file
// and hands each page to the engine's sink as an enhanced metafile. Office documents are laid out by LibreOffice
// (kwoffice) and come as vector metafiles, text kept as text; PDF files are rendered by poppler at the printer's
// resolution into a 24-bit DIB wrapped in a one-record metafile.
//
// Threads: ImportFile queues the job and returns at once; one job thread of the library runs the jobs in turn
// (LibreOffice and poppler work there), and every sink call is made on the thread that called ImportFile, from its
// message loop, never inside ImportFile. A job ends exactly once: OnDocEnd or OnImportFailure. CancelImport may come
// from any thread: pages not yet delivered are dropped and the job ends with OnDocEnd (kVtlEndCancelled) when it
// had started, else with OnImportFailure (kVtlErrorCancelled); LibreOffice's layout of a document, one request,
// runs to its end first. Destroy (on the thread of the jobs) stops the job thread and ends what is open without
// further calls.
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
constexpr int kVtlErrorCancelled = 10009;
// OnDocEnd's end type of a job cancelled after its start.
constexpr int kVtlEndCancelled = 3;

// A one-record metafile of a top-down 24-bit BGR image (aStride bytes a row) at aDpi.
VTL_PRNMGR_EXPORT std::vector<unsigned char> VtlDibMetafile(const unsigned char* aPixels, int aWidth, int aHeight,
                                                            int aStride, int aDpi);

extern "C" {
VTL_PRNMGR_EXPORT int Instance(HWND aOwner);
VTL_PRNMGR_EXPORT int Destroy();
// 1: queued; 0: refused (no path or sink, no job thread or window), and nothing follows.
VTL_PRNMGR_EXPORT int ImportFile(const char* aPath, IImportProviderSink* aSink);
// Cancels every job queued or running.
VTL_PRNMGR_EXPORT int CancelImport();
}
