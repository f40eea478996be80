/*
 * Runs document sharing: it turns files, whiteboards and screen captures into documents, shows
 * them and passes them to the conference. A new document gets its views first and then the
 * commands NEW_DOC, NEW_PAGE and END_DOC, which is the path by which views learn of it. Commands
 * for the application itself arrive in HandleCmdMessage, which steers the share panel and informs
 * the host container. Views and m_MasterDoc hold plain pointers to documents, so ForgetDocument
 * must run before a document is removed. Windows need CreateWindows, and Destroy ends the object's
 * life.
 */
#include "CDsApplication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "CDsComponent.h"
#include "CDsPptProvider.h"
#include "CDsPptView.h"
#include "CDsRemoteView.h"
#include "CDsSharePanel.h"
#include "CDsVPrinterAdapter.h"
#include "CDsWbView.h"
#include "CDsBlankPageObject.h"
#include "CDsDibObject.h"
#include "CDsEmfObject.h"
#include "CDsJpegObject.h"
#include "CDsPngObject.h"
#include "CDsPptImportDlg.h"
#include "CDsWmfObject.h"
#include "DsImportFunctions.h"
#include "DsPresentationVersion.h"
#include "CDsPage.h"
#include "ComponentFeatures.h"
#include "DsCommands.h"
#include "DsLibrary.h"
#include "IConference.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"

namespace {

// Only a change in one of these role or privilege bits makes the setters call NotifyPrivilege;
// other changes are just stored.
constexpr DWORD kWatchedRole = 0xF0000003u;
constexpr DWORD kWatchedPrivilege = 0x1E000000u;
constexpr UINT kWhiteboardFormat = 2002;
constexpr UINT kCaptureFormat = 2001;
// Checked before a new share starts: with 20 documents open the next one is refused.
constexpr size_t kMostDocuments = 20;
constexpr UINT kTooManyText = 3060;
constexpr UINT kShareCaption = 3051;

// Gives an empty string when the resource module or the text is missing. The buffer includes the
// terminator, so at most 259 bytes come back.
std::string LoadFormat(UINT aId)
{
    char text[260] = {};
    if (DsResourceInstance() == nullptr || LoadStringA(DsResourceInstance(), aId, text, 260) <= 0)
        return std::string();
    return text;
}

// An empty format, as LoadFormat gives for a missing text, yields an empty result; a longer one is
// cut at 259 bytes.
std::string FormatNumber(const std::string& aFormat, int aNumber)
{
    // The format comes from our own resources; only its one integer conversion is expected.
    char text[260] = {};
    std::snprintf(text, sizeof(text), aFormat.c_str(), aNumber);
    return text;
}

} // namespace

// The parts receive this before the object is complete, so their constructors may keep the pointer
// but not rely on members set later. Members are built in the order of their declaration, not of
// this list, so the provider must be declared before the view that takes its pointer.
CDsApplication::CDsApplication()
    : m_hDeskBrush(CreateSolidBrush(RGB(128, 128, 128))), m_hPageBrush(CreateSolidBrush(RGB(255, 255, 255))),
      m_pComponent(std::make_unique<CDsComponent>(this)), m_pFrame(std::make_unique<CDsMasterFrame>()),
      m_pWbView(std::make_unique<CDsWbView>(this)), m_pSharePanel(std::make_unique<CDsSharePanel>(this)),
      m_pTimerWnd(std::make_unique<CDsTimerWnd>()), m_pRemoteView(std::make_unique<CDsRemoteView>(this)),
      m_pPptProvider(std::make_unique<CDsPptProvider>(this)),
      m_pPptViewOwned(std::make_unique<CDsPptView>(this, m_pPptProvider.get()))
{
    m_DocMgr.m_pApplication = this;
    // A second, non-owning pointer, which RegisterViews and ForgetDocument use.
    m_pPptView = m_pPptViewOwned.get();
}

// The order matters: first no more capture results, then the windows, then the documents, and last
// the parts that documents and windows point to.
CDsApplication::~CDsApplication()
{
    CScreenCapture::UnRegSink(this);
    Release();
    // The master pointer is cleared before the documents go, so it never refers to a deleted one.
    m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveAll();
    m_pVPrinter.reset();
    // The view was given a plain pointer to the provider, so it goes first.
    m_pPptViewOwned.reset();
    m_pPptProvider.reset();
    m_pRemoteView.reset();
    m_pWbView.reset();
    m_pSharePanel.reset();
    m_pTimerWnd.reset();
    m_pFrame.reset();
    m_pComponent.reset();
    // The brushes go last, when the windows that could paint with them are gone.
    DeleteObject(m_hDeskBrush);
    DeleteObject(m_hPageBrush);
}

