#pragma once
// One participant seen as a network member: its identity and name, the address it announced and the address it
// was seen from (the derived address), its protocol type, connectivity flags, priority, opaque security data and
// the time of its last check. Plain value; members compare by their announced address alone.
#include "CmUserID.h"
#include "KwInetAddr.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "LinkMgrExport.h"

// Stored and handed back, never interpreted.
enum Net_Protocol_Type
{
    NET_PROTOCOL_NONE = 0,
    NET_PROTOCOL_UDP = 1,
    NET_PROTOCOL_TCP = 2,
};

class KW_LINKMGR_EXPORT CKwMember
{
public:
    static constexpr DWORD CHECK_TIME_NONE = 0xFFFFFFFF;

    CKwMember();
    // The derived address is a copy of the address, host text included.
    CKwMember(const CCmUserID& aUserID, const CKwString& aIP, WORD aPort, Net_Protocol_Type aType);
    CKwMember(const CCmUserID& aUserID, const CKwString& aIP, WORD aPort, Net_Protocol_Type aType,
              const CKwString& aDerivedIP, WORD aDerivedPort);
    CKwMember(const CCmUserID& aUserID, const CKwInetAddr& aAddr, Net_Protocol_Type aType);
    CKwMember(const CCmUserID& aUserID, const CKwInetAddr& aAddr, Net_Protocol_Type aType,
              const CKwInetAddr& aDerivedAddr);
    // Copies every field but the check time, which starts unset.
    CKwMember(const CKwMember& aOther);
    // Copies every field but the check time, which the target keeps.
    CKwMember& operator=(const CKwMember& aOther);
    ~CKwMember();

    bool operator==(const CKwMember& aOther) const { return m_Address == aOther.m_Address; }
    BOOL IsSameAddress(const CKwInetAddr& aAddr) const { return m_Address == aAddr; }
    // TRUE when the member is reached at the IPv4 address it announced (ports are not compared).
    BOOL IsPublishIP() const { return m_Address.GetIpAddrIn4Bytes() == m_DerivedAddr.GetIpAddrIn4Bytes(); }

    const CKwInetAddr& GetAddress() const { return m_Address; }
    Net_Protocol_Type GetType() const { return m_Type; }
    // With aDerivedToo the derived address becomes a copy of the new address.
    void SetAddress(const CKwInetAddr& aAddr, Net_Protocol_Type aType, BOOL aDerivedToo);
    const CKwInetAddr& GetDerivedAddr() const { return m_DerivedAddr; }
    void SetDerivedAddr(const CKwInetAddr& aAddr) { m_DerivedAddr = aAddr; }

    // The low 8 bits of the flags.
    BYTE GetConnectivity() const { return static_cast<BYTE>(m_wConnectivity & 0xFF); }
    // 0 clears bit 0; 4 clears bit 1 and unsets the check time; any other value is ORed into the flags.
    void SetConnectivity(BYTE aValue);

    const CCmUserID& GetUserID() const { return m_UserID; }
    void SetUserID(const CCmUserID& aUserID) { m_UserID = aUserID; }
    const CKwString& GetUserNameA() const { return m_strUserName; }
    void SetUserName(const CKwString& aName) { m_strUserName = aName; }
    const CKwString& GetSecurityData() const { return m_strSecurityData; }
    void SetSecurityData(const CKwString& aData) { m_strSecurityData = aData; }
    DWORD GetPriority() const { return m_dwPriority; }
    void SetPriority(DWORD aPriority) { m_dwPriority = aPriority; }
    DWORD GetCheckTime() const { return m_dwCheckTime; }
    void SetCheckTime(DWORD aTime) { m_dwCheckTime = aTime; }

protected:
    void Set(const CKwMember& aOther);

private:
    CKwInetAddr m_Address;
    Net_Protocol_Type m_Type;
    CKwInetAddr m_DerivedAddr;
    WORD m_wConnectivity;
    CCmUserID m_UserID;
    CKwString m_strUserName;
    CKwString m_strSecurityData;
    DWORD m_dwPriority;
    DWORD m_dwCheckTime;
};
