#pragma once
// The engine object: its documents, its remote view and (in the windowed modes) its frame. The root command
// target. User-interface thread only.
#include "QDXProvider.h"
#include "engine/QDXCmdBase.h"

class CImport;
class CMasterFrame;
class CQDXDocList;
class CQDXDocument;
class CQDXPageView;
class CQDXRemoteView;

// A remote peer may make at most this many documents in one engine.
constexpr size_t kQDXMaxRemoteDocuments = 64;

class CQDXApp : public IQDXProvider, public CQDXCmdTarget
{
public:
    CQDXApp(HWND aParent, int aMode);
    ~CQDXApp() override;

    int SetOption(int aType, int aReserved, ULONG_PTR aValue) override;
    int SetSink(IQDXProviderSink* aSink) override;
    int Command(int aType, int aSize, void* aArgs) override;
    // The master frame's window; 0 without a frame (mode 0) or when it could not be made.
    ULONG_PTR GetMainWindow() override;
    int PduProcess(int aFlag, int aLength, const void* aData) override;

    void OnCmdMessage(CQDXCmdBase* aCmd) override;
    void HandleCmdMessage(CQDXCmdBase* aCmd) override;

    CQDXDocument* FindDocument(int aId);
    void AttachDocument(CQDXDocument* aDocument);
    void DetachDocument(CQDXDocument* aDocument);
    // Reads a .qdx file into a new document under aId, announces it and its pages, and drops it again.
    int Load(int aId, const char* aPath);

    bool IsImportStopped() const { return m_bStopImport != 0; }
    void SetStopImport(BYTE aStop) { m_bStopImport = aStop; }
    BYTE GetCanControl() const { return m_bCanControl; }
    CQDXRemoteView* GetRemoteView() const { return m_pRemoteView; }
    CQDXPageView* GetPageView() const { return m_pPageView; }
    CMasterFrame* GetFrame() const { return m_pFrame; }
    CQDXDocument* GetCurrentDocument() const { return m_pActiveDocument; }
    CQDXDocList* GetDocList() const { return m_pDocList; }
    IQDXProviderSink* GetSink() const { return m_pSink; }
    // Modes 0 and 3 only; null otherwise.
    CImport* GetImporter() const { return m_pImport; }
    int GetReadyFlag() const { return m_nReady; }
    int GetMode() const { return m_nMode; }

private:
    void NewBlankDocument();
    void SaveById(int aId, const char* aPath);

    int m_nMode;
    int m_nDocCounter = 0;
    BYTE m_bCanControl = 1;
    HWND m_hOwner;
    CImport* m_pImport = nullptr;
    IQDXProviderSink* m_pSink = nullptr;
    CQDXDocList* m_pDocList;
    CQDXRemoteView* m_pRemoteView;
    CQDXPageView* m_pPageView = nullptr;
    CMasterFrame* m_pFrame = nullptr;
    CQDXDocument* m_pActiveDocument = nullptr;
    BYTE m_bStopImport = 0;
    int m_nReady = 0;
};
