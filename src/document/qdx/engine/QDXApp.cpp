#include "engine/QDXApp.h"

#include <cstdio>
#include <string>

#include "KwUserWindows.h"

#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXImport.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXPage.h"
#include "engine/QDXRemoteView.h"
#include "engine/QDXEngines.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"
#include "viewer/MasterFrame.h"
#include "viewer/QDXPageView.h"

CQDXApp::CQDXApp(HWND aParent, int aMode)
    : m_nMode(aMode), m_hOwner(aParent), m_pDocList(new CQDXDocList), m_pRemoteView(new CQDXRemoteView(this))
{
    // The windowed modes' frame and page view come with the viewer; every engine keeps its remote view.
    if (aMode >= 1 && aMode <= 3 && QDXEngines::CurrentEngine() == nullptr) {
        QDXEngines::SetCurrentEngine(this);
        QDXStampSessionTemp();
        QDXPptZlibUtil::CreateQDXTempPath(1);
    }
    if (aMode >= 1 && aMode <= 3) {
        m_pPageView = new CQDXPageView;
        m_pPageView->SetEngine(this);
        m_pFrame = new CMasterFrame(this, aMode == 1 ? -1 : 1);
        m_pFrame->SetPageView(m_pPageView);
        m_pFrame->Create(aParent);
        m_pPageView->SetFrame(m_pFrame);
    }
    if (aMode == 0 || aMode == 3) {
        m_pImport = new CImport;
        m_pImport->SetOwnerWindow(aParent);
        m_pImport->SetEngine(this);
    }
    m_nReady = 1;
}

ULONG_PTR CQDXApp::GetMainWindow()
{
    return m_pFrame != nullptr ? ULONG_PTR(m_pFrame->GetHWND()) : 0;
}

CQDXApp::~CQDXApp()
{
    delete m_pImport;
    m_pImport = nullptr;
    delete m_pDocList;
    m_pDocList = nullptr;
    delete m_pFrame;
    m_pFrame = nullptr;
    delete m_pRemoteView;
    m_pRemoteView = nullptr;
    delete m_pPageView;
    m_pPageView = nullptr;
    if (QDXEngines::CurrentEngine() == this) {
        QDXEngines::SetCurrentEngine(nullptr);
        QDXPptZlibUtil::RemoveQDXTempPath(1);
    }
}

