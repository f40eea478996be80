/*
 * Sends the units of an AV share session: flags 66 and 67 pass through one package buffer, other
 * flags go straight to the conference. The buffer serves the destination kept in m_dest, which is
 * set by the first buffered unit while it is zero. A closing update for that channel, or
 * SessClearData, empties the buffer and m_dest together, so the next buffered unit picks its
 * destination afresh.
 */
#include "ConfSession.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "MPPackage.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"

CConfMPSession::CConfMPSession(CConference* aConference, const CSessionKey& aKey) : CConfSDSession(aConference, aKey)
{
    if (aKey.nSessionType != KW_SESS_TYPE_AV_SHARE) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SESS_TYPE_AV_SHARE == sessKey.nSessionType");
    }
    KW_INFO_TRACE_THIS("CConfMPSession::CConfMPSession, ");
}

CConfMPSession::~CConfMPSession()
{
    KW_INFO_TRACE_THIS("CConfMPSession::~CConfMPSession, ");
}

void CConfMPSession::SessClearData()
{
    // The shared-data sink and option 4356 stay.
    CConfSession::SessClearData();
    m_buffer.Clear();
    m_dest = CQuenSID();
}

int CConfMPSession::SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData)
{
    CKwMessageBlock* pBlock = EncodeUnit(m_roster.GetUserId(), aDstID, aPriority, aDataFlag, aLength, aData);
    if (!pBlock) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    int ret = KW_OK;
    if (aDataFlag != 66 && aDataFlag != 67) {
        ret = m_conference->SendData(*pBlock, aPriority, aDataFlag);
    } else {
        // A zero id means that no destination is set, so the buffer is emptied before the new one
        // is taken.
        if (m_dest.GetBuffer() == 0) {
            m_buffer.Clear();
            m_dest = aDstID;
        }
        if (CMPPackage* pPackage = CMPPackage::CreatePackage(aPriority, aDataFlag, *pBlock)) {
            ret = PushAndDrain(m_buffer, pPackage);
        } else {
            KwAssertFailed(__FILE__, __LINE__, "package");
            ret = KW_ERROR_INVALID_ARG;
        }
    }
    // Success and failure after the encoding both end here, so the block is released exactly once.
    pBlock->DestroyChained();
    return ret;
}

void CConfMPSession::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    for (WORD i = 0; aChannels && i < aCount; ++i) {
        const CUpdateChannel& update = aChannels[i];
        const bool closing = update.m_UpdateType == 1 || update.m_UpdateType == 4;
        // The test for zero keeps an update with a zero channel id from matching an unset m_dest.
        if (closing && m_dest.GetBuffer() != 0 && update.m_Channel.GetChannelId().GetBuffer() == m_dest.GetBuffer()) {
            m_buffer.Clear();
            m_dest = CQuenSID();
        }
    }
    CConfSession::OnChannelUpdate(aCount, aChannels);
}
