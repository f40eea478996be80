#include "http/KwChannelFile.h"

#include "KwDebug.h"
#include "http/KwHttpUrl.h"
#include "KwLog.h"
#include "KwMessageBlock.h"
#include "KwPlatformFiles.h"
#include "KwTimeValue.h"

CKwChannelFile::CKwChannelFile() : m_pfGet(NULL), m_pSink(NULL), m_bSync(0) {}

CKwChannelFile::~CKwChannelFile()
{
    Disconnect(0);
}

DWORD CKwChannelFile::AddReference()
{
    return CKwReferenceControlSingleThread::AddReference();
}

DWORD CKwChannelFile::ReleaseReference()
{
    return CKwReferenceControlSingleThread::ReleaseReference();
}

int CKwChannelFile::Init(CKwHttpUrl* aUrl)
{
    KW_ASSERTE_RETURN(aUrl, 0);
    CKwString strScheme = aUrl->GetScheme();
    KW_ASSERTE_RETURN(strScheme == CKwHttpUrl::s_pszSchemeFile, 0);
    return Init(aUrl->GetPath());
}

int CKwChannelFile::Init(const CKwString& aPath)
{
    KW_ASSERTE_RETURN(!m_pfGet, 0);
    if (aPath.empty())
        return 0;
    m_strFileName = aPath;
    m_pfGet = ::KwPlatformFopen(m_strFileName.c_str(), "rb");
    if (!m_pfGet) {
        KW_ERROR_TRACE_THIS("CKwChannelFile::Init, m_strFileName=" << m_strFileName);
        return 0;
    }
    ::setvbuf(m_pfGet, NULL, _IONBF, 0);
    return 1;
}

int CKwChannelFile::Open(IKwTransportSink* aSink)
{
    (void)aSink;
    return KW_ERROR_NOT_IMPLEMENTED;
}

IKwTransportSink* CKwChannelFile::GetSink()
{
    return m_pSink;
}

int CKwChannelFile::SendData(CKwMessageBlock& aData, int aReliability, int aResendBudget, int aPriority, int aChannel)
{
    (void)aData;
    (void)aReliability;
    (void)aResendBudget;
    (void)aPriority;
    (void)aChannel;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CKwChannelFile::SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara)
{
    (void)aData;
    (void)aPara;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CKwChannelFile::SetOption(DWORD aCommand, LPVOID aArg)
{
    KW_ASSERTE_RETURN(aArg, KW_ERROR_INVALID_ARG);
    if (aCommand == KW_OPT_CHANNEL_FILE_SYNC) {
        m_bSync = *static_cast<int*>(aArg);
        return KW_OK;
    }
    KW_WARNING_TRACE_THIS("CKwChannelFile::SetOption, unknow aCommand=" << (unsigned long)aCommand
                                                                        << " aArg=" << (const void*)aArg);
    return KW_ERROR_INVALID_ARG;
}

int CKwChannelFile::GetOption(DWORD aCommand, LPVOID aArg)
{
    (void)aCommand;
    (void)aArg;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CKwChannelFile::GetUrl(CKwHttpUrl*& aUrl)
{
    (void)aUrl;
    return KW_ERROR_NOT_IMPLEMENTED;
}

int CKwChannelFile::Disconnect(int aReason)
{
    (void)aReason;
    if (m_pfGet) {
        ::fclose(m_pfGet);
        m_pfGet = NULL;
    }
    m_pSink = NULL;
    m_Timer.Cancel();
    return KW_OK;
}

int CKwChannelFile::AsyncOpen(IKwChannelSink* aSink)
{
    KW_ASSERTE_RETURN(m_pfGet, KW_ERROR_NOT_INITIALIZED);
    KW_ASSERTE_RETURN(aSink, KW_ERROR_INVALID_ARG);
    m_pSink = aSink;
    if (!m_bSync)
        return m_Timer.Schedule(this, CKwTimeValue::s_tvZero, 1);
    OnTimer(&m_Timer);
    return KW_OK;
}

void CKwChannelFile::OnTimer(CKwTimerWrapper* aId)
{
    (void)aId;
    if (!m_pSink || !m_pfGet)
        return;
    // Held for the calls below: a sink may drop its reference inside them.
    CKwAutoPtr<CKwChannelFile> pKeep(this);
    long lLen = 0;
    if (::fseek(m_pfGet, 0, SEEK_END) == 0)
        lLen = ::ftell(m_pfGet);
    else
        lLen = 0;
    if (lLen < 0 || lLen > s_lMaxFileSize || ::fseek(m_pfGet, 0, SEEK_SET) != 0) {
        KW_ERROR_TRACE_THIS("CKwChannelFile::OnTimer, the file size must be less than 1M. lLen=" << lLen);
        m_pSink->OnConnect(KW_ERROR_NOT_AVAILABLE, this);
        return;
    }
    m_pSink->OnConnect(KW_OK, this);
    if (!m_pSink || !m_pfGet)
        return;

    CKwString strContent;
    strContent.reserve((size_t)lLen);
    char szBuf[8192];
    for (;;) {
        size_t nRead = ::fread(szBuf, 1, sizeof(szBuf), m_pfGet);
        strContent.append(szBuf, nRead);
        // The size told at the start is what may be read: a file that grew meanwhile stays bounded.
        if (nRead < sizeof(szBuf) || strContent.size() > (size_t)s_lMaxFileSize)
            break;
    }
    if (::ferror(m_pfGet) || strContent.size() > (size_t)s_lMaxFileSize) {
        m_pSink->OnDisconnect(KW_ERROR_FAILURE, this);
        return;
    }
    CKwMessageBlock mbData((DWORD)strContent.size(), strContent.data(), CKwMessageBlock::DONT_DELETE,
                           (DWORD)strContent.size());
    m_pSink->OnReceive(mbData, this, NULL);
    if (m_pSink)
        m_pSink->OnDisconnect(KW_OK, this);
}
