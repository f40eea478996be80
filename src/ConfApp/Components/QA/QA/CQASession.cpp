/*
 * Holds one counted reference to the session from InitSession until Drop, which both DetachSession
 * and OnDetach reach. The two destinations for outgoing units arrive by callback, the top server
 * in OnEnrollConfirm and the default channel in SetDefChannel, so opening and enrolling come
 * before sending. Received bytes become a typed unit that lives only for the owner's call.
 * Encryption and decryption share Crypt and its one buffer, which a channel update empties too.
 */
#include "CQASession.h"

#include <new>

#include "KwLog.h"
#include "QATypes.h"
#include "QuenChannel.h"
#include "QuenQAPduAll.h"
#include "UpdateChannel.h"

// Applies the updates in order, so later ones see the effect of earlier ones: with id 5 listed,
// Add 7, Add 7, Remove 5 leaves one entry, 7. An Add for a listed id keeps the old record; Remove
// and Modify of an unknown id do nothing. The array is not tested for null here,
// OnRosterUpdateIndication does that.
void CSessRosterList::UpdateRosterList(WORD aCount, const CUpdateSessRoster* aRoster)
{
    for (WORD i = 0; i < aCount; ++i) {
        const CSessRosterInfo& entry = aRoster[i].m_SessRosterInfo;
        const DWORD id = entry.GetUserId().GetBuffer();
        // Searched afresh for each update, because push_back and erase invalidate iterators from
        // the round before.
        auto found = m_entries.begin();
        while (found != m_entries.end() && found->GetUserId().GetBuffer() != id)
            ++found;
        switch (static_cast<int>(aRoster[i].m_UpdateType)) {
        case 0:
            KW_INFO_TRACE("CSessRosterList::UpdateRosterList, Add");
            if (found == m_entries.end())
                m_entries.push_back(entry);
            break;
        case 1:
            KW_INFO_TRACE("CSessRosterList::UpdateRosterList, Remove");
            if (found != m_entries.end())
                m_entries.erase(found);
            break;
        case 2:
            KW_INFO_TRACE("CSessRosterList::UpdateRosterList, Modify");
            if (found != m_entries.end())
                *found = entry;
            break;
        case 3:
        case 4:
            KW_INFO_TRACE("CSessRosterList::UpdateRosterList, Sub & Unsub");
            break;
        default:
            KW_INFO_TRACE("CSessRosterList::UpdateRosterList, default");
            break;
        }
    }
}

CQASession::~CQASession()
{
    DetachSession(0);
}

DWORD CQASession::InitSession(ISessionClient* aSession)
{
    if (aSession == nullptr)
        return kQANoSession;
    if (m_pSession != aSession) {
        // The new session is referenced before the old one is released. Opening the same session
        // again takes no second reference, so the single release in Drop stays balanced.
        aSession->AddReference();
        if (m_pSession != nullptr)
            m_pSession->ReleaseReference();
        m_pSession = aSession;
    }
    // The session stays held even when OpenWith reports a failure; HasSession is then still true.
    return static_cast<DWORD>(m_pSession->OpenWith(this));
}

DWORD CQASession::EnrollSession(const CQuenRosterInfo& aRoster, DWORD aFlag)
{
    if (m_pSession == nullptr)
        return kQANoSession;
    // Only the user identifier is taken from aRoster; the record's other two values are 0 and an
    // empty string.
    CSessRosterInfo record(aRoster.GetUserId(), 0, CKwString());
    return static_cast<DWORD>(m_pSession->Enroll(0, nullptr, record, aFlag));
}

// Replaces this object with null as the session's sink before giving up the reference. Without a
// session it does nothing, so it may be called twice.
void CQASession::Drop()
{
    if (m_pSession == nullptr)
        return;
    (void)m_pSession->OpenWith(nullptr);
    m_pSession->ReleaseReference();
    m_pSession = nullptr;
}

DWORD CQASession::DetachSession(DWORD aReason)
{
    if (m_pSession == nullptr)
        return kQANoSession;
    KW_INFO_TRACE("QA compoent session call detach");
    // The result is kept before Drop lets the session go. Should OnDetach arrive while Detach is
    // still running, it has already dropped the session and the Drop below finds null.
    const DWORD result = static_cast<DWORD>(m_pSession->Detach(static_cast<int>(aReason)));
    Drop();
    return result;
}

