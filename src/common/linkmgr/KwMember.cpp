/*
 * Holds the data of one member and sends both ways of copying through Set. Two addresses are kept
 * side by side: the constructors that are given no separate derived address make it a copy of the
 * first, so IsPublishIP starts out TRUE for them. Members not copied from another start with no
 * connectivity flags, priority 3 and an unset check time.
 */
#include "KwMember.h"

namespace {

constexpr DWORD kDefaultPriority = 3;

} // namespace

CKwMember::CKwMember()
    : m_Type(NET_PROTOCOL_NONE), m_wConnectivity(0), m_dwPriority(kDefaultPriority), m_dwCheckTime(CHECK_TIME_NONE)
{}

CKwMember::CKwMember(const CCmUserID& aUserID, const CKwString& aIP, WORD aPort, Net_Protocol_Type aType)
    : m_Type(aType), m_wConnectivity(0), m_UserID(aUserID), m_dwPriority(kDefaultPriority),
      m_dwCheckTime(CHECK_TIME_NONE)
{
    m_Address.Set(aIP.c_str(), aPort);
    m_DerivedAddr = m_Address;
}

CKwMember::CKwMember(const CCmUserID& aUserID, const CKwString& aIP, WORD aPort, Net_Protocol_Type aType,
                     const CKwString& aDerivedIP, WORD aDerivedPort)
    : m_Type(aType), m_wConnectivity(0), m_UserID(aUserID), m_dwPriority(kDefaultPriority),
      m_dwCheckTime(CHECK_TIME_NONE)
{
    m_Address.Set(aIP.c_str(), aPort);
    m_DerivedAddr.SetIpAddrByString(aDerivedIP.c_str());
    m_DerivedAddr.SetPortA(aDerivedPort);
}

CKwMember::CKwMember(const CCmUserID& aUserID, const CKwInetAddr& aAddr, Net_Protocol_Type aType)
    : m_Address(aAddr), m_Type(aType), m_DerivedAddr(aAddr), m_wConnectivity(0), m_UserID(aUserID),
      m_dwPriority(kDefaultPriority), m_dwCheckTime(CHECK_TIME_NONE)
{}

CKwMember::CKwMember(const CCmUserID& aUserID, const CKwInetAddr& aAddr, Net_Protocol_Type aType,
                     const CKwInetAddr& aDerivedAddr)
    : m_Address(aAddr), m_Type(aType), m_DerivedAddr(aDerivedAddr), m_wConnectivity(0), m_UserID(aUserID),
      m_dwPriority(kDefaultPriority), m_dwCheckTime(CHECK_TIME_NONE)
{}

// Set does not touch the check time, so it must be initialised here; Set fills in the other
// fields.
CKwMember::CKwMember(const CKwMember& aOther) : m_dwCheckTime(CHECK_TIME_NONE)
{
    Set(aOther);
}

CKwMember& CKwMember::operator=(const CKwMember& aOther)
{
    if (this != &aOther)
        Set(aOther);
    return *this;
}

CKwMember::~CKwMember() {}

// A new field has to be added here, or both kinds of copy lose it. m_dwCheckTime must stay out, or
// assignment would overwrite the target's own check time.
void CKwMember::Set(const CKwMember& aOther)
{
    m_Address = aOther.m_Address;
    m_Type = aOther.m_Type;
    m_DerivedAddr = aOther.m_DerivedAddr;
    m_wConnectivity = aOther.m_wConnectivity;
    m_dwPriority = aOther.m_dwPriority;
    m_strSecurityData = aOther.m_strSecurityData;
    m_UserID = aOther.m_UserID;
    m_strUserName = aOther.m_strUserName;
}

void CKwMember::SetAddress(const CKwInetAddr& aAddr, Net_Protocol_Type aType, BOOL aDerivedToo)
{
    m_Address = aAddr;
    m_Type = aType;
    if (aDerivedToo)
        m_DerivedAddr = aAddr;
}

void CKwMember::SetConnectivity(BYTE aValue)
{
    // With flags 0x3, a value of 0 leaves 0x2, and a value of 4 leaves 0x1 and forgets the last
    // check.
    if (aValue == 0) {
        m_wConnectivity &= static_cast<WORD>(~0x1u);
    } else if (aValue == 4) {
        m_wConnectivity &= static_cast<WORD>(~0x2u);
        m_dwCheckTime = CHECK_TIME_NONE;
    } else {
        // Bits only accumulate here: 2 on top of 0x1 gives 0x3. The value 4 alone never gets this
        // far, so it cannot set bit 2, while 6 sets bits 1 and 2.
        m_wConnectivity |= aValue;
    }
}
