/*
 * Turns accepted connections into HTTP channels and carries each one through request and response.
 * The acceptor wraps every good transport in a channel and hands it to its sink, which should call
 * Open to start the flow. Incoming bytes go through ParserHttpProtocol_t, which fills the request
 * head and then gives the sink the complete body; the request getters read that head. For the
 * answer, status and headers gather in the response head and appended blocks in a private chain,
 * until SendResponse or SendData joins them and passes them to the transport.
 */
#include "http/KwChannelHttpServer.h"

#include <strings.h>

#include "KwConnectionFactory.h"
#include "KwDebug.h"
#include "internal/KwHttpTextCheck.h"
#include "KwInetAddr.h"
#include "KwLog.h"

namespace {

// The lookup creates unlisted atoms, so unknown names such as "X-Foo" work; only an empty or
// all-space name gives the null atom. Callers turn that into KW_ERROR_NOT_FOUND.
CKwHttpAtom KwResolveHeaderName(const CKwString& aName)
{
    if (aName.find_first_not_of(' ') == CKwString::npos)
        return CKwHttpAtom();
    return CKwHttpAtomList::Instance()->ResolveAtom(aName, 1);
}

} // namespace

// ---- CKwChannelHttpServer

CKwChannelHttpServer::CKwChannelHttpServer(IKwTransport* aTransport)
    : CKwChannelHttpBase(this), m_Parser(&m_RequestHead, this, m_RequestHead.GetMaxContentLength()),
      m_pResponseBody(NULL), m_bOpened(FALSE)
{
    m_pTransport = aTransport;
    if (m_pTransport)
        m_pTransport->AddReference();
}

CKwChannelHttpServer::~CKwChannelHttpServer()
{
    // Disconnect first, then free the body: blocks that were appended but not sent by SendResponse
    // still belong to the channel here.
    Disconnect_i(0);
    if (m_pResponseBody)
        m_pResponseBody->DestroyChained();
}

DWORD CKwChannelHttpServer::AddReference()
{
    // The call must be qualified. A plain AddReference() would pick this override again and
    // recurse without end; the same holds for ReleaseReference.
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwChannelHttpServer::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

int CKwChannelHttpServer::Open(IKwTransportSink* aSink)
{
    // The sink is stored before the opened check, so a later Open swaps the receiver without
    // touching the response head or the transport.
    m_pSink = aSink;
    if (m_bOpened)
        return KW_OK;
    m_bOpened = TRUE;
    // Default status for a response whose status is not set. The first Open overwrites whatever
    // SetResponseStatus stored earlier, so set the status after Open.
    m_ResponseHead.SetStatus(200, "OK");
    m_ResponseHead.SetVersion(11);
    KW_ASSERTE_RETURN(m_pTransport, KW_ERROR_NOT_INITIALIZED);
    return m_pTransport->Open(this);
}

IKwTransportSink* CKwChannelHttpServer::GetSink()
{
    return m_pSink;
}

int CKwChannelHttpServer::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority,
                                   int aChannel)
{
    (void)aReliability;
    (void)aResendBudget;
    (void)aPriority;
    (void)aChannel;
    // The reliability, resend, priority and channel arguments have no effect here; the call takes
    // the same path as the two-argument form.
    return SendData(aData, NULL);
}

int CKwChannelHttpServer::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    (void)aPara;
    KW_ASSERTE_RETURN(m_pTransport, KW_ERROR_NOT_INITIALIZED);
    // Without a head to send, the bytes go out unchanged and the status and headers set so far are
    // not flattened.
    if (!m_bSendHead)
        return SendBody_i(aData);
    // The length is the sum over the whole chain, so two blocks of 10 and 5 bytes give "15". It
    // must be set before Flatten, which produces the head text. With m_bNoAutoLength set, the
    // length header is left as the caller arranged it.
    if (!m_bNoAutoLength)
        m_ResponseHead.SetHeader(CKwHttpAtomList::Content_Length, std::to_string(aData.GetChainedLength()));
    CKwString strHead;
    m_ResponseHead.Flatten(strHead);
    return SendHeadAndBody_i(strHead, aData, "CKwChannelHttpServer::SendPrivateData");
}

