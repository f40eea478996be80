#include "CDsPptProvider.h"

#include <cstring>

#include "CDsApplication.h"
#include "CDsDocument.h"
#include "CDsPage.h"
#include "CDsRemoteView.h"
#include "DsCommands.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

constexpr int kDsQdxViewer = 2;

// The engine's units in host order: version 1, the type, then the fields.
class CUnitWriter
{
public:
    explicit CUnitWriter(uint16_t aType)
    {
        Byte(1);
        Word(aType);
    }
    CUnitWriter& Byte(uint8_t aValue) { return Put(&aValue, 1); }
    CUnitWriter& Word(uint16_t aValue) { return Put(&aValue, 2); }
    CUnitWriter& DWord(uint32_t aValue) { return Put(&aValue, 4); }
    CUnitWriter& Part(const void* aData, uint32_t aLength)
    {
        DWord(aData != nullptr ? aLength : 0);
        return aData != nullptr ? Put(aData, aLength) : *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    CUnitWriter& Put(const void* aData, size_t aLength)
    {
        const uint8_t* p = static_cast<const uint8_t*>(aData);
        m_Bytes.insert(m_Bytes.end(), p, p + aLength);
        return *this;
    }
    std::vector<uint8_t> m_Bytes;
};

// Reads what the engine raises; every read checks what is left.
class CUnitReader
{
public:
    CUnitReader(const uint8_t* aData, size_t aLength) : m_pData(aData), m_nLeft(aLength) {}
    bool Get(void* aOut, size_t aLength)
    {
        if (aLength > m_nLeft)
            return false;
        std::memcpy(aOut, m_pData, aLength);
        m_pData += aLength;
        m_nLeft -= aLength;
        return true;
    }
    // The state of a page: taken only when its length is exactly that of a state.
    bool State(const uint8_t*& aState)
    {
        aState = nullptr;
        uint32_t length = 0;
        if (!Get(&length, 4) || length > m_nLeft)
            return false;
        if (length == kDsEngineStateSize)
            aState = m_pData;
        m_pData += length;
        m_nLeft -= length;
        return true;
    }

private:
    const uint8_t* m_pData;
    size_t m_nLeft;
};

} // namespace

CDsPptProvider::~CDsPptProvider()
{
    UnInitialize();
}

void CDsPptProvider::CreatePptProvider(HWND aParent)
{
    char program[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, program, sizeof(program));
    std::string path(program, n < sizeof(program) ? n : 0);
    size_t cut = path.find_last_of('\\');
    if (cut == std::string::npos)
        return;
    m_hModule = LoadLibraryA((path.substr(0, cut + 1) + "QDX.dll").c_str());
    if (m_hModule == nullptr)
        return;
    auto instance = reinterpret_cast<PFN_DsQdxInstance>(GetProcAddress(m_hModule, "Instance"));
    auto destroy = reinterpret_cast<PFN_DsQdxDestroy>(GetProcAddress(m_hModule, "Destroy"));
    CreateWith(instance, destroy, aParent);
}

void CDsPptProvider::CreateWith(PFN_DsQdxInstance aInstance, PFN_DsQdxDestroy aDestroy, HWND aParent)
{
    m_pfnInstance = aInstance;
    m_pfnDestroy = aDestroy;
    if (m_pfnInstance == nullptr)
        return;
    KW_INFO_TRACE(
        "PptTrace: CDsPptProvider::CreatePptProvider, QDXInstance begin, hWnd = " << static_cast<void*>(aParent));
    m_pEngine = m_pfnInstance(aParent, kDsQdxViewer);
    KW_INFO_TRACE("PptTrace: CDsPptProvider::CreatePptProvider, QDXInstance End, m_pProvider = "
                  << static_cast<void*>(m_pEngine));
    if (m_pEngine != nullptr)
        m_pEngine->SetSink(this);
}

void CDsPptProvider::UnInitialize()
{
    if (m_pEngine != nullptr && m_pfnDestroy != nullptr) {
        KW_INFO_TRACE("PptTrace: CDsPptProvider::~UnInitialize, QDXDestoryInstance begin");
        m_pfnDestroy(m_pEngine);
        KW_INFO_TRACE("PptTrace: CDsPptProvider::~UnInitialize, QDXDestoryInstance end");
    }
    m_pEngine = nullptr;
    if (m_hModule != nullptr) {
        FreeLibrary(m_hModule);
        m_hModule = nullptr;
    }
}

