#pragma once
// The component's end of its shared-data session: it frames and sends every unit, applies the units others send,
// moves page data through the session's block store, keeps what could not be done before the link was ready,
// and uploads the local state when the server's enrol information arrives. User-interface thread only.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "CDsParkedUnit.h"
#include "CDsSessionSink.h"
#include "CDsViewBase.h"

class CDsApplication;
class CDsDocument;
class CDsIDObject;
class CDsPage;
class CDsPduBase;
class CDsPduSyncV25;
class CZMArchive;

// A block or a unit that could not be sent yet.
struct CDsPendingSend
{
    uint8_t m_nKind = 0; // 0 a shared-data block, 1 a unit
    uint32_t m_nFile = 0; // or the destination of a unit
    uint32_t m_nBlock = 0;
    std::string m_Bytes;
};

struct CDsPendingRetrieve
{
    uint32_t m_nFile = 0;
    uint32_t m_nBlock = 0;
    uint32_t m_nPriority = 0;
};

// What one removed annotation leaves for its announcement.
struct CDsAnnotationRemoved
{
    uint32_t m_nSerial = 0;
    CDsPage* m_pPage = nullptr;
};

// What the crypt buffer holds.
constexpr uint32_t kDsCryptBufferSize = 2097152;
// What a cipher may add to its input.
constexpr uint32_t kDsCipherBlock = 16;
// Retrieve priorities.
constexpr uint32_t kDsRetrieveUrgent = 0;
constexpr uint32_t kDsRetrieveHigh = 1;
constexpr uint32_t kDsRetrieveNormal = 2;

class CDsRemoteView : public CDsViewBase
{
public:
    explicit CDsRemoteView(CDsApplication* aOwner);
    ~CDsRemoteView() override;
    CDsRemoteView(const CDsRemoteView&) = delete;
    CDsRemoteView& operator=(const CDsRemoteView&) = delete;

    void OnCmdMessage(CDsDocCmd& aCmd) override;
    void OnDocNotify(CDsDocCmd& aCmd) override;

    // Holds aClient with a reference (the one before is released).
    void SetSessionClient(ISessionClient* aClient);
    ISessionClient* GetSessionClient() const { return m_pSessionClient; }
    CDsSessionSink* GetSink() { return &m_Sink; }

    // Session events (through the sink).
    void OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID);
    void OnDetach(int aReason);
    void OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aUserID);
    void OnRetrieveShareDataConfirm(uint32_t aFile, uint32_t aBlock, const uint8_t* aData, uint32_t aLength);

    // -1 without bytes, else 1.
    int TranslatePDU(uint32_t aSource, const uint8_t* aData, uint32_t aLength);
    void UploadMyDataToServer();
    uint32_t AllocFileHandle();

    // Outgoing announcements.
    void HandleNewDocument(CDsDocument* aDoc);
    void HandleNewPage(CDsPage* aPage);
    void HandleChangeDocument(CDsDocument* aDoc);
    void HandleCloseDocument(CDsDocument* aDoc, CDsDocument* aNext);
    void HandleDocPageChange(CDsPage* aPage, const CDsDocCmd& aCmd);
    void HandleAnnotation(CDsIDObject* aObject);
    void HandleDeleteAnnotation(const CDsAnnotationRemoved* aRemoved);
    void HandleClearAnnotation(CDsPage* aPage, uint32_t aFlag, bool aMineOnly);
    void Create_Pdu_SyncV25(CDsDocument* aDoc, uint32_t aParam);
    void OnGetCurrentPageInfo(uint32_t aDocID, uint32_t aPageNo, const uint8_t* aState, uint32_t aLength,
                              uint32_t aKind);
    void SendSubConfTransfer(const std::vector<uint32_t>& aDocs, const std::string& aFirst, uint32_t aFirstA,
                             uint32_t aFirstB, const std::string& aSecond, uint32_t aSecondA, uint32_t aSecondB);

    // Block transfer.
    void Handle_RequstBlockData(CDsPage* aPage);
    void Handle_RequestBlockDataExceptCurrentPage(CDsPage* aPage, int aCurrentPageNo);
    void OnRequestPageData(uint32_t aDocID, uint32_t aPageNo);

    // 0 with the output in the crypt buffer; refused when the output might not fit it.
    int EncryptData(const uint8_t* aIn, uint32_t aLength, uint32_t& aOutLength);
    int DecryptData(const uint8_t* aIn, uint32_t aLength, uint32_t& aOutLength);
    const uint8_t* GetCryptBuffer() const { return m_pCryptBuffer.get(); }

    uint32_t IsIdle() const { return m_bIdle; }
    const std::list<CDsPendingSend>& PendingSends() const { return m_PendingSends; }
    const std::list<CDsPendingRetrieve>& PendingRetrieves() const { return m_PendingRetrieves; }
    size_t ParkedCount() const { return m_Parked.size(); }

    // The units that the dispatcher reads whole.
    void ApplyUnit(CDsPduBase& aPdu, CZMArchive& aArchive, uint32_t aSource, bool aFromEnroll, int aEnrollType);
    void ApplyDiscard(uint32_t aSource);