int CKwChannelHttpServer::SetOption(DWORD aCommand, LPVOID aArg)
{
    // The argument's type depends on the command: an int for the no-body option, a DWORD for the
    // maximum length. A pointer to another type would be misread, as the cast cannot check it.
    // Commands not listed here go to the base class.
    switch (aCommand) {
    case KW_OPT_CHANNEL_HTTP_NO_BODY:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        // Any non-zero int is stored as 1, so GetOption does not necessarily return the number
        // that was set.
        m_Parser.SetNoBody(*static_cast<int*>(aArg) ? 1 : 0);
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_MAX_CONTENT_LENGTH:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        m_ResponseHead.SetMaxContentLength(*static_cast<DWORD*>(aArg));
        return KW_OK;
    default:
        return SetOption_i(aCommand, aArg);
    }
}

int CKwChannelHttpServer::GetOption(DWORD aCommand, LPVOID aArg)
{
    // The caller supplies the storage, with the same types as in SetOption: an int for the no-body
    // option and a DWORD for the maximum length.
    switch (aCommand) {
    case KW_OPT_CHANNEL_HTTP_NO_BODY:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<int*>(aArg) = m_Parser.GetNoBody();
        return KW_OK;
    case KW_OPT_CHANNEL_HTTP_MAX_CONTENT_LENGTH:
        KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
        *static_cast<DWORD*>(aArg) = m_ResponseHead.GetMaxContentLength();
        return KW_OK;
    default:
        return GetOption_i(aCommand, aArg);
    }
}

int CKwChannelHttpServer::Disconnect(int aReason)
{
    return Disconnect_i(aReason);
}

int CKwChannelHttpServer::SetResponseHeader(const CKwString& aHeader, const CKwString& aValue)
{
    CKwHttpAtom atHead = KwResolveHeaderName(aHeader);
    KW_ASSERTE_RETURN(atHead.get(), KW_ERROR_NOT_FOUND);
    // A CR LF inside a name or value would end the header line early and let the rest be read as
    // further headers or as the body, so the header is refused and the response head stays as it
    // was.
    if (KwHttpHasControlChar(aHeader) || KwHttpHasControlChar(aValue)) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::SetResponseHeader, control byte refused. name=" << aHeader);
        return KW_ERROR_FAILURE;
    }
    return m_ResponseHead.SetHeader(atHead, aValue) ? KW_OK : KW_ERROR_FAILURE;
}

int CKwChannelHttpServer::SetResponseStatus(int aCode, const CKwString& aReason)
{
    m_ResponseHead.SetStatus(aCode, aReason);
    return KW_OK;
}

int CKwChannelHttpServer::GetRequestMethod(CKwString& aMethod)
{
    // The method is an atom whose text is null until one has been set. Null and empty text both
    // count as "no method", and aMethod is then left unchanged.
    const char* pszMethod = m_RequestHead.GetMethod().get();
    if (!pszMethod || !*pszMethod)
        return KW_ERROR_FAILURE;
    aMethod = pszMethod;
    return KW_OK;
}

int CKwChannelHttpServer::GetRequestHeader(const CKwString& aHeader, CKwString& aValue)
{
    // The two failures differ: KW_ERROR_NOT_FOUND means that the name asked for was blank, while
    // KW_ERROR_FAILURE means that the lookup in the request head did not succeed.
    CKwHttpAtom atHead = KwResolveHeaderName(aHeader);
    KW_ASSERTE_RETURN(atHead.get(), KW_ERROR_NOT_FOUND);
    return m_RequestHead.GetHeader(atHead, aValue) ? KW_OK : KW_ERROR_FAILURE;
}

int CKwChannelHttpServer::GetRequestPath(CKwString& aPath)
{
    // Hands out the request URI as the head holds it, without splitting it here. An empty URI is a
    // failure and leaves aPath alone.
    if (m_RequestHead.GetRequestURI().empty())
        return KW_ERROR_FAILURE;
    aPath = m_RequestHead.GetRequestURI();
    return KW_OK;
}

