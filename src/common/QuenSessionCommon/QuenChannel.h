#pragma once
// A channel of the conference or of a session. Wire form: owner (SID); channel id (SID); type (1); word (4);
// name (string). Note the constructor takes the channel id before the owner. Value type; one thread at a time.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenChannel
{
public:
    CQuenChannel();
    CQuenChannel(const CQuenSID& aChannelId, const CQuenSID& aOwnerId, BYTE aChannelType, const CKwString& aName,
                 DWORD aChannelWord);
    CQuenChannel(const CQuenChannel& aOther) = default;
    CQuenChannel& operator=(const CQuenChannel& aOther) = default;

    // A heap copy; the caller deletes it.
    CQuenChannel* clone() const { return new CQuenChannel(*this); }

    const CQuenSID& GetOwnerId() const { return m_OwnerId; }
    void SetOwnerId(const CQuenSID& aOwnerId) { m_OwnerId = aOwnerId; }
    const CQuenSID& GetChannelId() const { return m_ChannelId; }
    void SetChannelId(const CQuenSID& aChannelId) { m_ChannelId = aChannelId; }
    BYTE GetChannelType() const { return m_byChannelType; }
    void SetChannelType(BYTE aType) { m_byChannelType = aType; }
    const CKwString& GetName() const { return m_strName; }
    void SetName(const CKwString& aName) { m_strName = aName; }
    DWORD GetChannelWord() const { return m_dwChannelWord; }
    void SetChannelWord(DWORD aWord) { m_dwChannelWord = aWord; }

    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 31 + static_cast<DWORD>(m_strName.length()); }

private:
    CQuenSID m_OwnerId;
    CQuenSID m_ChannelId;
    BYTE m_byChannelType;
    CKwString m_strName;
    DWORD m_dwChannelWord;
};
