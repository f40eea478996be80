/*
 * Turns a file into an open document, choosing the way by its extension. The engine loads .QDX
 * files itself, and presentations are converted before Import returns. Everything else goes to a
 * printer manager library, which receives this object and reports through OnDocStart, OnPageImport
 * and OnDocEnd. Those callbacks find their document by m_nDocId, not by the job id they are given,
 * so it must be set before the work starts. m_bBusy admits one import at a time.
 */
#include "engine/QDXImport.h"

#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "engine/QDXApp.h"
#include "engine/QDXCmdBase.h"
#include "engine/QDXDocList.h"
#include "engine/QDXDocument.h"
#include "engine/QDXDocumentHeader.h"
#include "engine/QDXPage.h"
#include "import/emf/QDXEmfConvert.h"
#include "records/QDXShapeGeneral.h"
#include "records/QDXShapeGroup.h"
#include "util/QDXTempPath.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {
bool g_bImportRunning = false;

// No presentation importer in this build: the automation host is missing.
int NoPresentationImporter(const char*, CQDXDocument*)
{
    // ConvertPPT turns this result into error code 530.
    return -2;
}

// Holds the flag for one scope, so it is cleared on each of Import's return paths.
struct QDXImportRunning
{
    QDXImportRunning() { g_bImportRunning = true; }
    ~QDXImportRunning() { g_bImportRunning = false; }
};

bool IsPresentation(const char* aPath)
{
    return QDXHasExtension(aPath, ".PPT") || QDXHasExtension(aPath, ".PPTX") || QDXHasExtension(aPath, ".PPTM");
}

bool IsPicture(const char* aPath)
{
    static const char* const kPictures[] = {".BMP", ".DIB", ".JPG", ".JPEG", ".PNG", ".JEX", ".WMF", ".EMF"};
    for (const char* extension : kPictures) {
        if (QDXHasExtension(aPath, extension))
            return true;
    }
    return false;
}

void SendToDocument(CQDXDocument* aDocument, int aCode, int aDocId, int aPageNo, void* aObject)
{
    CQDXCmdBase cmd(aCode, kQDXCmdCategory);
    cmd.docId = aDocId;
    cmd.pageNo = aPageNo;
    cmd.object = aObject;
    aDocument->OnCmdMessage(&cmd);
}
} // namespace

bool QDXIsImportRunning()
{
    return g_bImportRunning;
}

// Set from the start, because ConvertPPT calls the pointer without a null test.
CImport::CImport() : m_pConvertPresentation(NoPresentationImporter) {}

CImport::~CImport()
{
    UnloadPrinterManager();
}

void CImport::Import(int aId, const char* aPath)
{
    if (aPath == nullptr)
        aPath = "";
    // With the printer manager the flag can stay set after Import has returned; OnDocEnd or
    // OnImportFailure clears it.
    if (m_bBusy) {
        IQDXProviderSink* sink = m_pEngine != nullptr ? m_pEngine->GetSink() : nullptr;
        if (sink != nullptr)
            sink->OnCallBackResult(m_nDocId, 0, nullptr);
        return;
    }
    QDXImportRunning running;
    QDXStampImportTemp();
    QDXPptZlibUtil::CreateQDXTempPath(2);
    // Cleared for each import, so that a failure does not close a document made by an earlier one.
    m_bCreatedDocument = false;
    if (QDXHasExtension(aPath, ".QDX")) {
        if (m_pEngine != nullptr)
            m_pEngine->Load(aId, aPath);
        return;
    }
    if (IsPresentation(aPath)) {
        if (ConvertPPT(aId, aPath)) {
            QDXTrace("Import.ConvertPPT ok,docid:%ld,filename:%s", long(aId), aPath);
        } else {
            QDXTrace("Import.ConvertPPT failed,docid:%ld,filename:%s", long(aId), aPath);
            OnImportFailure(m_nErrorCode, aPath, aId);
            // Only a document this import made is closed; one already under the id stays.
            m_nDocId = aId;
            // OnDocEnd looks the document up by m_nDocId and ignores its own id argument, hence
            // the assignment just before.
            if (m_bCreatedDocument)
                OnDocEnd(aId, 0);
        }
        m_bBusy = 0;
        return;
    }
    if (IsPicture(aPath) && ConvertPicture(aId, aPath))
        return;
    // Flag and id are set before the import function is called, since it may call back into this
    // object before it returns.
    m_bBusy = 1;
    m_nDocId = aId;
    LoadPrinterManager();
    // Null when the library or its export was not found; no callback will come then, so the flag
    // is cleared here.
    if (m_pImportFile != nullptr)
        m_pImportFile(aPath, this);
    else
        m_bBusy = 0;
}