int CKwChannelHttpServer::AppendResponseBody(CKwMessageBlock& aData)
{
    // The channel keeps a duplicate of the chain, so the caller still owns aData. If duplication
    // fails, what was appended earlier stays in place.
    CKwMessageBlock* pCopy = aData.DuplicateChained();
    if (!pCopy)
        return KW_ERROR_OUT_OF_MEMORY;
    // m_pResponseBody is the head of one chain: the first block becomes the head and later ones
    // are linked behind it, so the body is sent in the order of the calls.
    if (m_pResponseBody)
        m_pResponseBody->Append(pCopy);
    else
        m_pResponseBody = pCopy;
    return KW_OK;
}

int CKwChannelHttpServer::SendResponse()
{
    // A response without a body still goes through SendData, so its head is sent, with
    // Content-Length 0 when the automatic length is on.
    if (!m_pResponseBody) {
        CKwMessageBlock mbEmpty(0, "", CKwMessageBlock::DONT_DELETE, 0);
        return SendData(mbEmpty);
    }
    // The chain is detached before sending, so anything appended during the send starts a new
    // body, and the member never points to blocks destroyed below. The chain is destroyed even
    // when sending fails; a retry has to append the body again.
    CKwMessageBlock* pBody = m_pResponseBody;
    m_pResponseBody = NULL;
    int rv = SendData(*pBody);
    pBody->DestroyChained();
    return rv;
}

int CKwChannelHttpServer::ParserHttpProtocol_t(CKwMessageBlock& aData)
{
    // The reset waits for the next incoming data instead of following delivery, so the sink can
    // still read the request's method, path and headers after OnReceive. Head and parser are
    // cleared together because the parser writes into this head.
    if (m_bResetParser) {
        m_bResetParser = 0;
        m_RequestHead.Clear();
        m_Parser.Reset();
    }
    if (m_Parser.IsFinished())
        return KW_OK;
    // The head may arrive in pieces. While it is incomplete the call ends with
    // KW_ERROR_PARTIAL_DATA; once it is complete, later calls skip this block. The call that
    // completes it goes straight on with the same aData, so a body in the same packet is handled
    // at once.
    if (!m_RequestHead.HaveAllHeaders()) {
        int rv = m_Parser.ParseHead(aData);
        if (KW_FAILED(rv))
            return rv;
        if (!m_RequestHead.HaveAllHeaders())
            return KW_ERROR_PARTIAL_DATA;
    }
    // A failure code returns here before the sink is called, so the sink does not see a body that
    // HandleContent has not accepted.
    int rv = m_Parser.HandleContent(aData);
    if (KW_FAILED(rv))
        return rv;
    CKwString& strContent = m_Parser.GetContent();
    // mbBody lives on the stack, so the sink must not keep its address after OnReceive returns.
    CKwMessageBlock mbBody((DWORD)strContent.size(), strContent.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)strContent.size());
    if (m_pSink)
        m_pSink->OnReceive(mbBody, this, NULL);
    return KW_OK;
}