int CDsPptProvider::Send(const std::vector<uint8_t>& aUnit)
{
    return m_pEngine->PduProcess(0, static_cast<int>(aUnit.size()), aUnit.data());
}

int CDsPptProvider::ActiveDocument(uint32_t aDocID)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ActiveDocument enter,  dwID = " << aDocID);
    int rv = Send(CUnitWriter(kDsQdxTypeDocument).DWord(aDocID).Byte(1).Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ActiveDocument end,  nRet = " << rv);
    return rv;
}

int CDsPptProvider::BeginImportData(uint32_t aDocID, uint32_t aPageCount, const std::string& aName)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::BeginImportData enter. dwID = " << aDocID
                                                                             << ", nPageCount = " << aPageCount);
    int rv = Send(CUnitWriter(kDsQdxNewDoc)
                      .DWord(aDocID)
                      .Word(static_cast<uint16_t>(aPageCount))
                      .Part(aName.data(), static_cast<uint32_t>(aName.size()))
                      .Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::BeginImportData end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::HandleEndDoc(uint32_t aDocID)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandleEndDoc enter. dwID = " << aDocID);
    int rv = Send(CUnitWriter(kDsQdxEndDoc).DWord(aDocID).Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandleEndDoc end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::HandleCloseDoc(uint32_t aDocID)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandleCloseDoc enter. dwID = " << aDocID);
    int rv = Send(CUnitWriter(kDsQdxTypeDocument).DWord(aDocID).Byte(3).Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandleCloseDoc end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::ImportPageData(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aData, uint32_t aSize)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ImportPageData enter. dwID = " << aDocID << ", nPageID = " << aPageNo
                                                                            << ", dwDataSize = " << aSize);
    int rv =
        Send(CUnitWriter(kDsQdxNewPage).DWord(aDocID).Word(static_cast<uint16_t>(aPageNo)).Part(aData, aSize).Bytes());
    if (rv != 0) {
        KW_INFO_TRACE("PptTrace: CDsPptProvider::ImportPageData error. nRet = " << rv);
        return rv;
    }
    CDsDocument* master = m_pOwner->GetMasterDoc();
    if (master == nullptr || master->GetDocID() != aDocID || master->GetCurrentPageNo() != static_cast<int>(aPageNo))
        return rv;
    CDsPage* page = master->GetPage(static_cast<int>(aPageNo));
    if (page == nullptr)
        return rv;
    const uint8_t* state = page->GetPageChangeState();
    rv = Send(CUnitWriter(kDsQdxPageChange)
                  .DWord(aDocID)
                  .Word(static_cast<uint16_t>(aPageNo))
                  .Part(state, kDsEngineStateSize)
                  .Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ImportPageData end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::PageChange(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::PageChange enter. dwID = " << aDocID << ", dwPageNo = " << aPageNo);
    if (CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aDocID))
        if (CDsPage* page = doc->GetPage(static_cast<int>(aPageNo)))
            page->SetPageChangeState(aState);
    int rv = Send(CUnitWriter(kDsQdxPageChange)
                      .DWord(aDocID)
                      .Word(static_cast<uint16_t>(aPageNo))
                      .Part(aState, kDsEngineStateSize)
                      .Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::PageChange end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::GetCurrentPageInfo(uint32_t aKind)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::GetCurrentPageInfo enter. nParam = " << aKind);
    int rv = Send(CUnitWriter(kDsQdxGetCurrentPageInfo).DWord(aKind).Bytes());
    KW_INFO_TRACE("PptTrace: CDsPptProvider::GetCurrentPageInfo end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::ChangeSize(const RECT& aRect)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ChangeSize enter. rc.left = " << aRect.left << ", rc.top = " << aRect.top
                                                                           << ", rc.right = " << aRect.right
                                                                           << ", rc.bottom = " << aRect.bottom);
    RECT rect = aRect;
    int rv = m_pEngine->SetOption(QDX_API_OPTION_TYPE_PARENTWND_SIZE, 0, reinterpret_cast<ULONG_PTR>(&rect));
    KW_INFO_TRACE("PptTrace: CDsPptProvider::ChangeSize end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::CanControl(int aAllowed)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::CanControl enter. bCanSelfControl = " << aAllowed);
    int flag = aAllowed;
    int rv = m_pEngine->SetOption(QDX_API_OPTION_TYPE_CANCONTROL, 0, reinterpret_cast<ULONG_PTR>(&flag));
    KW_INFO_TRACE("PptTrace: CDsPptProvider::CanControl end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::SavePptPage(uint32_t aDocID, const std::string& aPath)
{
    if (m_pEngine == nullptr)
        return -1;
    KW_INFO_TRACE("PptTrace: CDsPptProvider::SavePptPage enter. dwID = " << aDocID << ", lpPPTFilePath = " << aPath);
    QDXCommandArgs args{aDocID, static_cast<DWORD>(aPath.size()), aPath.c_str()};
    int rv = m_pEngine->Command(QDX_API_COMMAND_TYPE_SAVEDOC, sizeof(args), &args);
    KW_INFO_TRACE("PptTrace: CDsPptProvider::SavePptPage end. nRet = " << rv);
    return rv;
}

int CDsPptProvider::OnPduProcess(int aFlag, int aLength, const void* aData)
{
    KW_INFO_TRACE("PptTrace: CDsPptProvider::OnPduProcess. FLAG:" << aFlag << " SIZE:" << aLength);
    if (aData == nullptr || aLength < 0)
        return -1;
    CUnitReader in(static_cast<const uint8_t*>(aData), static_cast<size_t>(aLength));
    uint8_t version = 0;
    uint16_t type = 0;
    uint32_t doc = 0;
    uint16_t page = 0;
    if (!in.Get(&version, 1) || !in.Get(&type, 2))
        return 0;
    const bool fields = in.Get(&doc, 4) && in.Get(&page, 2);
    const uint8_t* state = nullptr;
    switch (type) {
    case kDsQdxPageChange:
        if (fields && in.State(state))
            HandlePageChangePdu(doc, page, state);
        break;
    case kDsQdxCurrentPageInfo: {
        uint32_t kind = 0;
        if (fields && in.Get(&kind, 4) && in.State(state))
            HandlePageInfoPdu(doc, page, kind, state);
        break;
    }
    case kDsQdxPageRequest:
        if (fields)
            HandlePageRequestPdu(doc, page);
        break;
    default:
        break;
    }
    return 0;
}

void CDsPptProvider::HandlePageChangePdu(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState)
{
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandlePageChangePdu.");
    // The state belongs to the page of the unit's own document.
    CDsDocument* doc = m_pOwner->m_DocMgr.FindDocument(aDocID);
    CDsPage* page = doc != nullptr ? doc->GetPage(static_cast<int>(aPageNo)) : nullptr;
    if (page != nullptr)
        page->SetPageChangeState(aState);
    CDsDocument* master = m_pOwner->GetMasterDoc();
    if (master == nullptr || master != doc)
        return;
    CDsDocCmd cmd(CMD_DOC_PAGE_CHANGE);
    cmd.m_nDocID = aDocID;
    cmd.m_nPageNo = aPageNo;
    cmd.m_pObject = const_cast<uint8_t*>(aState);
    cmd.m_nParam = aState != nullptr ? kDsEngineStateSize : 0;
    cmd.m_nFlag = 1;
    master->OnCommand(cmd);
}

void CDsPptProvider::HandlePageInfoPdu(uint32_t aDocID, uint32_t aPageNo, uint32_t aKind, const uint8_t* aState)
{
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandlePageInfoPdu. enumGetCurrentInfo = " << aKind);
    m_pOwner->GetRemoteView()->OnGetCurrentPageInfo(aDocID, aPageNo, aState, aState != nullptr ? kDsEngineStateSize : 0,
                                                    aKind);
}

void CDsPptProvider::HandlePageRequestPdu(uint32_t aDocID, uint32_t aPageNo)
{
    KW_INFO_TRACE("PptTrace: CDsPptProvider::HandlePageRequestPdu. Doc = " << aDocID << ", Page = " << aPageNo);
    m_pOwner->GetRemoteView()->OnRequestPageData(aDocID, aPageNo);
}
