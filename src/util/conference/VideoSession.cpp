/*
 * Queues video units per destination channel and watches their sequence numbers. SendData_i
 * encodes a unit and, for flags 4 to 8, puts it as a package into the buffer of its channel; other
 * flags go straight to the conference. DumpVideoPackage compares sent and received packages with
 * the last one noted for the channel in m_sequences and logs gaps. Closing updates and
 * SessClearData drop buffers and sequence records together.
 */
#include <new>

#include "ConfSession.h"
#include "Conference.h"
#include "KwDebug.h"
#include "KwLog.h"
#include "QuenChannel.h"
#include "UpdateChannel.h"
#include "VideoPackage.h"

namespace {

bool IsVideoFlag(DWORD aFlag)
{
    // Both ends are included: 4 and 8 are buffered, 3 and 9 are not.
    return aFlag >= 4 && aFlag <= 8;
}

bool IsClosing(const CUpdateChannel& aUpdate)
{
    return aUpdate.m_UpdateType == 1 || aUpdate.m_UpdateType == 4;
}

constexpr BYTE kVideoChannel = 5;

} // namespace

CConfVideoSession::CConfVideoSession(CConference* aConference, const CSessionKey& aKey)
    : CConfSession(aConference, aKey), m_opt4361(0)
{
    if (aKey.nSessionType != KW_SESS_TYPE_VIDEO) {
        KwAssertFailed(__FILE__, __LINE__, "KW_SESS_TYPE_VIDEO == sessKey.nSessionType");
    }
    KW_INFO_TRACE_THIS("CConfVideoSession::CConfVideoSession, ");
}

CConfVideoSession::~CConfVideoSession()
{
    KW_INFO_TRACE_THIS("CConfVideoSession::~CConfVideoSession, ");
}

int CConfVideoSession::SetOpt(DWORD aType, void* aValue)
{
    if (aType != SESS_OPT_VIDEO_4361) {
        return CConfSession::SetOpt(aType, aValue);
    }
    CheckThread();
    // The value must point to an int, as it is read through the pointer below; null is refused
    // first.
    KW_ASSERTE_RETURN(aValue, KW_ERROR_INVALID_ARG);
    // Kept; nothing here reads it.
    m_opt4361 = *static_cast<int*>(aValue);
    return KW_OK;
}

void CConfVideoSession::SessClearData()
{
    CConfSession::SessClearData();
    m_buffers.ClearBuffers();
    // A record left behind would be compared with the first package of the next run and could log
    // a gap that never happened.
    m_sequences.clear();
}

int CConfVideoSession::SendData_i(const CQuenSID& aDstID, DATA_Priority aPriority, DWORD aDataFlag, DWORD aLength,
                                  const char* aData)
{
    CKwMessageBlock* pBlock = EncodeUnit(m_roster.GetUserId(), aDstID, aPriority, aDataFlag, aLength, aData);
    if (!pBlock) {
        return KW_ERROR_OUT_OF_MEMORY;
    }
    int ret = KW_OK;
    if (!IsVideoFlag(aDataFlag)) {
        ret = m_conference->SendData(*pBlock, aPriority, aDataFlag);
    } else if (CVideoBuffer* pBuffer = m_buffers.GetBuffer(aDstID)) {
        CVideoPackage* pPackage = CVideoPackage::CreatePackage(aPriority, aDataFlag, *pBlock);
        if (pPackage) {
            // The dump comes before the push, because the package belongs to the buffer afterwards
            // and is not touched here again.
            DumpVideoPackage(aDstID, *pPackage, true);
            ret = PushAndDrain(*pBuffer, pPackage);
        } else {
            KwAssertFailed(__FILE__, __LINE__, "package");
            ret = KW_ERROR_INVALID_ARG;
        }
    } else {
        KwAssertFailed(__FILE__, __LINE__, "curbuff");
        ret = KW_ERROR_OUT_OF_MEMORY;
    }
    pBlock->DestroyChained();
    return ret;
}

void CConfVideoSession::DumpVideoPackage(const CQuenSID& aChannel, const CVideoPackage& aPackage, bool aSend)
{
    const char* way = aSend ? "send" : "recv";
    auto it = m_sequences.find(aChannel);
    // The cast makes the count wrap: after 65535 the expected number is 0. Without it the sum
    // would be 65536 and each wrap would be logged. After 7, an 8 is silent and a 10 is logged as
    // a loss.
    if (it != m_sequences.end() && static_cast<WORD>(it->second.m_wSequence + 1) != aPackage.GetSequence()) {
        // A zero that does not follow 65535 is taken as a restart of the numbering, not as a loss.
        if (aPackage.GetSequence() != 0) {
            KW_INFO_TRACE_THIS("CConfVideoSession::DumpVideoPackage, " << way << " channel=" << aChannel
                                                                       << " lost data: pre=" << it->second.m_strInfo
                                                                       << ",cur=" << aPackage.DumpInfo(TRUE));
        } else {
            KW_INFO_TRACE_THIS("CConfVideoSession::DumpVideoPackage, reorder sequence from zero! pre="
                               << it->second.m_wSequence << " channel=" << aChannel << ", " << way);
        }
    }
    // The new package is noted even after a gap, so one gap is logged once and the check goes on
    // from there.
    m_sequences[aChannel] = CLastPackage{aPackage.GetSequence(), aPackage.DumpInfo(TRUE)};
}

void CConfVideoSession::OnChannelUpdate(WORD aCount, CUpdateChannel* aChannels)
{
    for (WORD i = 0; aChannels && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (IsClosing(aChannels[i]) && channel.GetChannelType() == kVideoChannel) {
            m_buffers.DeleteBuffer(channel.GetChannelId());
            m_sequences.erase(channel.GetChannelId());
        }
    }
    CConfSession::OnChannelUpdate(aCount, aChannels);
}

void CConfVideoSession::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID& aDstID, DATA_Priority aPriority,
                                      DWORD aDataFlag, DWORD aLength, const char* aData)
{
    if (IsVideoFlag(aDataFlag)) {
        // The package is made only for the check.
        CKwMessageBlock* pBlock = EncodeUnit(aSrcID, aDstID, aPriority, aDataFlag, aLength, aData);
        // A failed encoding gives no package and merely skips the check; the unit is still
        // delivered below.
        CVideoPackage* pPackage = pBlock ? CVideoPackage::CreatePackage(aPriority, aDataFlag, *pBlock) : NULL;
        if (pPackage) {
            DumpVideoPackage(aDstID, *pPackage, false);
            // Unlike on the send path, no buffer takes this package, so it is deleted here, before
            // the block it was made from.
            delete pPackage;
        }
        if (pBlock) {
            pBlock->DestroyChained();
        }
    }
    CConfSession::OnReceiveData(aSrcID, aDstID, aPriority, aDataFlag, aLength, aData);
}