int CKwChannelHttpServer::GetUploadFileInfo(CKwMessageBlock& aData, const CKwString& aFieldName, CKwString& aFileName,
                                            CKwString& aFileContent)
{
    CKwString strType;
    m_RequestHead.GetHeader(CKwHttpAtomList::Content_Type, strType);
    static const char s_szMultipart[] = "multipart/form-data";
    // The length leaves out the terminating zero, so this is a prefix test: parameters such as the
    // boundary may follow the type, and letter case does not matter.
    if (::strncasecmp(strType.c_str(), s_szMultipart, sizeof(s_szMultipart) - 1) != 0) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, invalid Content-Type:" << strType);
        return KW_ERROR_FAILURE;
    }
    CKwString::size_type nBoundary = strType.find("boundary");
    // Nine is the length of "boundary=". With the word at offset 30 the value starts at 39. The
    // size test keeps substr from throwing when the text ends right after "boundary"; a value of
    // no characters is refused below.
    CKwString strBoundary =
        nBoundary == CKwString::npos || nBoundary + 9 > strType.size() ? CKwString() : strType.substr(nBoundary + 9);
    if (strBoundary.empty()) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, boundary param not found!");
        return KW_ERROR_FAILURE;
    }

    const CKwString strBody = aData.FlattenChained();
    const CKwString strNameMarker = "name=\"";
    CKwString::size_type nPos = 0;
    CKwString::size_type nNameEnd = 0;
    // Each round looks at one name="..." and, if it is another field, jumps behind the next
    // boundary to try again. nPos grows every time, so the loop ends in a match or in one of the
    // failures.
    for (;;) {
        CKwString::size_type nName = strBody.find(strNameMarker, nPos);
        if (nName == CKwString::npos) {
            KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, 'name=\"' not found!");
            return KW_ERROR_FAILURE;
        }
        CKwString::size_type nField = nName + strNameMarker.size();
        // nField lies at or before the end of the body because the marker was found, so the
        // subtraction cannot wrap. Comparing this way also avoids reading past the end below.
        if (strBody.size() - nField < aFieldName.size()) {
            KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, no enough data!");
            return KW_ERROR_FAILURE;
        }
        CKwString::size_type nAfter = nField + aFieldName.size();
        // The closing quote must stand right behind the name; otherwise asking for "file" would
        // also accept "file2". The comparison ignores case.
        if (nAfter < strBody.size() && strBody[nAfter] == '"' &&
            ::strncasecmp(strBody.c_str() + nField, aFieldName.c_str(), aFieldName.size()) == 0) {
            nNameEnd = nAfter + 1;
            break;
        }
        CKwString::size_type nNext = strBody.find(strBoundary, nField);
        if (nNext == CKwString::npos) {
            KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, beginning boundary string not found!");
            return KW_ERROR_FAILURE;
        }
        nPos = nNext + strBoundary.size();
    }

    CKwString::size_type nSearch = nNameEnd;
    const CKwString strFileMarker = "filename=\"";
    CKwString::size_type nFile = strBody.find(strFileMarker, nNameEnd);
    // A missing file name is logged but is no failure: the content is still extracted, the search
    // goes on from the end of the field name, and aFileName keeps its old value.
    if (nFile == CKwString::npos) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, 'filename=\"' not found!");
    } else {
        CKwString::size_type nStart = nFile + strFileMarker.size();
        CKwString::size_type nQuote = strBody.find('"', nStart);
        if (nQuote == CKwString::npos) {
            KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, '\"' not found!");
            return KW_ERROR_FAILURE;
        }
        CKwString strName = strBody.substr(nStart, nQuote - nStart);
        // Some browsers send a full path. "C:\docs\a.txt" is cut after its last backslash to
        // "a.txt"; the forward slash is looked for when there is no backslash.
        CKwString::size_type nSlash = strName.rfind('\\');
        if (nSlash == CKwString::npos)
            nSlash = strName.rfind('/');
        if (nSlash != CKwString::npos)
            strName.erase(0, nSlash + 1);
        // The name is the peer's text and usually becomes part of a path.
        if (strName == "." || strName == ".." || KwHttpHasControlChar(strName)) {
            KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, unsafe file name refused.");
            return KW_ERROR_FAILURE;
        }
        // Later steps can still fail, so aFileName may have changed even when the call does. Use
        // the results only after KW_OK.
        aFileName = strName;
        nSearch = nQuote + 1;
    }

    CKwString::size_type nBlank = strBody.find("\r\n\r\n", nSearch);
    if (nBlank == CKwString::npos) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, double 'cr-ln' not found!");
        return KW_ERROR_FAILURE;
    }
    CKwString::size_type nContent = nBlank + 4;
    CKwString::size_type nEnd = strBody.find(strBoundary, nContent);
    if (nEnd == CKwString::npos) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, ending boundary string not found!");
        return KW_ERROR_FAILURE;
    }
    // The closing boundary follows "\r\n--"; a body too short for them is malformed.
    if (nEnd < nContent + 4) {
        KW_WARNING_TRACE_THIS("CKwChannelHttpServer::GetUploadFileInfo, no enough data!");
        return KW_ERROR_FAILURE;
    }
    // nEnd points at the boundary text, behind the four bytes "\r\n--". For content "hi" nEnd is
    // nContent + 6, which gives a length of 2; nEnd equal to nContent + 4 is an empty file and is
    // accepted.
    aFileContent = strBody.substr(nContent, nEnd - 4 - nContent);
    return KW_OK;
}