int CQDXApp::SetOption(int aType, int aReserved, ULONG_PTR aValue)
{
    (void)aReserved;
    switch (aType) {
    case QDX_API_OPTION_TYPE_OWNERWND:
        m_hOwner = reinterpret_cast<HWND>(aValue);
        if (m_pImport != nullptr)
            m_pImport->SetOwnerWindow(m_hOwner);
        break;
    case QDX_API_OPTION_TYPE_PARENTWND_SIZE: {
        const int32_t* rect = reinterpret_cast<const int32_t*>(aValue);
        if (rect != nullptr) {
            QDXTrace("CQDXApp::SetOption.QDX_API_OPTION_TYPE_PARENTWND_SIZE:%ld,%ld,%ld,%ld", long(rect[0]),
                     long(rect[1]), long(rect[2]), long(rect[3]));
            if (m_pFrame != nullptr && m_pFrame->GetHWND() != nullptr)
                MoveWindow(m_pFrame->GetHWND(), rect[0], rect[1], rect[2] - rect[0], rect[3] - rect[1], TRUE);
        }
        break;
    }
    case QDX_API_OPTION_TYPE_STOPIMPORT:
        m_bStopImport = BYTE(aValue);
        QDXTrace("CQDXApp::SetOption.QDX_API_OPTION_TYPE_STOPIMPORT:%ld", long(m_bStopImport));
        break;
    case QDX_API_OPTION_TYPE_CANCONTROL: {
        const int32_t* value = reinterpret_cast<const int32_t*>(aValue);
        if (value != nullptr) {
            m_bCanControl = *value != 0 ? 1 : 0;
            QDXTrace("CQDXApp::SetOption.QDX_API_OPTION_TYPE_CANCONTROL:%ld", long(m_bCanControl));
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

int CQDXApp::SetSink(IQDXProviderSink* aSink)
{
    m_pSink = aSink;
    m_pRemoteView->SetSink(aSink);
    return 0;
}

int CQDXApp::PduProcess(int aFlag, int aLength, const void* aData)
{
    if (m_pRemoteView == nullptr)
        return 0;
    try {
        m_pRemoteView->ProcessUnit(aFlag, aLength, aData);
    } catch (...) {
        QDXTrace("CQDXApp::PduProcess.EXCEPTION");
    }
    return 0;
}

void CQDXApp::SaveById(int aId, const char* aPath)
{
    CQDXDocument* document = aId != 0 ? m_pDocList->Find(aId) : nullptr;
    if (document != nullptr)
        document->FileSaveAs(aPath);
}

int CQDXApp::Command(int aType, int aSize, void* aArgs)
{
    (void)aSize;
    const QDXCommandArgs* args = static_cast<const QDXCommandArgs*>(aArgs);
    switch (aType) {
    case QDX_API_COMMAND_TYPE_NEWDOC:
        NewBlankDocument();
        return 0;
    case QDX_API_COMMAND_TYPE_CLOSEDOC:
        if (m_pActiveDocument != nullptr && m_pFrame != nullptr)
            m_pFrame->SendDocClose(m_pDocList->FindId(m_pActiveDocument));
        if (m_pActiveDocument != nullptr) {
            CQDXDocument* document = m_pActiveDocument;
            int id = m_pDocList->FindId(document);
            DetachDocument(document);
            m_pActiveDocument = nullptr;
            m_pDocList->Remove(id);
        }
        return 0;
    case QDX_API_COMMAND_TYPE_SAVEDOC:
    case QDX_API_COMMAND_TYPE_SAVEDOCAS:
        if (args != nullptr && args->path != nullptr)
            SaveById(int(args->docId), args->path);
        else if (aType == QDX_API_COMMAND_TYPE_SAVEDOC && m_pActiveDocument != nullptr &&
                 m_pActiveDocument->HasSavePath())
            m_pActiveDocument->FileSaveAs(m_pActiveDocument->GetPath());
        return 0;
    case QDX_API_COMMAND_TYPE_IMPORT:
        if (m_pImport == nullptr || args == nullptr)
            return -1;
        m_pImport->Import(int(args->docId), args->path);
        return 0;
    case QDX_API_COMMAND_TYPE_IMPORTSTATE:
        return m_pImport != nullptr && m_pImport->IsBusy() ? 0 : -1;
    default:
        return 0;
    }
}

void CQDXApp::NewBlankDocument()
{
    CQDXDocument* document = new CQDXDocument;
    ++m_nDocCounter;
    std::string path = "qdx" + std::to_string(m_nDocCounter) + ".qdx";
    if (!m_pDocList->Add(m_nDocCounter, document, path.c_str())) {
        delete document;
        return;
    }
    document->SetEngine(this);
    AttachDocument(document);
    CQDXCmdBase newDoc(CMD_DOC_NEW, kQDXCmdCategory);
    newDoc.docId = m_nDocCounter;
    newDoc.object = document;
    document->OnCmdMessage(&newDoc);
    CQDXPage* page = document->NewPage(1);
    page->SetPageSize(11905, 15420);
    page->SetViewSize(1488, 1931);
    document->FinishPage(1);
    document->SetCurrentPage(page);
    CQDXCmdBase newPage(CMD_PAGE_NEW, kQDXCmdCategory);
    newPage.docId = m_nDocCounter;
    newPage.pageNo = 1;
    newPage.object = page;
    document->OnCmdMessage(&newPage);
    CQDXCmdBase end(CMD_DOC_END, kQDXCmdCategory);
    end.docId = m_nDocCounter;
    document->OnCmdMessage(&end);
    CQDXCmdBase close(CMD_DOC_CLOSE, kQDXCmdCategory);
    close.docId = m_nDocCounter;
    HandleCmdMessage(&close);
}

int CQDXApp::Load(int aId, const char* aPath)
{
    CQDXDocument* document = new CQDXDocument;
    if (!m_pDocList->Add(aId, document, aPath)) {
        delete document;
        return 0;
    }
    document->SetEngine(this);
    document->LoadQDX(aPath);
    document->ChangeToPage(1);
    AttachDocument(document);
    CQDXCmdBase newDoc(CMD_DOC_NEW, kQDXCmdCategory);
    newDoc.docId = aId;
    newDoc.object = document;
    document->OnCmdMessage(&newDoc);
    int count = document->GetPageCount();
    for (int n = 1; n <= count; ++n) {
        CQDXPage* page = static_cast<CQDXPage*>(document->FindPageRecord(n, kQDXRecordPage));
        if (page == nullptr)
            continue;
        QDXTrace("CQDXApp::Load.SetWorkingPage.pageno:%ld,docid:%ld.", long(n), long(aId));
        document->SetLoadingPage(page);
        if (!page->m_bInMemory)
            page->LoadFromTempPageFile();
        CQDXCmdBase newPage(CMD_PAGE_NEW, kQDXCmdCategory);
        newPage.docId = aId;
        newPage.pageNo = n;
        newPage.object = page;
        document->OnCmdMessage(&newPage);
    }
    CQDXCmdBase end(CMD_DOC_END, kQDXCmdCategory);
    end.docId = aId;
    document->OnCmdMessage(&end);
    CQDXCmdBase close(CMD_DOC_CLOSE, kQDXCmdCategory);
    close.docId = aId;
    HandleCmdMessage(&close);
    return 1;
}

void CQDXApp::OnCmdMessage(CQDXCmdBase* aCmd)
{
    QDXTrace("CQDXApp::OnCmdMessage");
    if (m_pFrame != nullptr)
        m_pFrame->OnCmdMessage(aCmd);
    HandleCmdMessage(aCmd);
}

void CQDXApp::HandleCmdMessage(CQDXCmdBase* aCmd)
{
    QDXTrace("CQDXApp::HandleCmdMessage");
    if (aCmd == nullptr)
        return;
    if (aCmd->code == CMD_DOC_ACTIVE) {
        QDXTrace("CQDXApp::HandleCmdMessage.active.docid:%ld", long(aCmd->docId));
        CQDXDocument* document = m_pDocList->Find(aCmd->docId);
        if (document != nullptr)
            m_pActiveDocument = document;
    } else if (aCmd->code == CMD_DOC_CLOSE) {
        QDXTrace("CQDXApp::HandleCmdMessage.CMD_DOC_CLOSE");
        CQDXDocument* document = m_pDocList->Find(aCmd->docId);
        QDXTrace("CQDXApp::HandleCmdMessage.close.docid:%ld", long(aCmd->docId));
        if (document != nullptr) {
            if (m_pActiveDocument == document)
                m_pActiveDocument = nullptr;
            DetachDocument(document);
            m_pDocList->Remove(aCmd->docId);
            aCmd->handled = 1;
        }
    }
}

CQDXDocument* CQDXApp::FindDocument(int aId)
{
    return m_pDocList != nullptr ? m_pDocList->Find(aId) : nullptr;
}

void CQDXApp::AttachDocument(CQDXDocument* aDocument)
{
    if (aDocument == nullptr)
        return;
    if (m_pRemoteView != nullptr)
        aDocument->AttachView(m_pRemoteView);
    if (m_pPageView != nullptr) {
        aDocument->AttachView(m_pPageView);
        m_pPageView->AttachDocument(aDocument);
    }
}

void CQDXApp::DetachDocument(CQDXDocument* aDocument)
{
    if (aDocument == nullptr || m_pRemoteView == nullptr)
        return;
    aDocument->DetachView(m_pRemoteView);
    m_pRemoteView->DetachDocument(aDocument);
    if (m_pPageView != nullptr) {
        aDocument->DetachView(m_pPageView);
        m_pPageView->DetachDocument(aDocument);
        m_pPageView->ForgetAnnotationTarget(aDocument);
    }
}