// Gives 0 when the frame, panel or timer object is missing, else 1. m_hParentWnd must be set
// before, since the windows become its children and take its client size.
int CDsApplication::CreateWindows()
{
    if (m_pFrame == nullptr || m_pSharePanel == nullptr || m_pTimerWnd == nullptr)
        return 0;
    RECT client{};
    ::GetClientRect(m_hParentWnd, &client);
    // The frame is created without WS_VISIBLE and the panel with it, so the panel is what shows
    // until ShowComponent or a document changes that.
    m_pFrame->Create(m_hParentWnd, client, reinterpret_cast<LPCWSTR>(u"MastFrame"),
                     WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL, WS_EX_WINDOWEDGE);
    // The whiteboard view fills the frame's client area, and the two are made known to each other.
    // From here on RegisterViews gives this view to documents that are not presentations.
    if (m_pFrame->m_hWnd != nullptr && m_pWbView != nullptr) {
        RECT inside{};
        m_pFrame->GetClientRect(&inside);
        m_pWbView->Create(m_pFrame->m_hWnd, inside);
        m_pFrame->SetView(m_pWbView->m_hWnd);
        m_pWbView->SetFrame(m_pFrame.get());
        m_pDocView = m_pWbView.get();
    }
    m_pSharePanel->Create(m_hParentWnd, client, reinterpret_cast<LPCWSTR>(u"DSBackgrounWnd"),
                          WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_WINDOWEDGE);
    m_pSharePanel->SetFrameWindow(m_pFrame->m_hWnd);
    // WhiteboardName and CaptureName use these cached texts, so before this point they return
    // empty names.
    m_strWhiteboardFormat = LoadFormat(kWhiteboardFormat);
    m_strCaptureFormat = LoadFormat(kCaptureFormat);
    m_pTimerWnd->Create(m_hParentWnd, RECT{0, 0, 0, 0}, reinterpret_cast<LPCWSTR>(u""),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
    return 1;
}

// Destroys the windows but keeps the objects. It may run more than once, as the destructor calls
// it again: each handle is tested before use.
int CDsApplication::Release()
{
    KW_INFO_TRACE("CDsApplication::Release() . Child Thread exit succesfully. ");
    if (m_pVPrinter != nullptr)
        m_pVPrinter->Stop(0);
    if (m_pTimerWnd != nullptr && m_pTimerWnd->m_hWnd != nullptr && ::IsWindow(m_pTimerWnd->m_hWnd))
        m_pTimerWnd->DestroyWindow();
    if (m_pSharePanel != nullptr && m_pSharePanel->m_hWnd != nullptr && ::IsWindow(m_pSharePanel->m_hWnd))
        m_pSharePanel->DestroyWindow();
    // The whiteboard view is a child of the frame, so it is destroyed while its parent still
    // exists.
    if (m_pWbView != nullptr && m_pWbView->m_hWnd != nullptr && ::IsWindow(m_pWbView->m_hWnd))
        m_pWbView->DestroyWindow();
    if (m_pFrame != nullptr && m_pFrame->m_hWnd != nullptr && ::IsWindow(m_pFrame->m_hWnd))
        m_pFrame->DestroyWindow();
    // Documents registered after this must not get a view whose window is gone.
    if (m_pDocView == m_pWbView.get())
        m_pDocView = nullptr;
    return 0;
}

// Ends the object with delete this, so the caller must not touch it afterwards and it must have
// been created with new. The flag stops a nested call that arrives while the teardown is running.
void CDsApplication::Destroy()
{
    if (m_bDestroyed != 0)
        return;
    m_bDestroyed = 1;
    if (m_pVPrinter != nullptr) {
        m_pVPrinter->Stop(0);
        m_pVPrinter->CancelAllPrintFiles();
    }
    KW_INFO_TRACE("CDsApplication::Destroy, Doc Count: " << m_DocMgr.GetCount());
    // ForgetDocument only clears pointers and leaves the list alone, so the loop stays valid; the
    // documents are removed together after it.
    for (const auto& doc : m_DocMgr.Documents()) {
        KW_INFO_TRACE("CDsApplication::Destroy, pDoc: " << static_cast<const void*>(doc.get()));
        // Build state 1 means the document is still being filled, so an import may be running for
        // its file name.
        if (doc->m_nBuildState == 1 && m_pVPrinter != nullptr)
            m_pVPrinter->CancelImport(doc->GetFileName());
        ForgetDocument(doc.get());
    }
    m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveAll();
    delete this;
}

// Stores the containers and wraps the second one in two callbacks. These keep the plain pointer,
// so the container must live until this is called again; null empties both callbacks, so that no
// old pointer is used.
void CDsApplication::SetContainers(IContainerBase* aContainer, IContainerDV* aContainerDV)
{
    m_pContainer = aContainer;
    m_pContainerDV = aContainerDV;
    if (aContainerDV == nullptr) {
        m_DVCommand = nullptr;
        m_QueryPresenter = nullptr;
        return;
    }
    m_DVCommand = [aContainerDV](int aCode) {
        // Stays 0 when the container writes no answer.
        DWORD value = 0;
        aContainerDV->OnDVCommand(aCode, &value);
        return static_cast<int>(value);
    };
    m_QueryPresenter = [aContainerDV] {
        CQuenSID presenter;
        // Code 126 is asked with a CQuenSID as the buffer, not a DWORD as in the callback above;
        // type and code must stay together.
        aContainerDV->OnDVCommand(126, &presenter);
        return static_cast<uint32_t>(presenter.GetBuffer());
    };
}

void CDsApplication::ShowComponent(int aShow)
{
    const int show = aShow != 0 ? SW_SHOW : SW_HIDE;
    // Without documents there is nothing to show in the frame, so only the panel is switched.
    if (m_DocMgr.GetCount() == 0) {
        ShowPanel(show);
        return;
    }
    if (m_pFrame != nullptr && m_pFrame->m_hWnd != nullptr)
        ::ShowWindow(m_pFrame->m_hWnd, show);
    // The parent may have changed its size while the component was hidden, so both windows are
    // fitted again.
    RECT client{};
    ::GetClientRect(m_hParentWnd, &client);
    MoveWindows(&client);
}

// Frame and panel get the same rectangle; which one is seen depends on their visibility, not on
// their place.
void CDsApplication::MoveWindows(const RECT* aRect)
{
    if (aRect == nullptr || m_pFrame == nullptr || m_pSharePanel == nullptr)
        return;
    const int w = aRect->right - aRect->left;
    const int h = aRect->bottom - aRect->top;
    if (m_pFrame->m_hWnd != nullptr)
        ::MoveWindow(m_pFrame->m_hWnd, aRect->left, aRect->top, w, h, TRUE);
    if (m_pSharePanel->m_hWnd != nullptr)
        ::MoveWindow(m_pSharePanel->m_hWnd, aRect->left, aRect->top, w, h, TRUE);
}

void CDsApplication::ShowPanel(int aShow)
{
    if (m_pSharePanel != nullptr)
        m_pSharePanel->ShowPanel(aShow);
}

void CDsApplication::NotifyPrivilege()
{
    m_PrivilegeMgr.Notify();
}

// Takes over the whole user record and the separate copies of id, role and privilege. It notifies
// on each call, while SetUserRole and SetUserPrivilege first look for a relevant change.
void CDsApplication::SetUserInfo(const CQuenRosterInfo& aInfo)
{
    m_OwnUser = aInfo;
    m_nNodeID = aInfo.GetUserId().GetBuffer();
    m_nRole = aInfo.GetRole();
    m_nPrivilege = aInfo.GetPri();
    const CKwString& name = aInfo.GetImUserName();
    m_wstrUserName.clear();
    // The name comes as UTF-16 bytes, low byte first: 0x41 0x00 becomes u'A'. The casts to uint8_t
    // keep bytes from 0x80 up from turning negative, and a single byte left at the end is dropped.
    for (size_t i = 0; i + 1 < name.size(); i += 2)
        m_wstrUserName.push_back(
            static_cast<char16_t>(static_cast<uint8_t>(name[i]) | (static_cast<uint8_t>(name[i + 1]) << 8)));
    NotifyPrivilege();
}

void CDsApplication::SetUserRole(DWORD aNode, DWORD, DWORD aRole)
{
    KW_INFO_TRACE("CDsApplication::SetUserRole. nodeid = " << aNode << ", dwRole = " << aRole
                                                           << ", CurrentNodeid = " << m_OwnUser.GetUserId());
    // Node 0 stands for the own user; a role for another node is ignored.
    if (aNode != 0 && aNode != m_OwnUser.GetUserId().GetBuffer())
        return;
    const DWORD old = m_OwnUser.GetRole();
    if (aRole == old)
        return;
    // The record and m_nRole must change together, since both are read as the own role.
    m_OwnUser.SetRole(aRole);
    m_nRole = aRole;
    // The exclusive or leaves just the changed bits. From 0x80000000 to 0x80000001 the difference
    // is 1, which lies in 0xF0000003, so it notifies; a difference of 0x100 would not.
    if (((old ^ aRole) & kWatchedRole) != 0)
        NotifyPrivilege();
}

void CDsApplication::SetUserPrivilege(DWORD aNode, DWORD, DWORD aPrivilege)
{
    const DWORD old = m_OwnUser.GetPri();
    KW_INFO_TRACE("CDsApplication::SetUserPrivilege. nodeid = " << aNode << ", dwPri = " << aPrivilege
                                                                << ", CurrentPrivilege = " << old);
    if (aNode != 0 && aNode != m_OwnUser.GetUserId().GetBuffer())
        return;
    if (aPrivilege == old)
        return;
    m_OwnUser.SetPriviledge(aPrivilege);
    m_nPrivilege = aPrivilege;
    // The same rule with the privilege mask: a change of 0x00400000 alone is stored, but lies
    // outside 0x1E000000 and notifies nobody.
    if (((old ^ aPrivilege) & kWatchedPrivilege) != 0)
        NotifyPrivilege();
}

// Acts only for type 1 and when the whiteboard view has a master document. The command goes
// through the document, unlike in OnViewMoved, which calls the remote view directly.
void CDsApplication::SyncView(DWORD aType)
{
    CDsDocument* doc = m_pWbView != nullptr ? m_pWbView->m_pMasterDoc : nullptr;
    if (doc == nullptr || aType != 1)
        return;
    CDsDocCmd cmd(CMD_DOC_VIEW_SYNC);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_pObject = doc;
    doc->OnCommand(cmd);
}

// Made on first use, so other methods must test m_pVPrinter for null. The pointer returned stays
// owned here.
CDsVPrinterAdapter* CDsApplication::CreateVPrinterAdapter()
{
    if (m_pVPrinter == nullptr)
        m_pVPrinter = std::make_unique<CDsVPrinterAdapter>(this);
    return m_pVPrinter.get();
}

std::string CDsApplication::WhiteboardName(int aNumber) const
{
    return FormatNumber(m_strWhiteboardFormat, aNumber);
}

std::string CDsApplication::CaptureName(int aNumber) const
{
    return FormatNumber(m_strCaptureFormat, aNumber);
}

// With an argument the resource text serves as a format and needs one string conversion; the
// result is cut at 1023 bytes. Without one the text is shown as it is, percent signs included.
int CDsApplication::ShowMessage(UINT aText, UINT aCaption, const char* aArgument)
{
    std::string text = LoadFormat(aText);
    if (aArgument != nullptr) {
        char formatted[1024] = {};
        std::snprintf(formatted, sizeof(formatted), text.c_str(), aArgument);
        text = formatted;
    }
    const std::string caption = LoadFormat(aCaption);
    return MessageBoxA(m_hParentWnd, text.c_str(), caption.c_str(), MB_OK);
}

int CDsApplication::ShowMessage(UINT aText, UINT aCaption, int aNumber)
{
    const std::string text = FormatNumber(LoadFormat(aText), aNumber);
    const std::string caption = LoadFormat(aCaption);
    return MessageBoxA(m_hParentWnd, text.c_str(), caption.c_str(), MB_OK);
}

// Shares an empty one-page whiteboard in a single call: document, views, start command, blank
// page, page command, end command. Gives 0 when the limit is reached, else 1.
int CDsApplication::ShareWhiteboard()
{
    if (m_DocMgr.GetCount() >= kMostDocuments) {
        ShowMessage(kTooManyText, kShareCaption, static_cast<int>(kMostDocuments));
        return 0;
    }
    const int number = m_DocMgr.NextWhiteboardNumber();
    CDsDocument* doc = m_DocMgr.CreateDocument(0, kDsDocWhiteboard, std::string());
    doc->m_nOwnerNode = m_OwnUser.GetUserId().GetBuffer();
    // The document is created with id 0 and gets its real id from the remote view. This must come
    // before the commands, which carry the id.
    doc->SetDocID(m_pRemoteView->AllocFileHandle());
    KW_INFO_TRACE("CDsApplication::ShareWhiteboard. DocID = " << doc->GetDocID()
                                                              << ", pDocument = " << static_cast<const void*>(doc));
    doc->m_nFitMode = 2;
    doc->m_bWhiteboard = 1;
    // Views added after NEW_DOC would miss the start of the document.
    RegisterViews(doc);
    doc->SetCurrentPage(1);
    doc->m_bLocal = 1;
    doc->m_nNumber = number;
    doc->m_strTitle = WhiteboardName(number);
    // State 1 lasts while the page is put in and turns to 2 before END_DOC. Destroy and
    // HandleDocClosePdu read state 1 as an import that may have to be cancelled.
    doc->m_nBuildState = 1;
    CDsDocCmd start(CMD_DOC_NEW_DOC);
    start.m_nDocID = doc->GetDocID();
    start.m_pObject = doc;
    doc->OnCommand(start);
    CDsPage* page = doc->CreatePage();
    page->SetPageNo(1);
    page->PushBlock(new CDsBlankPageObject, true, 0, 1);
    CDsDocCmd newPage(CMD_DOC_NEW_PAGE);
    newPage.m_nDocID = doc->GetDocID();
    // NEW_PAGE carries the page in m_pObject, while the start and end commands carry the document;
    // a receiver must cast by the command code.
    newPage.m_pObject = page;
    doc->OnCommand(newPage);
    doc->m_nBuildState = 2;
    CDsDocCmd end(CMD_DOC_END_DOC);
    end.m_nDocID = doc->GetDocID();
    end.m_pObject = doc;
    doc->OnCommand(end);
    return 1;
}

namespace {

// OpenFile accepts a path of 200 bytes and refuses one of 201.
constexpr size_t kMostPath = 200;
constexpr UINT kPathTooLong = 2178;
constexpr UINT kNotEnrolled = 2180;
constexpr UINT kCannotOpen = 3064;
constexpr UINT kAlreadyShared = 3061;
constexpr UINT kPrintShared = 2005;
constexpr UINT kDsCaption = 2003;
constexpr UINT kNoPowerPoint = 3083;
constexpr UINT kPowerPointCaption = 3050;
constexpr UINT kCaptureTooMany = 3044;
constexpr UINT kFilter = 3080;
constexpr UINT kPowerPointFilter = 3082;

// The part from the last dot on, dot included, in lower case: "Deck.PPTX" gives ".pptx". Without a
// dot it is empty.
std::string Extension(const std::string& aPath)
{
    const size_t dot = aPath.find_last_of('.');
    if (dot == std::string::npos)
        return std::string();
    std::string ext = aPath.substr(dot);
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The text after the last backslash, at most 259 bytes.
std::string DisplayName(const std::string& aPath)
{
    const size_t cut = aPath.find_last_of('\\');
    return (cut == std::string::npos ? aPath : aPath.substr(cut + 1)).substr(0, 259);
}

bool IsPowerPointName(const std::string& aPath)
{
    const std::string ext = Extension(aPath);
    return ext == ".ppt" || ext == ".pps" || ext == ".pptx";
}

// The bits per pixel of a bitmap with or without its file header; 0 when it is too short.
int BitmapBits(const uint8_t* aBytes, uint32_t aLength)
{
    // The bit count is the two-byte field at offset 14 of the info header, low byte first. A file
    // header "BM" puts 14 bytes before it, so the field is then at 28 and 29 and at least 30 bytes
    // are needed.
    const uint32_t info = aLength >= 2 && aBytes[0] == 'B' && aBytes[1] == 'M' ? 14 : 0;
    if (aLength < info + 16)
        return 0;
    return aBytes[info + 14] | (aBytes[info + 15] << 8);
}

// Handles no message itself: 0 leaves each one to the dialog.
UINT_PTR CALLBACK OpenHook(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

} // namespace

// Reads the whole file into m_FileData and returns its size. Each failure, an empty file included,
// gives 0 and leaves the buffer empty. The bytes stay until FinishFileDocument or the next call,
// so only one file can be worked on at a time.
uint32_t CDsApplication::GetFileData(const std::string& aPath)
{
    m_FileData.clear();
    HANDLE file = CreateFileA(aPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    KW_INFO_TRACE("CDsApplication::GetFileData: " << aPath << ", hFile: " << static_cast<const void*>(file));
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD high = 0;
    const DWORD low = GetFileSize(file, &high);
    // Both halves are joined before the limit is tested: high 1 and low 0 is 4 GiB, not an empty
    // file. The later casts to 32 bits rely on kDsMostFileBytes fitting in them.
    const uint64_t size = (static_cast<uint64_t>(high) << 32) | low;
    if (low == INVALID_FILE_SIZE || size == 0 || size > kDsMostFileBytes) {
        if (size > kDsMostFileBytes)
            KW_ERROR_TRACE("CDsApplication::GetFileData. too large: " << aPath << ", size = " << size);
        CloseHandle(file);
        return 0;
    }
    m_FileData.resize(static_cast<size_t>(size));
    DWORD read = 0;
    const BOOL ok = ReadFile(file, m_FileData.data(), static_cast<DWORD>(size), &read, nullptr);
    CloseHandle(file);
    // A short read counts as failure, so no object is built from half a file.
    if (!ok || read != size) {
        m_FileData.clear();
        return 0;
    }
    return static_cast<uint32_t>(size);
}

// The common first half for files and captures: creates the document, adds the views and sends
// NEW_DOC. FinishFileDocument must follow, or the document never gets its page and END_DOC.
CDsDocument* CDsApplication::StartFileDocument(uint32_t aKind, int aFitMode, const std::string& aPath,
                                               const std::string& aName, int aNumber)
{
    CDsDocument* doc = m_DocMgr.CreateDocument(0, aKind, aPath.substr(0, 259));
    doc->m_nOwnerNode = m_OwnUser.GetUserId().GetBuffer();
    doc->SetDocID(m_pRemoteView->AllocFileHandle());
    doc->m_nFitMode = aFitMode;
    doc->m_bFile = 1;
    // As for a whiteboard, the views come before the first command.
    RegisterViews(doc);
    doc->SetCurrentPage(1);
    doc->m_bLocal = 1;
    doc->m_nNumber = aNumber;
    doc->m_bWhiteboard = aKind == kDsDocWhiteboard ? 1 : 0;
    doc->m_strTitle = aName;
    CDsDocCmd start(CMD_DOC_NEW_DOC);
    start.m_nDocID = doc->GetDocID();
    start.m_pObject = doc;
    doc->OnCommand(start);
    return doc;
}

// The second half: adds the single page, sends it and ends the document. With a null body the page
// stays empty, but NEW_PAGE and END_DOC still go out, so a document once started is always ended.
void CDsApplication::FinishFileDocument(CDsDocument* aDoc, CDsIDObject* aBody, bool aKeyed)
{
    CDsPage* page = aDoc->CreatePage();
    // The page takes its serial from the document before a block is pushed into it.
    if (aKeyed)
        page->SetPageBodyBlock(aDoc->NextSerial());
    if (aBody != nullptr) {
        page->SetPageNo(1);
        page->PushBlock(aBody, true, 0, 1);
    }
    CDsDocCmd newPage(CMD_DOC_NEW_PAGE);
    newPage.m_nDocID = aDoc->GetDocID();
    newPage.m_pObject = page;
    aDoc->OnCommand(newPage);
    // The file bytes are given back here, so aBody must not point into m_FileData any longer.
    m_FileData.clear();
    m_FileData.shrink_to_fit();
    CDsDocCmd end(CMD_DOC_END_DOC);
    end.m_nDocID = aDoc->GetDocID();
    end.m_pObject = aDoc;
    aDoc->OnCommand(end);
}

// Makes the smaller of two forms of a bitmap and hands it to the caller, who then owns it; null
// when the bytes are no usable bitmap. The form not chosen is deleted here.
CDsIDObject* CDsApplication::BitmapOrJpeg(const uint8_t* aBytes, uint32_t aLength)
{
    auto* bitmap = new CDsDibObject;
    if (bitmap->SetData(aBytes, aLength) != 0) {
        delete bitmap;
        return nullptr;
    }
    const int bits = BitmapBits(aBytes, aLength);
    // 4 bits give 16 colours and 8 bits give 256, and these two stay bitmaps. For 16 or 24 bits
    // the cast to 16 bits leaves 0, so JPEG is tried. 32 is kept out, as a shift by the full width
    // is undefined.
    const uint16_t colours = static_cast<uint16_t>(bits > 0 && bits < 32 ? 1u << bits : 0u);
    if (colours == 16 || colours == 256)
        return bitmap;
    auto* jpeg = new CDsJpegObject;
    // JPEG wins only when it is not empty and strictly smaller; at equal size the bitmap is kept.
    if (jpeg->SetData(aBytes, aLength, true) == 0 && jpeg->GetBlockDataSize() != 0 &&
        jpeg->GetBlockDataSize() < bitmap->GetBlockDataSize()) {
        delete bitmap;
        return jpeg;
    }
    delete jpeg;
    return bitmap;
}

void CDsApplication::HandleSingleEmfFile(const std::string& aPath)
{
    KW_INFO_TRACE("CDsApplication::HandleSingleEmfFile. Open Bmp File = " << aPath);
    const uint32_t size = GetFileData(aPath);
    // An unreadable file ends here, before a document exists, so nothing has to be undone.
    if (size == 0 || m_pRemoteView == nullptr)
        return;
    CDsDocument* doc = StartFileDocument(1, IsPowerPointName(aPath) ? 1 : 2, aPath, DisplayName(aPath), 0);
    std::vector<uint8_t> packed;
    const int result = DsCompressData(packed, m_FileData.data(), size);
    auto* emf = new CDsEmfObject;
    // The object gets the plain bytes in both cases and the packed ones only when compression
    // succeeded; null with length 0 stands for unpacked.
    if (result == kDsCompressed) {
        emf->SetPackedData(m_FileData.data(), size, packed.data(), static_cast<uint32_t>(packed.size()));
    } else {
        // A small or incompressible metafile travels as it is, as printed pages do.
        if (result != kDsNotCompressed)
            KW_ERROR_TRACE("CDsApplication::HandleSingleEmfFile. to Zip Failed. dwFileSize = "
                           << size << ", dwZipOutSize = " << packed.size() << " this=" << static_cast<void*>(this));
        emf->SetPackedData(m_FileData.data(), size, nullptr, 0);
    }
    FinishFileDocument(doc, emf, true);
}

void CDsApplication::HandleSingleWmfFile(const std::string& aPath)
{
    KW_INFO_TRACE("CDsApplication::HandleSingleWmfFile. Open Bmp File = " << aPath);
    const uint32_t size = GetFileData(aPath);
    if (size == 0 || m_pRemoteView == nullptr)
        return;
    CDsDocument* doc = StartFileDocument(7, IsPowerPointName(aPath) ? 1 : 2, aPath, DisplayName(aPath), 0);
    auto* wmf = new CDsWmfObject;
    // NEW_DOC has already gone out, so a metafile that cannot be read does not stop the work: the
    // document is finished with a null body. The JPEG and PNG handlers do the same.
    if (wmf->SetData(m_FileData.data(), size) != 0) {
        delete wmf;
        wmf = nullptr;
    }
    FinishFileDocument(doc, wmf, true);
}

void CDsApplication::HandleSingleBmpFile(const std::string& aPath)
{
    KW_INFO_TRACE("CDsApplication::HandleSingleBmpFile. Open Bmp File = " << aPath);
    const uint32_t size = GetFileData(aPath);
    if (size == 0)
        return;
    CDsDocument* doc = StartFileDocument(2, 2, aPath, DisplayName(aPath), 0);
    // The object is built while the arguments are evaluated, so before FinishFileDocument clears
    // m_FileData.
    FinishFileDocument(doc, BitmapOrJpeg(m_FileData.data(), size), true);
}

void CDsApplication::HandleSingleJpgFile(const std::string& aPath)
{
    KW_INFO_TRACE("CDsApplication::HandleSingleJpgFile. Open Jpeg File = " << aPath);
    const uint32_t size = GetFileData(aPath);
    if (size == 0) {
        KW_INFO_TRACE("CDsApplication::HandleSingleJpgFile. end");
        return;
    }
    CDsDocument* doc = StartFileDocument(3, 2, aPath, DisplayName(aPath), 0);
    KW_INFO_TRACE("CDsApplication::HandleSingleJpgFile. new page");
    auto* jpeg = new CDsJpegObject;
    KW_INFO_TRACE("CDsApplication::HandleSingleJpgFile. new jpeg object");
    // The content decides, not the extension: a file named .jpg that starts with "BM" is passed on
    // as a bitmap, with the same flag that BitmapOrJpeg uses.
    const bool bitmap = size >= 2 && m_FileData[0] == 'B' && m_FileData[1] == 'M';
    if (jpeg->SetData(m_FileData.data(), size, bitmap) != 0) {
        delete jpeg;
        jpeg = nullptr;
    }
    FinishFileDocument(doc, jpeg, true);
    KW_INFO_TRACE("CDsApplication::HandleSingleJpgFile. end");
}

void CDsApplication::HandleSinglePngFile(const std::string& aPath)
{
    KW_INFO_TRACE("CDsApplication::HandleSinglePngFile. Open Jpeg File = " << aPath);
    const uint32_t size = GetFileData(aPath);
    if (size == 0) {
        KW_INFO_TRACE("CDsApplication::HandleSinglePngFile. end");
        return;
    }
    CDsDocument* doc = StartFileDocument(8, 2, aPath, DisplayName(aPath), 0);
    KW_INFO_TRACE("CDsApplication::HandleSinglePngFile. new page");
    auto* png = new CDsPngObject;
    KW_INFO_TRACE("CDsApplication::HandleSinglePngFile. new jpeg object");
    if (png->SetData(m_FileData.data(), size) != 0) {
        delete png;
        png = nullptr;
    }
    FinishFileDocument(doc, png, true);
    KW_INFO_TRACE("CDsApplication::HandleSinglePngFile. end");
}

// Hands the file to the printer adapter, which the caller must have created; without it nothing is
// imported. The import result is only logged, and 0 is returned. For a file already shared the
// message box result is returned.
int CDsApplication::HandlePrintFile(const std::string& aPath)
{
    if (m_DocMgr.FindDocumentByPath(aPath) != nullptr)
        return ShowMessage(kPrintShared, kDsCaption);
    const int result = m_pVPrinter != nullptr ? m_pVPrinter->ImportFile(aPath) : -1;
    KW_INFO_TRACE("CDsApplication::HandlePrintFile. lpFileName = " << aPath << ", nRet =" << result);
    return 0;
}

// Checks the path, then picks a handler by extension. The order counts: the checks need no
// document and start nothing, so a refusal leaves no trace but its message. An empty path, as
// after a cancelled dialog, is passed over in silence.
void CDsApplication::OpenFile(const std::string& aPath, DWORD)
{
    if (aPath.empty())
        return;
    if (aPath.size() > kMostPath) {
        ShowMessage(kPathTooLong, kDsCaption);
        return;
    }
    if (m_bReady == 0) {
        ShowMessage(kNotEnrolled, kDsCaption);
        return;
    }
    // Opened only to learn whether it can be read and how large it is, and closed at once; the
    // handlers open the file again.
    HANDLE file = CreateFileA(aPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD high = 0;
    const DWORD low = file != INVALID_HANDLE_VALUE ? GetFileSize(file, &high) : INVALID_FILE_SIZE;
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // A file too large to read is refused as one that cannot be opened.
    if (file == INVALID_HANDLE_VALUE || ((static_cast<uint64_t>(high) << 32) | low) > kDsMostFileBytes) {
        ShowMessage(kCannotOpen, kDsCaption, aPath.c_str());
        return;
    }
    if (aPath.size() < 3)
        return;
    // A file may be an open document or still wait in the printer adapter; both count as shared
    // already.
    if (m_DocMgr.FindDocumentByPath(aPath) != nullptr ||
        (m_pVPrinter != nullptr && m_pVPrinter->IsFilePending(aPath) != 0)) {
        ShowMessage(kAlreadyShared, kShareCaption);
        return;
    }
    const std::string ext = Extension(aPath);
    if (ext.empty())
        return;
    if (ext == ".emf") {
        HandleSingleEmfFile(aPath);
    } else if (ext == ".wmf") {
        HandleSingleWmfFile(aPath);
    } else if (ext == ".imf" || ext == ".xmf") {
        // These two types are dropped without a message, before the printer branch at the end
        // could take them.
        return;
    } else if (ext == ".bmp" || ext == ".dib") {
        HandleSingleBmpFile(aPath);
    } else if (ext == ".jpg" || ext == ".jpeg") {
        HandleSingleJpgFile(aPath);
    } else if (ext == ".png") {
        HandleSinglePngFile(aPath);
    } else if (ext == ".ppt" || ext == ".pptx") {
        CDsPptImportDlg dialog;
        if (dialog.DoModal(m_hParentWnd) != IDOK)
            return;
        // Choice 1 gives mode 3, any other gives mode 1. The option is set before HandlePrintFile
        // starts the import.
        const int mode = dialog.GetChoice() == 1 ? 3 : 1;
        CreateVPrinterAdapter()->SetOption(0, &mode);
        HandlePrintFile(aPath);
    } else if (ext == ".qdx") {
        const int mode = 3;
        CreateVPrinterAdapter()->SetOption(0, &mode);
        HandlePrintFile(aPath);
    } else {
        // Any other extension is left to the printer adapter.
        CreateVPrinterAdapter();
        HandlePrintFile(aPath);
    }
}

// Returns 0 on each path, so the result does not tell whether a file was opened. Type 2 needs an
// installed presentation program and gets its own filter.
int CDsApplication::OpenDocument(DWORD aType)
{
    if (m_DocMgr.GetCount() >= kMostDocuments) {
        ShowMessage(kTooManyText, kShareCaption, static_cast<int>(kMostDocuments));
        return 0;
    }
    UINT filterId = kFilter;
    if (aType == 2) {
        if (DsPresentationVersion() == -1) {
            ShowMessage(kNoPowerPoint, kPowerPointCaption);
            return 0;
        }
        filterId = kPowerPointFilter;
    }
    PickAndOpenFile(filterId, aType);
    return 0;
}

// Lets the user choose a file and passes it to OpenFile. The buffer holds 259 bytes, more than
// OpenFile accepts, so a longer choice is refused there with a message.
void CDsApplication::PickAndOpenFile(UINT aFilter, DWORD aType)
{
    std::string filter = LoadFormat(aFilter);
    // The dialog wants its filter parts separated by NUL and closed by two. "All\t*.*" becomes All
    // NUL *.* NUL, and c_str adds the second one.
    std::replace(filter.begin(), filter.end(), '\t', '\0');
    filter.push_back('\0');
    char path[260] = {};
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hParentWnd;
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof(path);
    dialog.Flags = OFN_HIDEREADONLY | OFN_EXPLORER | OFN_ENABLESIZING | OFN_ENABLEHOOK;
    dialog.lpfnHook = &OpenHook;
    // After a cancel the path is emptied, which OpenFile takes as nothing to do.
    if (!GetOpenFileNameA(&dialog))
        path[0] = '\0';
    OpenFile(path, aType);
}

// Starts a capture if right and document count allow it. The picture comes later through
// OnCaptureFinish, for which this object is registered; the destructor removes it again.
int CDsApplication::StartScreenCapture()
{
    CDsRoleWords words;
    words.m_nRole = m_OwnUser.GetRole();
    words.m_nPrivilege = m_OwnUser.GetPri();
    words.m_bBlocked = m_bBlocked != 0;
    // The capture right is the drawing right's rule.
    if (CheckDsDrawPrivilege(words) == 0)
        return 0;
    if (m_DocMgr.GetCount() >= kMostDocuments)
        return ShowMessage(kCaptureTooMany, kShareCaption);
    // Code 130 tells the container that a capture begins; OnCaptureFinish answers it with 131.
    if (m_pContainerDV != nullptr)
        m_pContainerDV->OnDVCommand(130, nullptr);
    CScreenCapture::SetCaptureHostWindow(m_hCaptureHideWnd, m_bCaptureHide != 0 ? TRUE : FALSE);
    return CScreenCapture::NewInstance(this);
}

// Called with null when there is no picture. The container still gets code 131, with 0 as its
// value, so that each start it heard of also ends. Returns 0 for a picture and 1 without one.
int CDsApplication::OnCaptureFinish(const uint8_t* aBmp, uint32_t aLength)
{
    KW_INFO_TRACE("CDsApplication::OnCaptureFinish(). lpBmpBuf = " << static_cast<const void*>(aBmp)
                                                                   << " , dwBmpBufSize =  " << aLength
                                                                   << " this=" << static_cast<void*>(this));
    HandleCaptureBitmap(aBmp, aLength);
    DWORD captured = aBmp != nullptr ? 1 : 0;
    if (m_pContainerDV != nullptr)
        m_pContainerDV->OnDVCommand(131, &captured);
    return aBmp != nullptr && aLength != 0 ? 0 : 1;
}

void CDsApplication::HandleCaptureBitmap(const uint8_t* aBmp, uint32_t aLength)
{
    if (aBmp == nullptr || aLength == 0)
        return;
    const int number = m_DocMgr.NextCaptureNumber();
    // A capture has no file, so the path is empty and the title comes from the capture number. Fit
    // mode 0 goes with the fixed zoom of 1.0 set next.
    CDsDocument* doc = StartFileDocument(9, 0, std::string(), CaptureName(number), number);
    doc->m_dZoom = 1.0;
    FinishFileDocument(doc, BitmapOrJpeg(aBmp, aLength), true);
}

void CDsApplication::OnCmdMessage(CDsDocCmd& aCmd)
{
    HandleCmdMessage(aCmd);
}

// Reacts to local commands and to those with PDU codes. A new document hides the share panel, and
// a close with page field 0 brings it back. Codes not listed are ignored; the result is 1 in each
// case.
int CDsApplication::HandleCmdMessage(CDsDocCmd& aCmd)
{
    switch (aCmd.m_nCode) {
    case CMD_DOC_NEW_DOC:
        ShowPanel(0);
        break;
    case CMD_DOC_CLOSE:
        if (aCmd.m_nPageNo == 0)
            ShowPanel(1);
        m_DocMgr.CloseDocumentWithouRemove(aCmd.m_nDocID);
        break;
    case CMD_DOC_VIEW_SYNC:
        if (m_pContainerDV != nullptr)
            m_pContainerDV->OnDVCommand(125, nullptr);
        break;
    case CMD_PDU_DOC_NEW: {
        if (m_pContainer != nullptr)
            m_pContainer->OnComponentNotify(1, nullptr);
        // A command without a document reports owner 0.
        DWORD owner = aCmd.m_pObject != nullptr ? static_cast<CDsDocument*>(aCmd.m_pObject)->m_nOwnerNode : 0;
        if (m_pContainerDV != nullptr)
            m_pContainerDV->OnDVCommand(121, &owner);
        ShowPanel(0);
        break;
    }
    case CMD_PDU_DOC_CLOSE:
        HandleDocClosePdu(aCmd);
        break;
    case CMD_PDU_DOC_SWITCH:
    case CMD_PDU_DOC_PAGE_SWITCHTO:
        if (m_pContainer != nullptr)
            m_pContainer->OnComponentNotify(1, nullptr);
        break;
    default:
        break;
    }
    return 1;
}

// Closes a document on a PDU command. The steps before RemoveDocument still need it: the count
// includes it and the import is found by its file name. Afterwards doc must not be used.
int CDsApplication::HandleDocClosePdu(CDsDocCmd& aCmd)
{
    KW_INFO_TRACE("Application Handle doc close pdu, start");
    CDsDocument* doc = m_DocMgr.FindDocument(aCmd.m_nDocID);
    KW_INFO_TRACE("Application Handle doc close pdu, pDocument = " << static_cast<const void*>(doc) << ", DocName = "
                                                                   << (doc != nullptr ? doc->GetFileName() : ""));
    // The document is still in the list, so a count of 1 means that it is the last one.
    if (aCmd.m_nPageNo == 0 || (doc != nullptr && m_DocMgr.GetCount() == 1))
        ShowPanel(1);
    if (doc != nullptr && doc->m_nBuildState == 1 && m_pVPrinter != nullptr)
        m_pVPrinter->CancelImport(doc->GetFileName());
    RemoveDocument(aCmd.m_nDocID);
    if (m_pContainer != nullptr)
        m_pContainer->OnComponentNotify(1, nullptr);
    KW_INFO_TRACE("Application Handle doc close pdu, end");
    return 1;
}

// Connects to a session: sets the client, opens both sinks and enrols. SetUserInfo must have run
// before, since the enrolment carries m_nNodeID. With null the stored client is cleared and -1
// returned.
int CDsApplication::Attach(ISessionClient* aClient)
{
    if (m_bBlocked != 0)
        NotifyPrivilege();
    m_pRemoteView->SetSessionClient(aClient);
    if (aClient == nullptr)
        return -1;
    (void)aClient->OpenWith(m_pRemoteView->GetSink());
    (void)aClient->OpenWithShareSink(m_pRemoteView->GetSink());
    // Enrolment comes after both sinks are open, so its answer finds a receiver.
    CSessRosterInfo me(CQuenSID(m_nNodeID), 0, CKwString());
    (void)aClient->Enroll(0, nullptr, me, 0);
    return 0;
}

// The client is cleared after its Detach, so a second call finds none and does nothing.
void CDsApplication::Detach(int aReason)
{
    if (ISessionClient* client = m_pRemoteView->GetSessionClient()) {
        client->Detach(aReason);
        m_pRemoteView->SetSessionClient(nullptr);
    }
}

// Picks two channel ids out of the update by name. Only entries of type 30 with word 0 count;
// others leave the stored ids as they were.
void CDsApplication::OnChannelUpdate(uint16_t aCount, const CUpdateChannel* aChannels)
{
    for (uint16_t i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (channel.GetChannelType() != 30 || channel.GetChannelWord() != 0)
            continue;
        if (channel.GetName() == CKwString("def_channel_all")) {
            m_nBroadcastDest = channel.GetChannelId().GetBuffer();
            m_nBroadcastDestCopy = m_nBroadcastDest;
        } else if (channel.GetName() == CKwString("def_channel_alluser")) {
            m_nAllUserChannel = channel.GetChannelId().GetBuffer();
        }
    }
}

// Each document gets the remote view and at most one on-screen view, chosen by its type, so the
// type must be settled before this call.
void CDsApplication::RegisterViews(CDsDocument* aDocument)
{
    aDocument->AddView(m_pRemoteView.get());
    CDsViewBase* shown = aDocument->GetType() == kDsDocPresentation ? m_pPptView : m_pDocView;
    if (shown != nullptr)
        aDocument->AddView(shown);
}

// Drops all documents but keeps the application in use, unlike Destroy. All plain pointers are
// cleared before the list is emptied.
void CDsApplication::DiscardAllDocuments()
{
    for (const auto& doc : m_DocMgr.Documents())
        ForgetDocument(doc.get());
    m_MasterDoc.SetMasterDoc(nullptr);
    m_DocMgr.RemoveAll();
}

void CDsApplication::RemoveDocument(uint32_t aDocID)
{
    CDsDocument* doc = m_DocMgr.FindDocument(aDocID);
    if (doc == nullptr)
        return;
    ForgetDocument(doc);
    m_DocMgr.RemoveDocumentComplete(aDocID);
}

// Clears the pointers to a document that is about to go, but does not remove it. Call it before
// any removal, as RemoveDocument does.
void CDsApplication::ForgetDocument(CDsDocument* aDocument)
{
    if (m_MasterDoc.GetMasterDoc() == aDocument)
        m_MasterDoc.SetMasterDoc(nullptr);
    // The views must not keep a document that goes.
    if (m_pWbView != nullptr && m_pWbView->m_pMasterDoc == aDocument)
        m_pWbView->SetMasterDoc(nullptr);
    // m_pDocView may be the whiteboard view handled above; its pointer is then null already and
    // the test skips it.
    for (CDsViewBase* view : {m_pDocView, m_pPptView})
        if (view != nullptr && view->m_pMasterDoc == aDocument)
            view->m_pMasterDoc = nullptr;
}

bool CDsApplication::IsInSubConference(uint32_t aDocID) const
{
    return std::find(m_SubConfDocs.begin(), m_SubConfDocs.end(), aDocID) != m_SubConfDocs.end();
}

// Creates a document with its id from the start, adds the views and sends NEW_DOC. Pages and
// END_DOC are left to the caller.
CDsDocument* CDsApplication::CreateLocalDocument(uint32_t aType, const std::string& aFileName,
                                                 const std::string& aTitle)
{
    CDsDocument* doc = m_DocMgr.CreateDocument(m_pRemoteView->AllocFileHandle(), aType, aFileName);
    doc->m_nOwnerNode = m_nNodeID;
    doc->m_bLocal = 1;
    doc->m_bWhiteboard = aType == kDsDocWhiteboard ? 1 : 0;
    doc->m_strTitle = aTitle;
    RegisterViews(doc);
    CDsDocCmd cmd(CMD_DOC_NEW_DOC);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_pObject = doc;
    doc->OnCommand(cmd);
    return doc;
}

// Tells the others where the presenter's view now stands; for anybody else it does nothing. The
// command goes straight to the remote view, so the on-screen view that has just moved does not get
// it back.
void CDsApplication::OnViewMoved()
{
    CDsDocument* doc = GetMasterDoc();
    if (doc == nullptr || !IsPresenter() || m_pRemoteView == nullptr)
        return;
    CDsDocCmd cmd(CMD_DOC_VIEW_SYNC);
    cmd.m_nDocID = doc->GetDocID();
    cmd.m_pObject = doc;
    m_pRemoteView->OnCmdMessage(cmd);
}