// ---- CKwChannelHttpServerAcceptor

CKwChannelHttpServerAcceptor::CKwChannelHttpServerAcceptor(DWORD aFlags, IKwConnectionFactory& aFactory)
    : m_pSink(NULL), m_pFactory(&aFactory), m_pAcceptor(NULL), m_dwFlags(aFlags)
{}

CKwChannelHttpServerAcceptor::~CKwChannelHttpServerAcceptor()
{
    // Gives back the lower acceptor if it is still listening; after an earlier StopListen this
    // does nothing more.
    StopListen(0);
}

DWORD CKwChannelHttpServerAcceptor::AddReference()
{
    return CKwReferenceControlT<CKwMutexNullSingleThread>::AddReference();
}

DWORD CKwChannelHttpServerAcceptor::ReleaseReference()
{
    return CKwReferenceControlT<CKwMutexNullSingleThread>::ReleaseReference();
}

int CKwChannelHttpServerAcceptor::StartListen(IKwChannelServerAcceptorSink* aSink, const CKwInetAddr& aAddrListen)
{
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    m_pSink = aSink;
    // A second StartListen replaces the running acceptor. The steps are written out because
    // StopListen would also clear the sink stored just above.
    if (m_pAcceptor) {
        m_pAcceptor->StopListen(0);
        m_pAcceptor->ReleaseReference();
        m_pAcceptor = NULL;
    }
    // Only bit 0 counts: flags 1 and 3 add the package sender, flags 0 and 2 give plain TCP.
    DWORD dwType = (m_dwFlags & 1) ? (KW_CONN_PKG_SENDER | KW_CONN_TCP) : KW_CONN_TCP;
    int rv = m_pFactory->CreateConnectionServer(dwType, m_pAcceptor);
    if (KW_SUCCEEDED(rv))
        rv = m_pAcceptor->StartListen(this, aAddrListen);
    else
        m_pAcceptor = NULL;
    if (KW_FAILED(rv)) {
        // Clears the sink and, if the acceptor was created but could not listen, stops and
        // releases it. After a failed creation the pointer is already NULL, so nothing is
        // released.
        StopListen(rv);
        return rv;
    }
    return KW_OK;
}

int CKwChannelHttpServerAcceptor::StopListen(int aReason)
{
    // Clearing the sink first means that a connection reported while stopping is not handed to the
    // user.
    m_pSink = NULL;
    if (!m_pAcceptor)
        return KW_OK;
    // The member is cleared before the call, so a nested StopListen finds NULL and the reference
    // is released once. Calling it when nothing listens returns KW_OK.
    IKwAcceptor* pAcceptor = m_pAcceptor;
    m_pAcceptor = NULL;
    int rv = pAcceptor->StopListen(aReason);
    pAcceptor->ReleaseReference();
    return rv;
}

void CKwChannelHttpServerAcceptor::OnConnectIndication(int aReason, IKwTransport* aTrpt,
                                                       IKwAcceptorConnectorId* aRequestId)
{
    (void)aRequestId;
    if (aReason != KW_OK || !aTrpt)
        return;
    CKwChannelHttpServer* pChannel = new (std::nothrow) CKwChannelHttpServer(aTrpt);
    if (!pChannel)
        return;
    // This reference keeps the channel alive during the callback and is dropped right after. A
    // sink that wants the channel must take its own reference in OnChannelAccepted; without a
    // sink, or if none is taken, the release below is the last one.
    pChannel->AddReference();
    if (m_pSink)
        m_pSink->OnChannelAccepted(pChannel);
    pChannel->ReleaseReference();
}
