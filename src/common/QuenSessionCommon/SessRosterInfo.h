/*
 * Holds one participant's user identifier, session word and session text, and converts them to and
 * from the wire. Encode, Decode and GetLength describe the same three fields and must change
 * together.
 */
#pragma once
// One participant of a session's roster. Wire form: user (SID); session word (4); session text (string).
// Value type; one thread at a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CSessRosterInfo
{
public:
    CSessRosterInfo();
    CSessRosterInfo(const CQuenSID& aUserId, DWORD aSessWord, const CKwString& aSessText);
    CSessRosterInfo(const CSessRosterInfo& aOther) = default;
    CSessRosterInfo& operator=(const CSessRosterInfo& aOther) = default;

    const CQuenSID& GetUserId() const { return m_UserId; }
    void SetUserId(const CQuenSID& aUserId) { m_UserId = aUserId; }
    DWORD GetSessWord() const { return m_dwSessWord; }
    void SetSessWord(DWORD aWord) { m_dwSessWord = aWord; }
    const CKwString& GetSessText() const { return m_strSessText; }
    void SetSessText(const CKwString& aText) { m_strSessText = aText; }
    // Returns just the node part of the user identifier, as a number.
    DWORD User2NodeId() const { return m_UserId.GetNodeId().GetBuffer(); }

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    // The 18 is 12 for the identifier, 4 for the word and 2 for the text's length field; a text of
    // 5 characters gives 23.
    DWORD GetLength() const { return 18 + static_cast<DWORD>(m_strSessText.length()); }

private:
    CQuenSID m_UserId;
    DWORD m_dwSessWord;
    CKwString m_strSessText;
};
