#pragma once
// The host of the page-document engine for presentations: it loads the engine in viewer mode, keeps it in step
// with the component's documents through the engine's synchronisation units, and turns the units the engine
// raises into the component's own. Every operation answers -1 without an engine. User-interface thread.
#include <cstdint>
#include <string>
#include <vector>

#include "KwGdiTypes.h"
#include "QDXProvider.h"

class CDsApplication;

typedef IQDXProvider* (*PFN_DsQdxInstance)(HWND aParent, int aMode);
typedef int (*PFN_DsQdxDestroy)(IQDXProvider* aProvider);

// The engine's units.
constexpr uint16_t kDsQdxNewDoc = 100;
constexpr uint16_t kDsQdxNewPage = 101;
constexpr uint16_t kDsQdxEndDoc = 102;
constexpr uint16_t kDsQdxTypeDocument = 110;
constexpr uint16_t kDsQdxPageChange = 120;
constexpr uint16_t kDsQdxGetCurrentPageInfo = 121;
constexpr uint16_t kDsQdxCurrentPageInfo = 122;
constexpr uint16_t kDsQdxPageRequest = 123;
// The page-change state the engine hands around.
constexpr uint32_t kDsEngineStateSize = 8;

class CDsPptProvider : public IQDXProviderSink
{
public:
    explicit CDsPptProvider(CDsApplication* aOwner) : m_pOwner(aOwner) {}
    ~CDsPptProvider() override;
    CDsPptProvider(const CDsPptProvider&) = delete;
    CDsPptProvider& operator=(const CDsPptProvider&) = delete;

    int OnPduProcess(int aFlag, int aLength, const void* aData) override;
    int OnCallBackResult(int, int, const char*) override { return 0; }

    // The engine library beside the program, in viewer mode under aParent.
    void CreatePptProvider(HWND aParent);
    // The same over entry points already bound (an engine linked in, or a double).
    void CreateWith(PFN_DsQdxInstance aInstance, PFN_DsQdxDestroy aDestroy, HWND aParent);
    void UnInitialize();
    bool HasEngine() const { return m_pEngine != nullptr; }

    int ActiveDocument(uint32_t aDocID);
    int BeginImportData(uint32_t aDocID, uint32_t aPageCount, const std::string& aName);
    int HandleEndDoc(uint32_t aDocID);
    int HandleCloseDoc(uint32_t aDocID);
    int ImportPageData(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aData, uint32_t aSize);
    // aState: the 8 state bytes, or NULL.
    int PageChange(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState);
    int GetCurrentPageInfo(uint32_t aKind);
    int ChangeSize(const RECT& aRect);
    int CanControl(int aAllowed);
    int SavePptPage(uint32_t aDocID, const std::string& aPath);

private:
    int Send(const std::vector<uint8_t>& aUnit);
    void HandlePageChangePdu(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState);
    void HandlePageInfoPdu(uint32_t aDocID, uint32_t aPageNo, uint32_t aKind, const uint8_t* aState);
    void HandlePageRequestPdu(uint32_t aDocID, uint32_t aPageNo);

    CDsApplication* m_pOwner;
    IQDXProvider* m_pEngine = nullptr;
    PFN_DsQdxInstance m_pfnInstance = nullptr;
    PFN_DsQdxDestroy m_pfnDestroy = nullptr;
    HMODULE m_hModule = nullptr;
};
