/*
 * Runs the client side of one conference session: enrolling, sending and receiving data, and
 * leaving. Enroll may first wait for a data connection or share-data group; their results lead to
 * SendEnrollRequest, and OnEnrollConfirm sets the status that sends depend on. Outgoing data
 * passes from SendData to the conference thread, then through optional encryption to the
 * conference, while incoming events go to the sink. CConfSDSession adds file sharing on top of a
 * file service. CreateConfSession picks the class by session type. m_security is one scratch
 * buffer shared by encryption and decryption, so its content lasts until the next such call.
 */
#include "ConfSession.h"

#include <cstring>
#include <new>

#include "ConfSessError.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "KwThreadManager.h"
#include "QuenSvrConfApplicationData.h"
#include "QuenSvrEnrollSessionRqstPdu.h"
#include "QuenSvrQueryUserIdRqstPdu.h"
#include "QuenSvrUpdateConfChannelPdu.h"
#include "QuenSvrUpdateConfResourcePdu.h"
#include "QuenSvrUpdateSessUserStatusPdu.h"
#include "QuenSvrUserDetachRqstPdu.h"

namespace {

// A send moved onto another thread: the session, the values and a private copy of the bytes.
class CConfSendEvent : public IKwEvent
{
public:
    // The reference in m_sendobj keeps the session alive while the event waits in a queue. The
    // event has no bytes until Copy succeeds.
    CConfSendEvent(CConfSession* aSession, const CQuenSID& aDst, DATA_Priority aPriority, DWORD aFlag)
        : m_sendobj(aSession), m_dst(aDst), m_priority(aPriority), m_flag(aFlag), m_pData(NULL)
    {}
    ~CConfSendEvent() override
    {
        if (m_pData) {
            delete m_pData;
        }
    }
    // False means the allocation failed; the event must then not be queued.
    bool Copy(DWORD aLength, const char* aData)
    {
        m_pData = new (std::nothrow) CKwMessageBlock(aLength);
        if (!m_pData) {
            return false;
        }
        m_pData->Write(aData, aLength);
        return true;
    }
    int OnEventFire() override
    {
        if (!m_sendobj.Get() || !m_pData) {
            KwAssertFailed(__FILE__, __LINE__, "m_sendobj && m_pData");
            return KW_ERROR_INVALID_ARG;
        }
        // SendData takes one pointer and a length, so a chain of blocks is joined first. The
        // status is tested again there: if the session was detached while the event waited, the
        // send ends with KW_ERROR_NOT_CONNECTED.
        const CKwString bytes = m_pData->FlattenChained();
        return m_sendobj->SendData(m_dst, m_priority, m_flag, static_cast<DWORD>(bytes.size()), bytes.data());
    }

private:
    CKwAutoPtr<CConfSession> m_sendobj;
    CQuenSID m_dst;
    DATA_Priority m_priority;
    DWORD m_flag;
    CKwMessageBlock* m_pData;
};

bool OnThread(DWORD aThreadID)
{
    return CKwThreadManager::IsEqualCurrentThread(aThreadID);
}

} // namespace

// ---- CConfSession

CConfSession::CConfSession(CConference* aConference, const CSessionKey& aKey)
    : m_conference(aConference), m_sessSink(NULL), m_key(aKey), m_status(SESSION_STATUS_NONE), m_encrypt(0),
      m_securitySize(0), m_security(NULL), m_enrollFlag(0)
{
    KW_INFO_TRACE_THIS("CConfSession::CConfSession, sess type=" << m_key.nSessionType << ",id=" << m_key.nSessionId);
    // The qualified name states which version runs: a derived override cannot be reached from a
    // constructor. m_security has to be null by now, because SessClearData deletes it.
    CConfSession::SessClearData();
}

CConfSession::~CConfSession()
{
    KW_INFO_TRACE_THIS("CConfSession::~CConfSession, sess type=" << m_key.nSessionType << ",id=" << m_key.nSessionId
                                                                 << ",status=" << m_status);
    // Frees the scratch buffer. The derived part is already destroyed, so this class's version is
    // the one that can run.
    CConfSession::SessClearData();
}

// A call from the wrong thread is reported but not stopped; the caller carries on after the
// assert.
void CConfSession::CheckThread()
{
    if (!OnThread(m_conference->GetThreadID())) {
        KwAssertFailed(__FILE__, __LINE__, "CKwThreadManager::IsEqualCurrentThread(m_conference.GetThreadID())");
    }
}

// Used where a call outside an enrollment is a caller's mistake: it asserts as well as answering
// false. SendData, SetUseStatus and QueryUserID test the status quietly instead.
bool CConfSession::CheckEnrolled()
{
    if (m_status != SESSION_STATUS_ENROLLED) {
        KwAssertFailed(__FILE__, __LINE__, "m_status == SESSION_STATUS_ENROLLED");
        return false;
    }
    return true;
}

