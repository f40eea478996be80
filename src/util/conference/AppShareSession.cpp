/*
 * Splits a session's outgoing units by data flag: flags 50 and 51 are wrapped in a CASPackage and
 * pass through m_buffer, while other flags go straight to the conference.
 */
#include "ASPackage.h"
#include "ConfSession.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"

CConfASSession::CConfASSession(CConference* aConference, const CSessionKey& aKey) : CConfSession(aConference, aKey)
{
    if (aKey.nSessionType != KW_SESS_TYPE_AS) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SESS_TYPE_AS == sessKey.nSessionType");
    }
    KW_INFO_TRACE_THIS("CConfASSession::CConfASSession, ");
}

CConfASSession::~CConfASSession()
{
    KW_INFO_TRACE_THIS("CConfASSession::~CConfASSession, ");
}

void CConfASSession::SessClearData()
{
    CConfSession::SessClearData();
    // Packages still held in the buffer are dropped with the rest of the session's state.
    m_buffer.Clear();
}

int CConfASSession::SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                               const char* aData)
{
    CKwMessageBlock* pBlock = EncodeUnit(m_roster.GetUserId(), aDstID, aPriority, aDataFlag, aLength, aData);
    if (!pBlock) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    int ret = KW_OK;
    if (aDataFlag != 50 && aDataFlag != 51) {
        ret = m_conference->SendData(*pBlock, aPriority, aDataFlag);
    } else if (CASPackage* pPackage = CASPackage::CreatePackage(aPriority, aDataFlag, *pBlock)) {
        ret = PushAndDrain(m_buffer, pPackage);
    } else {
        KwAssertFailed(__FILE__, __LINE__, "package");
        ret = KW_ERROR_INVALID_ARG;
    }
    // Every branch above ends here, so the encoded block is released whether the unit was sent,
    // buffered or refused.
    pBlock->DestroyChained();
    return ret;
}