void CQASession::OnDetach(int aReason)
{
    KW_INFO_TRACE_THIS("CQASession::OnDetach, aReason " << aReason);
    Drop();
}

DWORD CQASession::SetDefChannel(WORD aCount, const CUpdateChannel* aChannels)
{
    // Pointers handed out earlier by Crypt end here. The flag is cleared with the buffer, since
    // Crypt writes to element 0 when the flag is set and the input is empty.
    m_lpSecurityBuffer.clear();
    m_lpSecurityBuffer.shrink_to_fit();
    m_bBuffer = false;
    // The last matching channel wins; with no match, or a null array, the earlier default channel
    // stays.
    for (WORD i = 0; aChannels != nullptr && i < aCount; ++i) {
        const CQuenChannel& channel = aChannels[i].m_Channel;
        if (channel.GetChannelType() == 30 && !channel.GetName().empty() && channel.GetName() == "def_channel_all")
            m_defChannel = channel.GetChannelId();
    }
    return 0;
}

DWORD CQASession::SetUserRole(const CQuenSID&, DWORD aRole)
{
    if (m_pSession == nullptr)
        return kQANoSession;
    // Stored before the owner is told, so that IsTeacher and LocalRoster already give the new role
    // inside the callback.
    m_local.SetRole(aRole);
    if (m_pOwner != nullptr)
        m_pOwner->OnQARightsChanged(true);
    return kQANoSession;
}

DWORD CQASession::SetUserPrivilege(const CQuenSID&, DWORD aPrivilege)
{
    if (m_pSession == nullptr)
        return kQANoSession;
    m_local.SetPriviledge(aPrivilege);
    if (m_pOwner != nullptr)
        m_pOwner->OnQARightsChanged(false);
    return kQANoSession;
}

DWORD CQASession::UpdateUserName(const CKwString& aName)
{
    if (m_pSession != nullptr)
        m_local.SetImUserName(aName);
    return kQANoSession;
}

void CQASession::OnEnrollConfirm(int aResult, const CQuenSID& aUserID, const CQuenSID&, const CQuenSID& aTopServerID)
{
    // A failed enrolment changes nothing here and the owner is not told.
    if (aResult != 0)
        return;
    // Stays 0 when there is no session to ask.
    DWORD secure = 0;
    if (m_pSession != nullptr)
        m_pSession->GetOpt(kQAOptSecure, &secure);
    m_dwSecurity = secure;
    // Both identifiers are set before OnQAEnrolled, so the owner can send to the top server from
    // within that call.
    m_userSID = aUserID;
    m_topSID = aTopServerID;
    if (m_pOwner != nullptr)
        m_pOwner->OnQAEnrolled();
    if (m_dwSecurity != 0)
        KW_INFO_TRACE_THIS("CQASession::OnEnrollConfirm Need Cecurity");
    else
        KW_INFO_TRACE_THIS("CQASession::OnEnrollConfirm Not Need Cecurity");
}

void CQASession::OnRosterUpdateIndication(WORD aCount, CUpdateSessRoster* aRoster)
{
    if (aCount == 0 || aRoster == nullptr)
        return;
    m_roster.UpdateRosterList(aCount, aRoster);
}

// Uses m_pSession untested, so SendData and SendAutoPublicData check it first. The chain is
// flattened into a local copy that lives until the session's SendData returns. For example,
// aLength 100 with 80 bytes in the chain sends 80; a null block gives length 0.
DWORD CQASession::Send(const CQuenSID& aTo, DWORD aLength, CKwMessageBlock* aBlock)
{
    const CKwString bytes = aBlock != nullptr ? aBlock->FlattenChained() : CKwString();
    // The length is the encoded unit's; never more than what the chain holds.
    const DWORD length = aLength < bytes.size() ? aLength : static_cast<DWORD>(bytes.size());
    return static_cast<DWORD>(m_pSession->SendData(aTo, static_cast<DATA_Priority>(2), 2, length, bytes.data()));
}

DWORD CQASession::SendData(DWORD aLength, CKwMessageBlock* aBlock, WORD aToServer)
{
    if (aLength == 0 || m_pSession == nullptr)
        return kQANoSession;
    return Send(aToServer == 0 ? m_defChannel : m_topSID, aLength, aBlock);
}