// Puts the session back to its state before enrolling. The sink, the key and m_serverID are kept,
// so Enroll can be called again without OpenWith and still has a server to address. Encryption
// goes back to off and must be set again with SetOpt after a detach.
void CConfSession::SessClearData()
{
    KW_INFO_TRACE_THIS("CConfSession::SessClearData, ");
    m_status = SESSION_STATUS_NONE;
    m_roster = CSessRosterInfo();
    m_topID = CQuenSID();
    m_encrypt = 0;
    m_enrollFlag = 0;
    m_securitySize = 0;
    // Pointer and size are reset together: CryptData_i trusts m_securitySize and would write
    // through a null buffer if the old size stayed.
    delete[] m_security;
    m_security = NULL;
}

// m_serverID is the address of the enroll and detach requests, m_topID that of the resource,
// channel and user queries.
void CConfSession::SetServerIDs(const CQuenSID& aServerID, const CQuenSID& aTopServerID)
{
    m_serverID = aServerID;
    m_topID = aTopServerID;
}

int CConfSession::OpenWith(ISessionClientSink* aSink)
{
    KW_INFO_TRACE_THIS("CConfSession::OpenWith, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                            << ",sink=" << static_cast<const void*>(aSink));
    CheckThread();
    // Has to be set before Enroll: without a sink SendEnrollRequest answers KW_ERROR_NOT_CONNECTED
    // and sends nothing.
    m_sessSink = aSink;
    return KW_OK;
}

int CConfSession::Enroll(WORD aNumberResource, CQuenResource* /*aResources*/, const CSessRosterInfo& aRoster,
                         DWORD aFlag)
{
    KW_INFO_TRACE_THIS("CConfSession::Enroll, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                          << ",numberResource=" << aNumberResource
                                                          << ",enrollFlag=" << aFlag);
    CheckThread();
    // A session that is enrolled or still connecting cannot enroll again; it has to be detached
    // first.
    if (m_status != SESSION_STATUS_NONE && m_status != SESSION_STATUS_DETACHED) {
        KwAssertFailed(__FILE__, __LINE__, "SESSION_STATUS_NONE == m_status || SESSION_STATUS_DETACHED == m_status");
        return KW_ERROR_NOT_CONNECTED;
    }
    PrepareEnroll();
    m_roster = aRoster;
    // The caller's roster supplies the other values, but the user is the conference's own,
    // whatever the caller filled in.
    m_roster.SetUserId(m_conference->GetUserInfo().GetUserId());
    m_enrollFlag = aFlag;
    // The status is set before the conference is asked, because OnDataConnection and
    // OnSharedataGroup ignore a result that arrives in another status, and the result may come
    // before the call returns. A session that needs a data connection takes this branch and does
    // not ask for a group here.
    if (IsNeedDataConnection()) {
        m_status = SESSION_STATUS_DATA_CONNECTING;
        return m_conference->CreateDataConnection(this);
    }
    if (IsNeedSharedataGroup()) {
        m_status = SESSION_STATUS_SDGP_CONNECTING;
        return m_conference->CreateSharedataGroup(this);
    }
    return SendEnrollRequest(KW_OK);
}

int CConfSession::OnDataConnection(int aResult)
{
    KW_INFO_TRACE_THIS("CConfSession::OnDataConnection, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                    << ": nResult=" << aResult);
    // A result that comes after the session was detached, or a second one, is reported and
    // dropped. KW_OK is returned since there is no enrollment left to fail.
    if (m_status != SESSION_STATUS_DATA_CONNECTING) {
        KwAssertFailed(__FILE__, __LINE__, "m_status == SESSION_STATUS_DATA_CONNECTING");
        return KW_OK;
    }
    return SendEnrollRequest(aResult);
}

int CConfSession::OnSharedataGroup(int aResult)
{
    KW_INFO_TRACE_THIS("CConfSession::OnSharedataGroup, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                    << ": nResult=" << aResult);
    if (m_status != SESSION_STATUS_SDGP_CONNECTING) {
        KwAssertFailed(__FILE__, __LINE__, "m_status == SESSION_STATUS_SDGP_CONNECTING");
        return KW_OK;
    }
    return SendEnrollRequest(aResult);
}

// Common end of the three ways into enrollment: directly from Enroll, or after a data connection
// or a group. A failed preparation is told to the sink as a failed enrollment, and KW_OK is
// returned so that the caller does not handle it a second time. For example, aResult 40100 sets
// the status to SESSION_STATUS_NONE and reaches the sink as 40100 with empty identifiers.
int CConfSession::SendEnrollRequest(int aResult)
{
    if (!m_sessSink) {
        KwAssertFailed(__FILE__, __LINE__, "m_sessSink");
        return KW_ERROR_NOT_CONNECTED;
    }
    if (aResult != KW_OK) {
        OnEnrollConfirm(aResult, CQuenSID(), CQuenSID(), CQuenSID());
        return KW_OK;
    }
    // Set before the send, so a confirmation handled during it finds the request already recorded.
    m_status = SESSION_STATUS_ENROLL_REQUEST;
    CQuenSvrEnrollSessionRqstPdu pdu(m_conference->GetUserInfo().GetUserId(), m_serverID, m_key, m_roster,
                                     m_enrollFlag);
    return m_conference->SendData(&pdu, 1, 1);
}

// Leaving by the client's own wish: the sink is not called, unlike in OnDetach. The server is told
// only when the session is enrolled and the reason is not SESS_DETACH_LOCAL; the local clean-up
// runs in every case.
int CConfSession::Detach(int aReason)
{
    KW_INFO_TRACE_THIS("CConfSession::Detach, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                          << ",reason=" << aReason);
    CheckThread();
    if (m_status == SESSION_STATUS_ENROLLED && aReason != SESS_DETACH_LOCAL) {
        CQuenSvrUserDetachRqstPdu pdu(m_roster.GetUserId(), m_serverID, aReason);
        // The session goes here either way; unsent, the request leaves the server to end it with the connection.
        int rv = m_conference->SendData(&pdu, 1, 1);
        if (KW_FAILED(rv))
            KW_WARNING_TRACE_THIS("CConfSession::Detach, detach request not sent. rv=" << rv);
    }
    // The request above reads the user from m_roster, and the conference is given this session
    // while its data is still whole, so clearing comes last.
    m_conference->RemoveSessionChannels(this);
    SessClearData();
    return KW_OK;
}

int CConfSession::UpdateResource(WORD aCount, CUpdateResource* aResources)
{
    KW_INFO_TRACE_THIS("CConfSession::UpdateResource, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                  << ",numberResource=" << aCount);
    CheckThread();
    if (!CheckEnrolled()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // An update of no resources, or a null array, is refused before a unit is built.
    KW_ASSERTE_RETURN(aCount && aResources, KW_ERROR_INVALID_ARG);
    CQuenSvrUpdateSessResourcePdu pdu(m_roster.GetUserId(), m_topID, aCount, aResources);
    return m_conference->SendData(&pdu, 1, 1);
}

int CConfSession::UpdateChannel(WORD aCount, CUpdateChannel* aChannels)
{
    KW_INFO_TRACE_THIS("CConfSession::UpdateChannel, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                 << ",numberChannel=" << aCount);
    CheckThread();
    if (!CheckEnrolled()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    KW_ASSERTE_RETURN(aCount && aChannels, KW_ERROR_INVALID_ARG);
    for (WORD i = 0; i < aCount; ++i) {
        // Written into the caller's array, so that the conference's own record and the request to
        // the server both name this user as the channel's owner.
        aChannels[i].m_Id = m_roster.GetUserId();
    }
    // The conference's record is changed at once, without waiting for an answer from the server.
    m_conference->UpdateSessionChannel(this, aCount, aChannels, 0, 1);
    CQuenSvrUpdateSessChannelPdu pdu(m_roster.GetUserId(), m_topID, aCount, aChannels);
    return m_conference->SendData(&pdu, 1, 1);
}

int CConfSession::SetUseStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID, const CQuenSID& aSecondID)
{
    KW_INFO_TRACE_THIS("CConfSession::SetUseStatus, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                << ",old=" << aOldStatus << ",new=" << aNewStatus
                                                                << ",nodeID=" << aUserID << ",dstID=" << aSecondID);
    CheckThread();
    // Not being enrolled is an ordinary answer here and in QueryUserID, without the assert that
    // CheckEnrolled raises.
    if (m_status != SESSION_STATUS_ENROLLED) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CQuenSvrUpdateSessUserStatusPdu pdu(m_roster.GetUserId(), aSecondID, aUserID, aOldStatus, aNewStatus);
    return m_conference->SendData(&pdu, 1, 1);
}

int CConfSession::QueryUserID(const CQuenSID& aUserID)
{
    KW_INFO_TRACE_THIS("CConfSession::QueryUserID, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                               << ",nodeID=" << aUserID);
    CheckThread();
    if (m_status != SESSION_STATUS_ENROLLED) {
        return KW_ERROR_NOT_CONNECTED;
    }
    CQuenSvrQueryUserIdRqstPdu pdu(m_roster.GetUserId(), m_topID, aUserID);
    return m_conference->SendData(&pdu, 1, 1);
}

// Moves a send to the thread behind aQueue, or to the conference's own when aQueue is null. The
// bytes are copied, so the caller may reuse aData on return. KW_OK means that the event was
// queued; the result of the later send does not come back to this caller.
int CConfSession::PostSend(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                           const char* aData, IKwEventQueue* aQueue)
{
    CConfSendEvent* pEvent = new (std::nothrow) CConfSendEvent(this, aDstID, aPriority, aDataFlag);
    if (!pEvent) {
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    if (!pEvent->Copy(aLength, aData)) {
        // The event has not been queued yet, so it is still this method's to delete.
        delete pEvent;
        KwAssertFailed(__FILE__, __LINE__, "pEvent");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    if (aQueue) {
        return aQueue->PostEvent(pEvent, IKwEventQueue::EPRIORITY_NORMAL);
    }
    return m_conference->PostSelfEvent(pEvent, TRUE);
}

int CConfSession::SendData(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                           const char* aData)
{
    // Read once: a worker may call while the conference thread changes the status.
    const int status = m_status;
    if (status != SESSION_STATUS_ENROLLED) {
        return KW_ERROR_NOT_CONNECTED;
    }
    if (!aLength || !aData) {
        KwAssertFailed(__FILE__, __LINE__, "length && lpData");
        return KW_ERROR_INVALID_ARG;
    }
    // An invalid destination and an overlong unit are reported, but neither stops the send. A
    // length of 6144 passes without a word, while 6145 logs the warning and goes on.
    if (!aDstID.IsValid()) {
        KwAssertFailed(__FILE__, __LINE__, "destID.IsValid()");
        KW_WARNING_TRACE_THIS("CConfSession::SendData, sess type=" << m_key.nSessionType << ",status=" << status
                                                                   << ": destID=" << aDstID << " is invalid");
    }
    if (aLength > 6144) {
        KW_WARNING_TRACE_THIS("CConfSession::SendData, sess type=" << m_key.nSessionType << ": pdu too long! len="
                                                                   << aLength << ",dataFlag=" << aDataFlag
                                                                   << ",destID=" << aDstID);
    }
    // Encryption waits until the conference thread has the data, because m_security is a single
    // buffer without a lock. The copied bytes in the event are still plain, and SendData is run
    // again for them there.
    if (!OnThread(m_conference->GetThreadID())) {
        return PostSend(aDstID, aPriority, aDataFlag, aLength, aData, NULL);
    }
    return SendOwnThread(aDstID, aPriority, aDataFlag, aLength, aData, m_security, m_securitySize);
}

// The caller names the scratch buffer, and both references are updated when the buffer grows. With
// encryption off the buffer is not touched and aData goes out as it is.
int CConfSession::SendOwnThread(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                const char* aData, char*& aBuffer, DWORD& aBufferSize)
{
    if (!m_encrypt) {
        return SendData_i(aDstID, aPriority, aDataFlag, aLength, aData);
    }
    const char* out = NULL;
    DWORD outLength = 0;
    const int ret = CryptData_i(1, aData, aLength, out, outLength, aBuffer, aBufferSize);
    if (ret != KW_OK) {
        return ret;
    }
    // The length sent is the one the encryption reported, which need not be aLength.
    return SendData_i(aDstID, aPriority, aDataFlag, outLength, out);
}

int CConfSession::SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                             const char* aData)
{
    // The block borrows the bytes, so they must stay valid until SendData returns. This spares a
    // copy for both plain data and data in the scratch buffer.
    CKwMessageBlock data(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenSvrSessApplicationData pdu(m_roster.GetUserId(), aDstID, aPriority, aDataFlag, data);
    return m_conference->SendData(&pdu, aPriority, aDataFlag);
}

// Builds a complete application data unit for a package that is sent later. The caller owns the
// returned chain and frees it with DestroyChained; null means that the copy or the encoding
// failed.
CKwMessageBlock* CConfSession::EncodeUnit(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority,
                                          DWORD aDataFlag, DWORD aLength, const char* aData)
{
    // The package outlives this call: the bytes are copied into a block of its own.
    CKwMessageBlock data(aLength);
    // An empty payload has nothing to write, and the unit is encoded without data.
    if (aLength && data.Write(aData, aLength) != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "data");
        return NULL;
    }
    CQuenSvrSessApplicationData pdu(aSrcID, aDstID, aPriority, aDataFlag, data);
    CKwMessageBlock block(pdu.GetLength());
    if (pdu.Encode(block) != KW_OK) {
        KwAssertFailed(__FILE__, __LINE__, "pdu.Encode");
        return NULL;
    }
    // The block and the payload are locals that end with this call, so a duplicate of the chain is
    // what leaves it.
    CKwMessageBlock* pEncoded = block.DuplicateChained();
    if (!pEncoded) {
        KwAssertFailed(__FILE__, __LINE__, "pEncoded");
    }
    return pEncoded;
}

// Queues a package and sends from the buffer until it is empty or a send fails. A package is
// erased only after its send succeeded. With A, B and C waiting and B refused, A is gone while B
// and C stay for the next call. KW_OK is returned even then, because the new package has been
// taken over by the buffer.
int CConfSession::PushAndDrain(CDropBuffer& aBuffer, CDataPackage* aPackage)
{
    aBuffer.Push(aPackage);
    while (CDataPackage* pNext = aBuffer.Get()) {
        // Preset for the case that no copy can be made: the loop then stops as it does for a
        // refused send, and the package is kept.
        int ret = KW_ERROR_OUT_OF_MEMORY;
        // A send may consume what it is given; the package keeps its own chain until it is sent.
        CKwMessageBlock* pCopy = pNext->GetData() ? pNext->GetData()->DuplicateChained() : NULL;
        if (pCopy) {
            ret = m_conference->SendData(*pCopy, pNext->GetPriority(), pNext->GetDataFlag());
            // The copy is this method's own and is freed whether or not the send worked.
            pCopy->DestroyChained();
        }
        if (ret != KW_OK) {
            break;
        }
        aBuffer.Erase(pNext);
    }
    return KW_OK;
}

// Encrypts or decrypts into a buffer that is kept between calls and grows when the input is longer
// than it. After an input of 100 bytes, one of 60 reuses the 100-byte buffer and one of 200
// replaces it. aOut points into that buffer and is valid until the next call with the same buffer;
// on failure it is null with length 0.
int CConfSession::CryptData_i(int aEncrypt, const char* aIn, DWORD aInLength, const char*& aOut, DWORD& aOutLength,
                              char*& aBuffer, DWORD& aBufferSize)
{
    const char* what = aEncrypt ? "CConfSession::EncryptData_i, " : "CConfSession::DecryptData_i, ";
    aOut = NULL;
    aOutLength = 0;
    if (aBufferSize < aInLength) {
        delete[] aBuffer;
        // Zeroed before the allocation, so that a failed one leaves a null buffer with size 0 and
        // the next call tries again.
        aBufferSize = 0;
        aBuffer = new (std::nothrow) char[aInLength];
        if (!aBuffer) {
            KwAssertFailed(__FILE__, __LINE__, "buff");
            KW_WARNING_TRACE_THIS(what << "SecurityBuffer fail. SESS=" << m_key.nSessionType
                                       << ",RET=" << KW_ERROR_OUT_OF_MEMORY);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        aBufferSize = aInLength;
    }
    // Goes in as the room in the buffer and comes back as the number of bytes produced.
    DWORD length = aBufferSize;
    const int ret = aEncrypt ? m_conference->EncryptData(aIn, aInLength, aBuffer, length)
                             : m_conference->DecryptData(aIn, aInLength, aBuffer, length);
    if (ret != KW_OK) {
        KW_WARNING_TRACE_THIS(what << (aEncrypt ? "EncryptData fail. SESS=" : "DecryptData fail. SESS=")
                                   << m_key.nSessionType << ",RET=" << ret);
        return ret;
    }
    aOut = aBuffer;
    aOutLength = length;
    return KW_OK;
}

int CConfSession::SetOpt(DWORD aType, void* aValue)
{
    KW_INFO_TRACE_THIS("CConfSession::SetOpt, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                          << ",type=" << aType);
    CheckThread();
    if (aType == SESS_OPT_DATA_ENCRYPT) {
        KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
        // Applies to both directions: SendOwnThread and OnReceiveData read the same value. It
        // holds until SessClearData resets it.
        m_encrypt = *static_cast<int*>(aValue);
        return KW_OK;
    }
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CConfSession::GetOpt(DWORD aType, void* aValue)
{
    CheckThread();
    KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
    switch (aType) {
    case SESS_OPT_CONF_4353:
        // This value belongs to the conference and is given out only while the session is
        // enrolled; the two options below can be read at any status.
        if (m_status != SESSION_STATUS_ENROLLED) {
            return KW_ERROR_NOT_CONNECTED;
        }
        return m_conference->GetOption(CONF_OPT_4353, aValue);
    case SESS_OPT_SECURITY_SUPPORTED:
        *static_cast<int*>(aValue) = m_conference->IsDataSecurity() ? 1 : 0;
        return KW_OK;
    case SESS_OPT_DATA_ENCRYPT:
        *static_cast<int*>(aValue) = m_encrypt;
        return KW_OK;
    default:
        return KW_ERROR_NOT_IMPLEMENTED;
    }
}

// Works whatever m_encrypt says and writes into the caller's buffer, so the session's scratch
// buffer is not involved. DecryptData does the same in the other direction.
int CConfSession::EncryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength)
{
    if (!CheckEnrolled()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_conference->EncryptData(aIn, aInLength, aOut, aOutLength);
}

int CConfSession::DecryptData(const char* aIn, DWORD aInLength, char* aOut, DWORD& aOutLength)
{
    if (!CheckEnrolled()) {
        return KW_ERROR_NOT_CONNECTED;
    }
    return m_conference->DecryptData(aIn, aInLength, aOut, aOutLength);
}

// Body for the file sharing calls in the plain session, which has no file service: assert and
// answer KW_ERROR_NOT_IMPLEMENTED. CConfSDSession has versions of its own.
#define KW_SESS_NOT_SERVED(...)                      \
    {                                                \
        KwAssertFailed(__FILE__, __LINE__, "FALSE"); \
        return KW_ERROR_NOT_IMPLEMENTED;             \
    }

// Each KW_SESS_NOT_SERVED() is the whole body of the function named just before it, so this run
// defines ten functions, from OpenWithShareSink to CancelAllRetriveData. A new one needs its
// signature followed by the macro, before the undef.
int CConfSession::OpenWithShareSink(IShareDataSink*) KW_SESS_NOT_SERVED() int CConfSession::AllocFileHandle(DWORD&)
    KW_SESS_NOT_SERVED() int CConfSession::SendShareData(DWORD, DWORD, const char*, DWORD, BOOL)
        KW_SESS_NOT_SERVED() int CConfSession::ResendShareData(DWORD, DWORD)
            KW_SESS_NOT_SERVED() int CConfSession::SetFirstShareData(DWORD, DWORD)
                KW_SESS_NOT_SERVED() int CConfSession::CancelShareData(DWORD, DWORD, DWORD)
                    KW_SESS_NOT_SERVED() int CConfSession::CancelAllShareData(DWORD)
                        KW_SESS_NOT_SERVED() int CConfSession::RetrieveShareData(DWORD, DWORD, DWORD, const CQuenSID&)
                            KW_SESS_NOT_SERVED() int CConfSession::CancelRetriveData(DWORD, DWORD, DWORD)
                                KW_SESS_NOT_SERVED() int CConfSession::CancelAllRetriveData(DWORD, BOOL)
                                    KW_SESS_NOT_SERVED()
#undef KW_SESS_NOT_SERVED

                                        void CConfSession::OnSendShareDataConfirm(const CQuenSID&, DWORD, DWORD, int)
{
    KwAssertFailed(__FILE__, __LINE__, "FALSE");
}

void CConfSession::OnRetrieveShareDataConfirm(const CQuenSID&, DWORD, DWORD, DWORD, const char*)
{
    KwAssertFailed(__FILE__, __LINE__, "FALSE");
}

// Takes the server's answer and also the local failures that SendEnrollRequest passes in. Any
// result other than KW_OK returns the session to SESSION_STATUS_NONE, from where Enroll may be
// tried again.
void CConfSession::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID& aServerID,
                                   const CQuenSID& aTopServerID)
{
    if (!m_sessSink) {
        KwAssertFailed(__FILE__, __LINE__, "m_sessSink");
        return;
    }
    // Status and identifiers are stored before the sink is told, so the sink can send data from
    // inside its callback.
    m_status = aResult == KW_OK ? SESSION_STATUS_ENROLLED : SESSION_STATUS_NONE;
    m_roster.SetUserId(aUserID);
    m_serverID = aServerID;
    m_topID = aTopServerID;
    // The sink may give up the session in the callback; the reference keeps it alive until the
    // method returns.
    CKwAutoPtr<CConfSession> hold(this);
    m_sessSink->OnEnrollConfirm(aResult, aUserID, m_serverID, m_topID);
}

void CConfSession::OnDetach(int aReason)
{
    // After a local Detach the status is already SESSION_STATUS_NONE, so a detach that arrives
    // later does not reach the sink.
    if (m_status == SESSION_STATUS_NONE || m_status == SESSION_STATUS_DETACHED) {
        return;
    }
    if (!m_sessSink) {
        KwAssertFailed(__FILE__, __LINE__, "m_sessSink");
        return;
    }
    CKwAutoPtr<CConfSession> hold(this);
    // The channels go and the data is cleared before the sink hears of it, so a sink that calls
    // Enroll in the callback starts from a clean state that is not wiped afterwards.
    m_conference->RemoveSessionChannels(this);
    SessClearData();
    m_sessSink->OnDetach(aReason);
}

// This and the next four callbacks pass their arguments to the sink unchanged and do not touch the
// session's state. Without a sink the event is reported and dropped.
void CConfSession::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    m_sessSink->OnRosterUpdateIndication(aCount, aRoster);
}

void CConfSession::OnUpdateResource(WORD aCount, CUpdateResource* aResources)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    m_sessSink->OnUpdateResource(aCount, aResources);
}

void CConfSession::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    m_sessSink->OnChannelUpdate(aCount, aChannels);
}

void CConfSession::OnUserStatus(const CQuenSID& aSrcID, const CQuenSID& aUpdatedID, DWORD aOldStatus, DWORD aNewStatus)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    m_sessSink->OnUserStatus(aSrcID, aUpdatedID, aOldStatus, aNewStatus);
}

void CConfSession::OnQueryUserID(const CQuenSID& aNodeID, const CQuenSID& aQueriedID)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    m_sessSink->OnQueryUserID(aNodeID, aQueriedID);
}

void CConfSession::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority,
                                 DWORD aDataFlag, DWORD aLength, const char* aData)
{
    KW_ASSERTE_RETURN_VOID(m_sessSink);
    // Empty data is passed on as it is, since there is nothing to decrypt. If decryption fails,
    // the sink is not called, and the warning from CryptData_i is what remains of the data.
    if (m_encrypt && aLength) {
        const char* out = NULL;
        DWORD outLength = 0;
        if (CryptData_i(0, aData, aLength, out, outLength, m_security, m_securitySize) != KW_OK) {
            return;
        }
        // The bytes lie in m_security, so a sink that needs them longer, or that sends encrypted
        // data on this session, has to copy them first.
        m_sessSink->OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, outLength, out);
        return;
    }
    m_sessSink->OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, aLength, aData);
}

// ---- CConfSDSession

CConfSDSession::CConfSDSession(CConference* aConference, const CSessionKey& aKey)
    : CConfSession(aConference, aKey), m_dataSink(NULL), m_shareEncrypt(0)
{
    KW_INFO_TRACE_THIS("CConfSDSession::CConfSDSession, ");
}

CConfSDSession::~CConfSDSession()
{
    KW_INFO_TRACE_THIS("CConfSDSession::~CConfSDSession, ");
}

// Drops the share sink as well, so OpenWithShareSink is needed again before share confirmations
// can be passed on. The base class keeps its own sink.
void CConfSDSession::SessClearData()
{
    m_dataSink = NULL;
    m_shareEncrypt = 0;
    CConfSession::SessClearData();
}

int CConfSDSession::SetOpt(DWORD aType, void* aValue)
{
    // Share blocks have an encryption switch of their own: m_shareEncrypt covers them, m_encrypt
    // covers SendData, and one can be on without the other. Other options go to the base class.
    if (aType != SESS_OPT_SHARE_ENCRYPT) {
        return CConfSession::SetOpt(aType, aValue);
    }
    KW_INFO_TRACE_THIS("CConfSDSession::SetOpt, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                            << ",type=" << aType);
    CheckThread();
    KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
    m_shareEncrypt = *static_cast<int*>(aValue);
    return KW_OK;
}

int CConfSDSession::GetOpt(DWORD aType, void* aValue)
{
    if (aType != SESS_OPT_SHARE_ENCRYPT) {
        return CConfSession::GetOpt(aType, aValue);
    }
    CheckThread();
    KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
    *static_cast<int*>(aValue) = m_shareEncrypt;
    return KW_OK;
}

// Gate for the file sharing calls: logs the call by name, checks thread and enrollment, and finds
// the file service. The conference's own service comes first, then the main conference's. Null has
// been reported already, and callers turn it into KW_ERROR_NOT_CONNECTED.
ISDFileService* CConfSDSession::Service(const char* aWhat)
{
    KW_INFO_TRACE_THIS("CConfSDSession::" << aWhat << ", sess type=" << m_key.nSessionType << ",status=" << m_status);
    CheckThread();
    if (!CheckEnrolled()) {
        return NULL;
    }
    ISDFileService* pService = m_conference->GetFileService();
    if (!pService) {
        CConference* pMain = m_conference->GetMainConference();
        pService = pMain ? pMain->GetFileService() : NULL;
    }
    if (!pService) {
        KwAssertFailed(__FILE__, __LINE__, "m_conference.GetFileService()");
    }
    return pService;
}

int CConfSDSession::OpenWithShareSink(IShareDataSink* aSink)
{
    KW_INFO_TRACE_THIS("CConfSDSession::OpenWithShareSink, sess type=" << m_key.nSessionType << ",status=" << m_status
                                                                       << ",sink=" << static_cast<const void*>(aSink));
    CheckThread();
    m_dataSink = aSink;
    return KW_OK;
}

int CConfSDSession::AllocFileHandle(DWORD& aFileHandle)
{
    ISDFileService* pService = Service("AllocFileHandle");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    ISDFileService* pOwn = m_conference->GetFileService();
    CConference* pMain = m_conference->GetMainConference();
    ISDFileService* pMainService = pMain ? pMain->GetFileService() : NULL;
    // Taken only when both services exist and differ. In the main conference itself they are the
    // same, and without an own service Service has already chosen the main one; both cases use the
    // plain path below.
    if (pMainService && pOwn && pMainService != pOwn) {
        // A sub-conference takes the main conference's handle so both name the file alike.
        aFileHandle = pMainService->GetNewFileID();
        // The own service is given the main one's file identifier under the same handle. If the
        // main service hands out 7, the file is 7 in both.
        pOwn->SnapshotFile(aFileHandle, pMainService->GetFileID(aFileHandle));
        KW_INFO_TRACE_THIS("CConfSDSession::AllocFileHandle, from main conference: fileHandle=" << aFileHandle);
        return KW_OK;
    }
    aFileHandle = pService->GetNewFileID();
    KW_INFO_TRACE_THIS("CConfSDSession::AllocFileHandle, : fileHandle=" << aFileHandle);
    return KW_OK;
}

int CConfSDSession::SendShareData(DWORD aFileHandle, DWORD aBlockHandle, const char* aData, DWORD aLength,
                                  BOOL aForceToServer)
{
    ISDFileService* pService = Service("SendShareData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // The encrypted bytes replace the caller's, with their own length; they lie in m_security and
    // are lent to the service for this call. An empty block is shared as it is.
    if (m_shareEncrypt && aLength) {
        const char* out = NULL;
        DWORD outLength = 0;
        int ret = CryptData_i(1, aData, aLength, out, outLength, m_security, m_securitySize);
        if (ret != KW_OK) {
            return ret;
        }
        return pService->ShareBlock(m_roster.GetUserId(), aFileHandle, aBlockHandle, outLength, out, 2, aForceToServer);
    }
    return pService->ShareBlock(m_roster.GetUserId(), aFileHandle, aBlockHandle, aLength, aData, 2, aForceToServer);
}

// Answered without an assert, unlike the plain session's version.
int CConfSDSession::ResendShareData(DWORD, DWORD)
{
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CConfSDSession::SetFirstShareData(DWORD aFileHandle, DWORD aBlockHandle)
{
    ISDFileService* pService = Service("SetFirstShareData");
    return pService ? pService->ShareBlockFirst(aFileHandle, aBlockHandle) : KW_ERROR_NOT_CONNECTED;
}

int CConfSDSession::CancelShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber)
{
    ISDFileService* pService = Service("CancelShareData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // Cancels block by block: first block 5 and number 3 cancel 5, 6 and 7. A number of 0 cancels
    // nothing and still answers KW_OK.
    for (DWORD i = 0; i < aNumber; ++i) {
        pService->CancelShare(aFileHandle, aFirstBlock + i);
    }
    return KW_OK;
}

int CConfSDSession::CancelAllShareData(DWORD aFileHandle)
{
    ISDFileService* pService = Service("CancelAllShareData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // Without a block number the cancel applies to the file handle as a whole.
    pService->CancelShare(aFileHandle);
    return KW_OK;
}

// KW_OK tells that the blocks were asked for, not that they have arrived;
// OnRetrieveShareDataConfirm is what hands a block to the share sink.
int CConfSDSession::RetrieveShareData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber, const CQuenSID& /*aUser*/)
{
    ISDFileService* pService = Service("RetrieveShareData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // The interface carries no priority: every retrieve asks at 2, where a priority of 1 would have been raised.
    for (DWORD i = 0; i < aNumber; ++i) {
        pService->RetrieveBlock(m_roster.GetUserId(), aFileHandle, aFirstBlock + i, 2);
    }
    return KW_OK;
}

int CConfSDSession::CancelRetriveData(DWORD aFileHandle, DWORD aFirstBlock, DWORD aNumber)
{
    ISDFileService* pService = Service("CancelRetriveData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    // Covers the same range as RetrieveShareData for the same arguments, so a retrieve can be
    // taken back by repeating its numbers.
    for (DWORD i = 0; i < aNumber; ++i) {
        pService->CancelRetrieve(m_roster.GetUserId(), aFileHandle, aFirstBlock + i, FALSE);
    }
    return KW_OK;
}

int CConfSDSession::CancelAllRetriveData(DWORD aFileHandle, BOOL aRemoveCache)
{
    ISDFileService* pService = Service("CancelAllRetriveData");
    if (!pService) {
        return KW_ERROR_NOT_CONNECTED;
    }
    pService->CancelRetrieve(m_roster.GetUserId(), aFileHandle, aRemoveCache);
    return KW_OK;
}

void CConfSDSession::OnSendShareDataConfirm(const CQuenSID&, DWORD aFileHandle, DWORD aBlockID, int aResult)
{
    KW_INFO_TRACE_THIS("CConfSDSession::OnSendShareDataConfirm, sess type="
                       << m_key.nSessionType << ",fileHandle=" << aFileHandle << ",blockHandle=" << aBlockID
                       << ",result=" << aResult);
    // The share sink is separate from the session sink and must have been set with
    // OpenWithShareSink; otherwise the confirmation is dropped here.
    KW_ASSERTE_RETURN_VOID(m_dataSink);
    m_dataSink->OnSendShareDataConfirm(aFileHandle, aBlockID, aResult);
}

void CConfSDSession::OnRetrieveShareDataConfirm(const CQuenSID&, DWORD aFileHandle, DWORD aBlockID, DWORD aLength,
                                                const char* aData)
{
    KW_INFO_TRACE_THIS("CConfSDSession::OnRetrieveShareDataConfirm, sess type="
                       << m_key.nSessionType << ",fileHandle=" << aFileHandle << ",blockHandle=" << aBlockID
                       << ",length=" << aLength);
    KW_ASSERTE_RETURN_VOID(m_dataSink);
    // A confirmation without data goes to the sink unchanged, so it still learns about the block.
    // Data that cannot be decrypted is not handed over.
    if (m_shareEncrypt && aLength && aData) {
        const char* out = NULL;
        DWORD outLength = 0;
        if (CryptData_i(0, aData, aLength, out, outLength, m_security, m_securitySize) != KW_OK) {
            return;
        }
        // Points into m_security and is valid for the sink until the next encryption or decryption
        // on this session.
        m_dataSink->OnRetrieveShareDataConfirm(aFileHandle, aBlockID, outLength, out);
        return;
    }
    m_dataSink->OnRetrieveShareDataConfirm(aFileHandle, aBlockID, aLength, aData);
}

// ---- the factory

int CreateConfSession(CConference* aConference, const CSessionKey& aKey, CConfSession*& aSession)
{
    aSession = NULL;
    // An unlisted type is not an error: it gets the plain session, which carries data but answers
    // the file sharing calls with KW_ERROR_NOT_IMPLEMENTED.
    switch (aKey.nSessionType) {
    case 0x8:
    case 0x100:
    case 0x1000:
        aSession = new (std::nothrow) CConfSDSession(aConference, aKey);
        break;
    case KW_SESS_TYPE_AV_SHARE:
        aSession = new (std::nothrow) CConfMPSession(aConference, aKey);
        break;
    case KW_SESS_TYPE_VOIP_PC:
        aSession = new (std::nothrow) CConfAudioSession(aConference, aKey);
        break;
    case KW_SESS_TYPE_VIDEO:
        aSession = new (std::nothrow) CConfVideoSession(aConference, aKey);
        break;
    case KW_SESS_TYPE_AS:
        aSession = new (std::nothrow) CConfASSession(aConference, aKey);
        break;
    default:
        aSession = new (std::nothrow) CConfSession(aConference, aKey);
        break;
    }
    if (!aSession) {
        KwAssertFailed(__FILE__, __LINE__, "outSession");
        return KW_ERROR_OUT_OF_MEMORY;
    }
    // This reference is the caller's, who has to release it. On failure aSession is null and there
    // is nothing to release.
    aSession->AddReference();
    return KW_OK;
}