private:
    friend class CDsSessionSink;

    // The encoded unit followed by aExtra.
    static std::string Encode(CDsPduBase& aPdu, const uint8_t* aExtra = nullptr, uint32_t aExtraLength = 0);
    int SendTo(uint32_t aDst, const std::string& aBytes);
    int Broadcast(CDsPduBase& aPdu) { return SendTo(BroadcastDest(), Encode(aPdu)); }
    uint32_t BroadcastDest() const;
    void Park(uint32_t aNode, const std::string& aBytes);
    bool IsOwner(const CDsDocument* aDoc) const;
    uint32_t OwnNode() const;
    // The position fields of a synchronisation unit from a document and its page.
    static void FillPosition(CDsPduSyncV25& aPdu, const CDsDocument* aDoc, const CDsPage* aPage);
    static void AttachState(CDsPduSyncV25& aPdu, const CDsPage* aPage);
    void RequestBlock(uint32_t aFile, uint32_t aBlock, uint32_t aPriority, uint32_t aQueuedPriority);
    void UploadPageBlocks(CDsPage* aPage);
    void SendOrQueueBlock(uint32_t aFile, uint32_t aBlock, const std::string& aBytes, bool aFirst, bool& aSent);
    void PrefetchAll(CDsPage* aPage);
    void FlushPending();
    void BroadcastPage(CDsPage* aPage);

    // Incoming handlers.
    void Handle_Pdu_Document(class CDsPduPDDocumentV25& aPdu, bool aFromEnroll);
    void Handle_Pdu_Page(class CDsPduPDPage& aPdu, bool aFromEnroll, bool aV25);
    void Handle_Pdu_Annotation(class CDsPduAnnotation& aPdu, const uint8_t* aObject, uint32_t aLength,
                               uint32_t* aConsumed);
    void Handle_Pdu_SyncV25(CDsPduSyncV25& aPdu, uint32_t aSource);
    void Handle_Pdu_EnrollServerInfo(class CDsPduEnrollServerInfo& aPdu);
    void ApplyZoom(CDsDocument* aDoc, int aZoom);

    CDsApplication* m_pOwner;
    CDsSessionSink m_Sink;
    ISessionClient* m_pSessionClient = nullptr;
    std::list<CDsPendingSend> m_PendingSends;
    std::list<CDsPendingRetrieve> m_PendingRetrieves;
    std::list<std::unique_ptr<CDsParkedUnit>> m_Parked;
    uint32_t m_bIdle = 1;
    std::unique_ptr<uint8_t[]> m_pCryptBuffer;
    // The data type of the enrol information being walked (0: none).
    int m_nEnrollType = 0;
};
