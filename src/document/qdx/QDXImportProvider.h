#pragma once
// The interfaces between the engine and an outside import provider (the printer manager "VTLPrnMgr.dll"): the
// provider reports through IImportProviderSink, on the engine's user-interface thread.
#include "KwPlatformTypes.h"

class IImportProviderSink
{
public:
    virtual int OnImportFailure(int aError, const char* aFile, int aJobId) = 0;
    virtual int OnDocStart(int aJobId, const char* aFile, int aPageCount, int aDocType) = 0;
    virtual int OnDocEnd(int aJobId, int aEndType) = 0;
    // The metafile bytes are valid during the call only.
    virtual int OnPageImport(int aJobId, int aFlags, int aPageNo, const BYTE* aData, int aLength,
                             const BYTE* aCompressed, int aCompressedLength) = 0;

protected:
    IImportProviderSink() = default;
    virtual ~IImportProviderSink() = default;
};

class IImportProvider
{
public:
    virtual int ImportFile(const char* aPath, IImportProviderSink* aSink) = 0;
    virtual int CancelImport() = 0;

protected:
    IImportProvider() = default;
    virtual ~IImportProvider() = default;
};

// The printer manager's exports, looked up by these names.
typedef int (*QDXPrnMgrInstanceFn)(HWND aOwner);
typedef int (*QDXPrnMgrDestroyFn)();
typedef int (*QDXPrnMgrImportFileFn)(const char* aPath, IImportProviderSink* aSink);
typedef int (*QDXPrnMgrCancelImportFn)();