DWORD CQASession::SendAutoPublicData(DWORD aLength, CKwMessageBlock* aBlock)
{
    KW_INFO_TRACE_THIS("CQASession::SendAutoPublicData.");
    if (m_pSession == nullptr || aLength == 0)
        return kQANoSession;
    KW_INFO_TRACE_THIS("Start to SendData.");
    const DWORD result = Send(m_topSID, aLength, aBlock);
    KW_INFO_TRACE_THIS("End to SendData.");
    return result;
}

void CQASession::OnReceiveData(const CQuenSID& aSrcID, const CQuenSID&, DATA_Priority, DWORD, DWORD aLength,
                               const char* aData)
{
    if (aData == nullptr || aLength == 0)
        return;
    // Wraps the session's bytes under DONT_DELETE, so the block does not free them.
    CKwMessageBlock block(aLength, aData, CKwMessageBlock::DONT_DELETE, aLength);
    CQuenQAPduBase* unit = nullptr;
    const int decoded = CQuenQAPduBase::DecodePDU(block, unit);
    if (decoded == 0 && unit != nullptr && m_pOwner != nullptr) {
        // The type is tested before each cast; units of other types are dropped.
        if (unit->GetType() == QUEN_QA_PDU_EX)
            m_pOwner->OnQAUnit(aSrcID, *static_cast<CQuenQAPduEx*>(unit));
        else if (unit->GetType() == QUEN_QA_PDU_OPTION)
            m_pOwner->OnQAOption(aSrcID, *static_cast<CQuenQAPduOption*>(unit));
    }
    // Runs whether or not the unit was delivered, so an owner must copy what it wants to keep.
    delete unit;
}

// Clears both outputs first, so every failure leaves null and 0 in them. aIn must not be an
// earlier result of this object: the shared buffer is overwritten with zeros before the cipher
// reads its input.
DWORD CQASession::Crypt(bool aEncrypt, const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength)
{
    if (aEncrypt)
        KW_INFO_TRACE_THIS("CQASession::EncryptData");
    else
        KW_INFO_TRACE_THIS("CQASession::DecryptData_i");
    if (aOut != nullptr)
        *aOut = nullptr;
    if (aOutLength != nullptr)
        *aOutLength = 0;
    // Without a session there is no cipher to call: a failure, which the callers treat as a failed text.
    if (m_pSession == nullptr)
        return kQANoSession;
    // Empty input reuses an existing buffer at its present size and only clears its first byte.
    if (aLength == 0 && m_bBuffer) {
        m_lpSecurityBuffer[0] = 0;
    } else {
        m_lpSecurityBuffer.clear();
        m_bBuffer = false;
        try {
            // One byte more than the input, all zero: 10 bytes of input give 11 in the buffer and
            // a stated size of 10, leaving the last byte as a terminator.
            m_lpSecurityBuffer.assign(static_cast<size_t>(aLength) + 1, 0);
        } catch (const std::bad_alloc&) {
            KW_ERROR_TRACE("qasess:590 Assert failed: m_lpSecurityBuffer");
            return kQANoMemory;
        }
        m_bBuffer = true;
    }
    // In: the room offered to the cipher, without the terminator. Afterwards it is reported to the
    // caller as the output length.
    DWORD size = static_cast<DWORD>(m_lpSecurityBuffer.size() - 1);
    const int result = aEncrypt ? m_pSession->EncryptData(aIn, aLength, m_lpSecurityBuffer.data(), size)
                                : m_pSession->DecryptData(aIn, aLength, m_lpSecurityBuffer.data(), size);
    if (result != 0)
        return static_cast<DWORD>(result);
    if (aOut != nullptr)
        *aOut = m_lpSecurityBuffer.data();
    if (aOutLength != nullptr)
        *aOutLength = size;
    return 0;
}

DWORD CQASession::EncryptData(const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength)
{
    return Crypt(true, aIn, aLength, aOut, aOutLength);
}

DWORD CQASession::DecryptData_i(const char* aIn, DWORD aLength, const char** aOut, DWORD* aOutLength)
{
    return Crypt(false, aIn, aLength, aOut, aOutLength);
}