bool CImport::ConvertPPT(int aId, const char* aPath)
{
    m_bBusy = 1;
    m_nDocId = aId;
    CQDXDocList* list = m_pEngine != nullptr ? m_pEngine->GetDocList() : nullptr;
    // An id already in use is refused, and m_bCreatedDocument stays false, so Import leaves the
    // existing document open. Import also clears the busy flag on this path.
    if (list == nullptr || list->Find(aId) != nullptr)
        return false;
    CQDXDocument* document = new CQDXDocument;
    document->SetPath(aPath);
    // Until Add succeeds the document belongs to this method, which is why a refusal deletes it.
    // Afterwards it is reached through the list and must not be deleted here.
    if (!list->Add(aId, document, aPath)) {
        QDXTrace("CImport::ConvertPPT.AddDoc.Error.");
        delete document;
        return false;
    }
    m_bCreatedDocument = true;
    document->SetEngine(m_pEngine);
    m_pEngine->AttachDocument(document);
    m_pEngine->SetStopImport(0);
    int result = m_pConvertPresentation(aPath, document);
    QDXTrace("CImport::ConvertPPT.ConvertPPTPresentation.ret:%ld", long(result));
    m_bBusy = 0;
    // Maps the converter's results to the codes given to the sink, for example -3 to 531. Another
    // negative result still fails, but leaves m_nErrorCode as it was.
    switch (result) {
    case -1:
        m_nErrorCode = 512;
        break;
    case -2:
        m_nErrorCode = 530;
        break;
    case -3:
        m_nErrorCode = 531;
        break;
    case -4:
        m_nErrorCode = 532;
        break;
    case -1000:
        m_nErrorCode = 65536;
        break;
    default:
        break;
    }
    QDXTrace("CImport::ConvertPPT.ConvertPPTPresentation.ret:%ld", long(result));
    // The new document stays in the list here; Import reports the error first and then closes it
    // through OnDocEnd.
    if (result < 0)
        return false;
    QDXTrace("CImport::ConvertPPT.ConvertPPTPresentation.OnDocEnd");
    OnDocEnd(aId, 0);
    return true;
}

bool CImport::ConvertPicture(int aId, const char* aPath)
{
    // The picture importer is not in this build: every picture goes to the printer manager.
    (void)aId, (void)aPath;
    return false;
}

void CImport::LoadPrinterManager()
{
    if (m_hPrinterManager != nullptr)
        return;
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof(program));
    // A return equal to the buffer size means the path was cut off, and a cut path would give a
    // wrong folder.
    if (n == 0 || n >= sizeof(program))
        return;
    std::string path(program);
    size_t sep = path.find_last_of('\\');
    // The folder of the running program is kept and its file name replaced; a path without a
    // separator leaves the bare library name.
    path = (sep == std::string::npos ? std::string() : path.substr(0, sep + 1)) + "VTLPrnMgr.dll";
    m_hPrinterManager = LoadLibraryA(path.c_str());
    if (m_hPrinterManager == nullptr) {
        QDXTrace("CImport::LoadPrinterManager.LoadLibrary failed:%s", path.c_str());
        return;
    }
    m_pInstance = reinterpret_cast<QDXPrnMgrInstanceFn>(GetProcAddress(m_hPrinterManager, "Instance"));
    m_pDestroy = reinterpret_cast<QDXPrnMgrDestroyFn>(GetProcAddress(m_hPrinterManager, "Destroy"));
    m_pImportFile = reinterpret_cast<QDXPrnMgrImportFileFn>(GetProcAddress(m_hPrinterManager, "ImportFile"));
    m_pCancelImport = reinterpret_cast<QDXPrnMgrCancelImportFn>(GetProcAddress(m_hPrinterManager, "CancelImport"));
    if (m_pInstance != nullptr)
        m_pInstance(m_hOwner);
}

void CImport::UnloadPrinterManager()
{
    // The library's own clean-up has to run while its code is still loaded. Clearing the pointers
    // afterwards makes a second unload do nothing and lets LoadPrinterManager start afresh.
    if (m_pDestroy != nullptr)
        m_pDestroy();
    if (m_hPrinterManager != nullptr)
        FreeLibrary(m_hPrinterManager);
    m_hPrinterManager = nullptr;
    m_pInstance = nullptr;
    m_pDestroy = nullptr;
    m_pImportFile = nullptr;
    m_pCancelImport = nullptr;
}

int CImport::OnImportFailure(int aError, const char* aFile, int aJobId)
{
    (void)aFile;
    QDXTrace("CImport::OnImportFailure.JOBID:%ld", long(aJobId));
    int result = 0;
    IQDXProviderSink* sink = m_pEngine != nullptr ? m_pEngine->GetSink() : nullptr;
    if (sink != nullptr)
        result = sink->OnCallBackResult(aJobId, aError, nullptr);
    m_bBusy = 0;
    return result;
}

