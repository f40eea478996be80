/*
 * Takes the place of a live conference, so that a test can work a dialog and then read which
 * requests it made. The recording methods append their arguments to public vectors in call order
 * and return 0, the value the other requests return too. Nothing is passed on or applied, so a
 * role or status change shows up only as a record and a test must set any resulting state itself.
 * The vectors only grow; a test that wants to look at one action alone clears them first. Expected
 * message bytes come from the same message class, ready to compare with the recorded data.
 */
#pragma once
// A conference for the dialogs' tests that records what the dialogs send.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "IConference.h"
#include "KwMessageBlock.h"
#include "QuenConfMsg.h"
#include "UpdatePriviledge.h"
#include "UpdateResource.h"

namespace MeetCoreWindowKit {

// Where the tests' controllers send what goes to everyone.
constexpr DWORD kRecordedAllUsers = 0xA11;

// The bytes a conference message of aType with aText is sent as.
inline std::string EncodedConfMsg(BYTE aType, const std::string& aText)
{
    // The block is sized from the message's own length before encoding. The check is an EXPECT
    // because gtest's ASSERT macros return without a value and cannot be used in a function that
    // returns a string.
    const CQuenConfMsg unit(aType, 0, aText);
    CKwMessageBlock block(unit.GetLength());
    EXPECT_EQ(unit.Encode(block), 0);
    return block.FlattenChained();
}

// Records role and status changes, ejections, roster and resource updates, data and H.323 invitations; the rest does
// nothing.
class CRecordingConference : public IConference
{
public:
    // One shape serves roles, statuses and privileges: the old word, the new word and the user's
    // id as a number. Which of them a record means depends only on the vector that holds it.
    struct CRoleChange
    {
        DWORD m_dwOld;
        DWORD m_dwNew;
        DWORD m_dwUser;
        bool operator==(const CRoleChange&) const = default;
    };

    // No references are counted and a release never deletes the object, so whoever creates it owns
    // it and must keep it alive while a manager or dialog may still call it.
    DWORD AddReference() override { return 1; }
    DWORD ReleaseReference() override { return 1; }
    int JoinConference(const CConfDetailInfo&, const CQuenRosterInfo&, WORD, const CKwString*, BOOL, DWORD) override
    {
        return 0;
    }
    int LeaveConference(int, BOOL) override { return 0; }
    // Returns 0 but leaves the IConference pointer unwritten, so a caller must not expect a new
    // conference from it.
    int CreateSubConference(CQuenSubConference&, const CCmUserID&, IConferenceSink*, IConference**) override
    {
        return 0;
    }
    int DestorySubConference(const CKwString&) override { return 0; }
    int UpdateSubConference(WORD, CUpdateSubConference*) override { return 0; }
    int UpdateResource(WORD aCount, CUpdateResource* aResources) override
    {
        // Each element gets its own entry, so one call with two resources looks the same as two
        // calls with one. A count of 0 records nothing and does not touch the pointer.
        for (WORD i = 0; i < aCount; ++i) {
            m_Resources.push_back(aResources[i]);
        }
        return 0;
    }
    int UpdateChannel(WORD, CUpdateChannel*) override { return 0; }
    int UpdateRoster(const CQuenRosterInfo& aInfo) override
    {
        m_Rosters.push_back(aInfo);
        return 0;
    }
    // The last argument is not kept, so a test cannot check it from the record.
    int SetUserRole(DWORD aOldRole, DWORD aNewRole, const CQuenSID& aUserID, DWORD) override
    {
        m_Roles.push_back(CRoleChange{aOldRole, aNewRole, aUserID.GetBuffer()});
        return 0;
    }
    int SetUserPriviledge(WORD aCount, CUpdatePriviledge* aChanges) override
    {
        // Flattened like the resources: a call with three changes adds three entries in array
        // order.
        for (WORD i = 0; i < aCount; ++i) {
            m_Privileges.push_back(CRoleChange{aChanges[i].m_dwOldPriviledge, aChanges[i].m_dwNewPriviledge,
                                               aChanges[i].m_UserId.GetBuffer()});
        }
        return 0;
    }
    int SetUserStatus(DWORD aOldStatus, DWORD aNewStatus, const CQuenSID& aUserID) override
    {
        m_Statuses.push_back(CRoleChange{aOldStatus, aNewStatus, aUserID.GetBuffer()});
        return 0;
    }
    int SetConferenceStatus(CONF_STATUS_TYPE) override { return 0; }
    int EjectUser(const CQuenSID& aUserID) override
    {
        m_Ejected.push_back(aUserID.GetBuffer());
        return 0;
    }
    int SendData(const CQuenSID& aTo, DATA_Priority, DWORD, DWORD aLength, const char* aData) override
    {
        // The string is built with the given length, because an encoded message may hold zero
        // bytes that would otherwise cut it short. The priority and the option word are not
        // recorded.
        m_Data.push_back(CSent{aTo.GetBuffer(), CKwString(aData, aLength)});
        return 0;
    }
    int CreateSession(const CSessionKey&, WORD, CQuenResource*, const CKwString&) override { return 0; }
    int CloseSession(const CSessionKey&, int) override { return 0; }
    int SetOption(DWORD, void*) override { return 0; }
    int GetOption(DWORD, void*) override { return 0; }
    // Both ciphers return 0 without writing the output buffer or its length, so the caller's
    // values stay as they were.
    int EncryptData(const char*, DWORD, char*, DWORD&) override { return 0; }
    int DecryptData(const char*, DWORD, char*, DWORD&) override { return 0; }
    int InviteH323User(const CKwString& aServer, const CKwString& aAddress, const CKwString& aName,
                       DWORD aCallIn) override
    {
        m_H323.push_back(CH323Invite{aServer, aAddress, aName, aCallIn});
        return 0;
    }

    std::vector<CRoleChange> m_Roles;
    std::vector<CRoleChange> m_Statuses; // old and new status words
    std::vector<DWORD> m_Ejected;
    std::vector<CRoleChange> m_Privileges; // old and new privilege words
    std::vector<CQuenRosterInfo> m_Rosters;
    std::vector<CUpdateResource> m_Resources;
    // The defaulted comparison lets a test check a whole invitation, call-in word included,
    // against one expected value.
    struct CH323Invite
    {
        CKwString m_strServer;
        CKwString m_strAddress;
        CKwString m_strName; // UTF-16LE bytes
        DWORD m_dwCallIn;
        bool operator==(const CH323Invite&) const = default;
    };
    std::vector<CH323Invite> m_H323;
    struct CSent
    {
        DWORD m_dwTo;
        CKwString m_strBytes; // the encoded conference message
    };
    std::vector<CSent> m_Data;
};

} // namespace MeetCoreWindowKit
