#pragma once
// The import front end: .qdx files load directly, presentations and pictures go to their importers, every other
// file to the outside printer manager, whose pages arrive as enhanced metafiles through IImportProviderSink.
// One import at a time; user-interface thread only.
#include "QDXImportProvider.h"

class CQDXApp;

// Set for the duration of CImport::Import; the remote view reads it.
bool QDXIsImportRunning();

class CImport : public IImportProviderSink
{
public:
    CImport();
    ~CImport() override; // unloads the printer manager
    CImport(const CImport&) = delete;
    CImport& operator=(const CImport&) = delete;

    void SetEngine(CQDXApp* aEngine) { m_pEngine = aEngine; }
    void SetOwnerWindow(HWND aWindow) { m_hOwner = aWindow; }

    void Import(int aId, const char* aPath);
    BYTE IsBusy() const { return m_bBusy; }
    int GetErrorCode() const { return m_nErrorCode; }

    bool ConvertPPT(int aId, const char* aPath);
    bool ConvertPicture(int aId, const char* aPath);
    void LoadPrinterManager();
    void UnloadPrinterManager();

    int OnImportFailure(int aError, const char* aFile, int aJobId) override;
    int OnDocStart(int aJobId, const char* aFile, int aPageCount, int aDocType) override;
    int OnDocEnd(int aJobId, int aEndType) override;
    int OnPageImport(int aJobId, int aFlags, int aPageNo, const BYTE* aData, int aLength, const BYTE* aCompressed,
                     int aCompressedLength) override;

    // Until the presentation importer lands every conversion reports -2 (no automation host); tests replace it.
    typedef int (*PresentationConverter)(const char* aPath, class CQDXDocument* aDocument);
    void SetPresentationConverterForTesting(PresentationConverter aConverter) { m_pConvertPresentation = aConverter; }

private:
    void CloseCreatedDocument(int aId);

    CQDXApp* m_pEngine = nullptr;
    int m_nErrorCode = 0;
    HMODULE m_hPrinterManager = nullptr;
    QDXPrnMgrInstanceFn m_pInstance = nullptr;
    QDXPrnMgrDestroyFn m_pDestroy = nullptr;
    QDXPrnMgrImportFileFn m_pImportFile = nullptr;
    QDXPrnMgrCancelImportFn m_pCancelImport = nullptr;
    HWND m_hOwner = nullptr;
    BYTE m_bBusy = 0;
    int m_nDocId = 0;
    // The running import made its document itself (a failed one closes only such a document).
    bool m_bCreatedDocument = false;
    PresentationConverter m_pConvertPresentation;
};