int CImport::OnDocStart(int aJobId, const char* aFile, int aPageCount, int aDocType)
{
    (void)aDocType;
    CQDXDocList* list = m_pEngine != nullptr ? m_pEngine->GetDocList() : nullptr;
    // Job id 0 and a document id already in use are ignored. The return value is 0 in these cases
    // as well as on success.
    if (aJobId == 0 || list == nullptr || list->Find(m_nDocId) != nullptr)
        return 0;
    CQDXDocument* document = new CQDXDocument;
    document->SetPath(aFile);
    if (!list->Add(m_nDocId, document, aFile)) {
        delete document;
        return 0;
    }
    m_bCreatedDocument = true;
    document->SetEngine(m_pEngine);
    // A negative page count is stored as 0, since the field is unsigned.
    document->GetDocumentHeader()->m_dwPageCount = DWORD(aPageCount < 0 ? 0 : aPageCount);
    m_pEngine->AttachDocument(document);
    // Sent last, so that handlers find the document listed, attached to its engine and with its
    // page count set.
    SendToDocument(document, CMD_DOC_NEW, m_nDocId, 0, document);
    return 0;
}

int CImport::OnPageImport(int aJobId, int aFlags, int aPageNo, const BYTE* aData, int aLength, const BYTE* aCompressed,
                          int aCompressedLength)
{
    (void)aJobId, (void)aFlags, (void)aCompressed, (void)aCompressedLength;
    CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(m_nDocId) : nullptr;
    // Page numbers are stored in 16 bits, so 1 to 65535 are accepted and 65536 is refused.
    if (document == nullptr || aPageNo < 1 || aPageNo > 0xFFFF)
        return 0;
    CQDXPage* page = document->NewPage(aPageNo);
    auto* group = new CQDXShapeGroup;
    auto* shape = new CQDXShapeGeneral;
    auto* item = static_cast<QDXShapeItem*>(QDXAlloc(sizeof(QDXShapeItem)));
    if (item == nullptr) {
        delete group;
        delete shape;
        return 0;
    }
    *item = QDXShapeItem{0, 0, shape};
    // The item points to the shape, but the group owns only the item. The shape therefore has to
    // be handed over or deleted separately below.
    group->AddShape(item);
    group->SetCounter(BYTE(group->GetCounter() + 1));
    bool converted = false;
    if (aData != nullptr && aLength > 0) {
        CQDXEmfConvert converter(aData, DWORD(aLength), document, shape);
        converted = converter.Convert() == 1;
    }
    if (converted) {
        // The page's one shape spans the page, so that its records are drawn where the metafile put them.
        shape->SetSize(page->GetWidth(), page->GetHeight());
        // After a successful conversion shape and group are both handed to the document and no
        // longer deleted here.
        document->AddObject(shape, 8, 0, nullptr);
        document->AddObject(group, 4, 0, nullptr);
    } else {
        delete group; // its items, not the shape
        delete shape;
    }
    // Also done when the conversion failed: the page then stays in the document without a shape,
    // and the page numbers keep their sequence.
    document->FinishPage(aPageNo);
    page->m_bOnLocalFile = 1;
    page->m_bInMemory = 1;
    // FileSaveAs copies pages from their temp files, so the finished page is written out here,
    // after FinishPage.
    page->SaveToTempPageFile();
    if (aPageNo == 1)
        document->SetCurrentPage(page);
    CQDXCmdBase cmd(CMD_PAGE_NEW, kQDXCmdCategory);
    cmd.docId = m_nDocId;
    cmd.pageNo = aPageNo;
    cmd.object = page;
    document->OnCmdMessage(&cmd);
    return cmd.handled;
}

int CImport::OnDocEnd(int aJobId, int aEndType)
{
    (void)aJobId, (void)aEndType;
    CQDXDocument* document = m_pEngine != nullptr ? m_pEngine->FindDocument(m_nDocId) : nullptr;
    if (document != nullptr) {
        // The document hears of the end before the engine is told to close it. The document
        // pointer is not used after the close command, as it may no longer be valid then.
        SendToDocument(document, CMD_DOC_END, m_nDocId, 0, nullptr);
        CQDXCmdBase close(CMD_DOC_CLOSE, kQDXCmdCategory);
        close.docId = m_nDocId;
        m_pEngine->HandleCmdMessage(&close);
    }
    // Done even when no document was found, so that the next import is not refused as busy.
    m_bBusy = 0;
    m_bCreatedDocument = false;
    return 0;
}
