#include "GcClientPdu.h"

#include <new>

#include "KwByteStream.h"
#include "KwDebug.h"
#include "KwLog.h"

namespace {

typedef CGcClientPduBase::Stream Stream;

DWORD Len(const CKwString& aText)
{
    return static_cast<DWORD>(aText.size());
}

void WriteUser(Stream& aStream, const CCmUserID& aUser)
{
    aStream << aUser.m_dwSiteId << aUser.m_dwUserId;
}

void ReadUser(Stream& aStream, CCmUserID& aUser)
{
    aStream >> aUser.m_dwSiteId >> aUser.m_dwUserId;
}

void WriteAddress(Stream& aStream, const TransportAddress& aAddr, bool aFull)
{
    aStream << aAddr.nPort;
    aStream.WriteString(aAddr.strIP);
    if (aFull) {
        aStream << aAddr.nTransportType;
    }
}

void ReadAddress(Stream& aStream, TransportAddress& aAddr, bool aFull)
{
    aStream >> aAddr.nPort >> aAddr.strIP;
    aAddr.nTransportType = TRANSPORT_TYPE_NONE;
    if (aFull) {
        aStream >> aAddr.nTransportType;
    }
}

int Result(const Stream& aStream)
{
    return aStream.IsGood() ? KW_OK : KW_ERROR_FAILURE;
}

} // namespace

// ---- base

int CGcClientPduBase::Encode(CKwMessageBlock& aBlock) const
{
    return EncodeAll(aBlock);
}

int CGcClientPduBase::Decode(CKwMessageBlock& aBlock)
{
    return DecodeAll(aBlock);
}

void CGcClientPduBase::EncodeBody(Stream& /*aStream*/) const {}

void CGcClientPduBase::DecodeBody(Stream& /*aStream*/) {}

int CGcClientPduBase::EncodeAll(CKwMessageBlock& aBlock) const
{
    Stream stream(aBlock);
    stream << m_wType;
    EncodeBody(stream);
    return Result(stream);
}

int CGcClientPduBase::DecodeAll(CKwMessageBlock& aBlock)
{
    Stream stream(aBlock);
    stream >> m_wType;
    DecodeBody(stream);
    return Result(stream);
}

// ---- 10101, 10107, 10109

CGcClientPduCpRqst::CGcClientPduCpRqst() : CGcClientPduCpRqst(GC_PDU_CP_RQST) {}

CGcClientPduCpRqst::CGcClientPduCpRqst(WORD aType)
    : CGcClientPduBase(aType), m_wServerType(0), m_nValue(0), m_wAttendeeNum(0), m_dwGMTTime(0), m_dwConfTime(0),
      m_dwConfFlag(0), m_dwServiceType(0), m_wWord16(0), m_dwDword17(0)
{}

CGcClientPduCpRqst::CGcClientPduCpRqst(WORD aServerType, const CKwString& aClusterId, const CKwString& aConfId,
                                       const CKwString& aText3, const CKwString& aText4, const CCmUserID& aUser,
                                       const CKwString& aText5, int aValue, WORD aAttendeeNum, DWORD aGMTTime,
                                       DWORD aConfTime, DWORD aConfFlag, const CKwString& aAuthInfo,
                                       const CKwString& aConfInfo, DWORD aServiceType, WORD aWord16, DWORD aDword17)
    : CGcClientPduBase(GC_PDU_CP_RQST), m_wServerType(aServerType), m_strClusterId(aClusterId), m_strConfId(aConfId),
      m_strText3(aText3), m_strText4(aText4), m_UserId(aUser), m_strText5(aText5), m_nValue(aValue),
      m_wAttendeeNum(aAttendeeNum), m_dwGMTTime(aGMTTime), m_dwConfTime(aConfTime), m_dwConfFlag(aConfFlag),
      m_strAuthInfo(aAuthInfo), m_strConfInfo(aConfInfo), m_dwServiceType(aServiceType), m_wWord16(aWord16),
      m_dwDword17(aDword17)
{}

DWORD CGcClientPduCpRqst::GetLength() const
{
    return 54 + Len(m_strClusterId) + Len(m_strConfId) + Len(m_strText3) + Len(m_strText4) + Len(m_strText5) +
           Len(m_strAuthInfo) + Len(m_strConfInfo);
}

int CGcClientPduCpRqst::DecodeBody(CKwMessageBlock& aBlock)
{
    Stream stream(aBlock);
    DecodeBody(stream);
    return Result(stream);
}

void CGcClientPduCpRqst::EncodeBody(Stream& aStream) const
{
    aStream << m_wServerType;
    aStream.WriteString(m_strClusterId);
    aStream.WriteString(m_strConfId);
    aStream.WriteString(m_strText3);
    aStream.WriteString(m_strText4);
    WriteUser(aStream, m_UserId);
    aStream.WriteString(m_strText5);
    aStream << m_nValue << m_wAttendeeNum << m_dwGMTTime << m_dwConfTime << m_dwConfFlag;
    aStream.WriteString(m_strAuthInfo);
    aStream.WriteString(m_strConfInfo);
    aStream << m_dwServiceType << m_wWord16 << m_dwDword17;
}

void CGcClientPduCpRqst::DecodeBody(Stream& aStream)
{
    aStream >> m_wServerType >> m_strClusterId >> m_strConfId >> m_strText3 >> m_strText4;
    ReadUser(aStream, m_UserId);
    aStream >> m_strText5 >> m_nValue >> m_wAttendeeNum >> m_dwGMTTime >> m_dwConfTime >> m_dwConfFlag;
    aStream >> m_strAuthInfo >> m_strConfInfo >> m_dwServiceType >> m_wWord16 >> m_dwDword17;
}

CGcClientPduCpRqst_MultiAddress::CGcClientPduCpRqst_MultiAddress() : CGcClientPduCpRqst(GC_PDU_CP_RQST_MULTIADDRESS) {}

CGcClientPduCpRqst_MultiAddress::CGcClientPduCpRqst_MultiAddress(WORD aServerType, const CKwString& aClusterId,
                                                                 const CKwString& aConfId, const CKwString& aText3,
                                                                 const CKwString& aText4, const CCmUserID& aUser,
                                                                 const CKwString& aText5, int aValue, WORD aAttendeeNum,
                                                                 DWORD aGMTTime, DWORD aConfTime, DWORD aConfFlag,
                                                                 const CKwString& aAuthInfo, const CKwString& aConfInfo,
                                                                 DWORD aServiceType, WORD aWord16, DWORD aDword17)
    : CGcClientPduCpRqst(aServerType, aClusterId, aConfId, aText3, aText4, aUser, aText5, aValue, aAttendeeNum,
                         aGMTTime, aConfTime, aConfFlag, aAuthInfo, aConfInfo, aServiceType, aWord16, aDword17)
{
    m_wType = GC_PDU_CP_RQST_MULTIADDRESS;
}

CGcClientPduCpRqst_CrateVersion::CGcClientPduCpRqst_CrateVersion()
    : CGcClientPduCpRqst(GC_PDU_CP_RQST_CRATEVERSION), m_dwUserType(0), m_pCreateParam(NULL)
{}

CGcClientPduCpRqst_CrateVersion::CGcClientPduCpRqst_CrateVersion(
    WORD aServerType, const CKwString& aClusterId, const CKwString& aConfId, const CKwString& aText3,
    const CKwString& aText4, const CCmUserID& aUser, const CKwString& aText5, int aValue, WORD aAttendeeNum,
    DWORD aGMTTime, DWORD aConfTime, DWORD aConfFlag, const CKwString& aAuthInfo, const CKwString& aConfInfo,
    DWORD aServiceType, WORD aWord16, DWORD aDword17, const CKwString& aText20, DWORD aUserType,
    const CKwString& aUserAreaName, const CKwString& aConfAreaName, CKwMessageBlock* aCreateParam)
    : CGcClientPduCpRqst(aServerType, aClusterId, aConfId, aText3, aText4, aUser, aText5, aValue, aAttendeeNum,
                         aGMTTime, aConfTime, aConfFlag, aAuthInfo, aConfInfo, aServiceType, aWord16, aDword17),
      m_strUserAreaName(aUserAreaName), m_strConfAreaName(aConfAreaName), m_strText20(aText20), m_dwUserType(aUserType),
      m_pCreateParam(aCreateParam ? aCreateParam->DuplicateChained() : NULL)
{
    m_wType = GC_PDU_CP_RQST_CRATEVERSION;
}

CGcClientPduCpRqst_CrateVersion::CGcClientPduCpRqst_CrateVersion(const CGcClientPduCpRqst_CrateVersion& aOther)
    : CGcClientPduCpRqst(aOther), m_strUserAreaName(aOther.m_strUserAreaName),
      m_strConfAreaName(aOther.m_strConfAreaName), m_strText20(aOther.m_strText20), m_dwUserType(aOther.m_dwUserType),
      m_pCreateParam(aOther.m_pCreateParam ? aOther.m_pCreateParam->DuplicateChained() : NULL)
{}

CGcClientPduCpRqst_CrateVersion&
CGcClientPduCpRqst_CrateVersion::operator=(const CGcClientPduCpRqst_CrateVersion& aOther)
{
    if (this == &aOther) {
        return *this;
    }
    CGcClientPduCpRqst::operator=(aOther);
    m_strUserAreaName = aOther.m_strUserAreaName;
    m_strConfAreaName = aOther.m_strConfAreaName;
    m_strText20 = aOther.m_strText20;
    m_dwUserType = aOther.m_dwUserType;
    CKwMessageBlock* pCopy = aOther.m_pCreateParam ? aOther.m_pCreateParam->DuplicateChained() : NULL;
    if (m_pCreateParam) {
        m_pCreateParam->DestroyChained();
    }
    m_pCreateParam = pCopy;
    return *this;
}

CGcClientPduCpRqst_CrateVersion::~CGcClientPduCpRqst_CrateVersion()
{
    if (m_pCreateParam) {
        m_pCreateParam->DestroyChained();
    }
}

DWORD CGcClientPduCpRqst_CrateVersion::GetLength() const
{
    return CGcClientPduCpRqst::GetLength() + 10 + Len(m_strUserAreaName) + Len(m_strConfAreaName) + Len(m_strText20);
}

int CGcClientPduCpRqst_CrateVersion::Encode(CKwMessageBlock& aBlock) const
{
    Stream stream(aBlock);
    stream << m_wType;
    CGcClientPduCpRqst::EncodeBody(stream);
    stream.WriteString(m_strUserAreaName);
    stream.WriteString(m_strConfAreaName);
    stream.WriteString(m_strText20);
    stream << m_dwUserType;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    if (m_pCreateParam) {
        CKwMessageBlock* pCopy = m_pCreateParam->DuplicateChained();
        if (!pCopy) {
            return KW_ERROR_FAILURE;
        }
        aBlock.Append(pCopy);
    }
    return KW_OK;
}

int CGcClientPduCpRqst_CrateVersion::Decode(CKwMessageBlock& aBlock)
{
    Stream stream(aBlock);
    stream >> m_wType;
    CGcClientPduCpRqst::DecodeBody(stream);
    stream >> m_strUserAreaName >> m_strConfAreaName >> m_strText20 >> m_dwUserType;
    if (!stream.IsGood()) {
        return KW_ERROR_FAILURE;
    }
    if (m_pCreateParam) {
        m_pCreateParam->DestroyChained();
        m_pCreateParam = NULL;
    }
    if (aBlock.GetChainedLength() > 0) {
        m_pCreateParam = aBlock.Disjoint(0);
        if (!m_pCreateParam) {
            return KW_ERROR_FAILURE;
        }
    }
    return KW_OK;
}

// ---- 10102

CGcClientPduCpRspn::CGcClientPduCpRspn() : CGcClientPduBase(GC_PDU_CP_RSPN), m_nJoinResult(0) {}

CGcClientPduCpRspn::CGcClientPduCpRspn(const CKwString& aClusterId, const CKwString& aConfId,
                                       const TransportAddress& aServer, const TransportAddress& aRoot, int aJoinResult)
    : CGcClientPduBase(GC_PDU_CP_RSPN), m_strClusterId(aClusterId), m_strConfId(aConfId), m_Server(aServer),
      m_Root(aRoot), m_nJoinResult(aJoinResult)
{}

DWORD CGcClientPduCpRspn::GetLength() const
{
    return 26 + Len(m_strClusterId) + Len(m_strConfId) + Len(m_Server.strIP) + Len(m_Root.strIP);
}

void CGcClientPduCpRspn::EncodeBody(Stream& aStream) const
{
    aStream.WriteString(m_strClusterId);
    aStream.WriteString(m_strConfId);
    WriteAddress(aStream, m_Server, true);
    WriteAddress(aStream, m_Root, true);
    aStream << m_nJoinResult;
}

void CGcClientPduCpRspn::DecodeBody(Stream& aStream)
{
    aStream >> m_strClusterId >> m_strConfId;
    ReadAddress(aStream, m_Server, true);
    ReadAddress(aStream, m_Root, true);
    aStream >> m_nJoinResult;
}

// ---- 10108, 10110, 10112

CGcClientPduCpRspn_MultiAddress::CGcClientPduCpRspn_MultiAddress()
    : CGcClientPduBase(GC_PDU_CP_RSPN_MULTIADDRESS), m_nJoinResult(0)
{}

CGcClientPduCpRspn_MultiAddress::CGcClientPduCpRspn_MultiAddress(const CKwString& aClusterId, const CKwString& aConfId,
                                                                 const std::vector<TransportAddress>& aServers,
                                                                 const TransportAddress& aRoot, int aJoinResult,
                                                                 WORD aType)
    : CGcClientPduBase(aType), m_strClusterId(aClusterId), m_strConfId(aConfId), m_Servers(aServers), m_Root(aRoot),
      m_nJoinResult(aJoinResult)
{}

DWORD CGcClientPduCpRspn_MultiAddress::GetLength() const
{
    DWORD len = 22 + Len(m_strClusterId) + Len(m_strConfId) + Len(m_Root.strIP);
    for (const TransportAddress& addr : m_Servers) {
        len += 8 + Len(addr.strIP);
    }
    return len;
}

void CGcClientPduCpRspn_MultiAddress::EncodeBody(Stream& aStream) const
{
    aStream.WriteString(m_strClusterId);
    aStream.WriteString(m_strConfId);
    aStream << static_cast<DWORD>(m_Servers.size());
    for (const TransportAddress& addr : m_Servers) {
        WriteAddress(aStream, addr, true);
    }
    WriteAddress(aStream, m_Root, true);
    aStream << m_nJoinResult;
}

void CGcClientPduCpRspn_MultiAddress::DecodeBody(Stream& aStream)
{
    aStream >> m_strClusterId >> m_strConfId;
    DWORD count = 0;
    aStream >> count;
    m_Servers.clear();
    // One address at a time: a count larger than the data ends at the first failed read, allocating nothing
    // for entries that are not there.
    for (DWORD i = 0; i < count && aStream.IsGood(); ++i) {
        TransportAddress addr;
        ReadAddress(aStream, addr, true);
        if (aStream.IsGood()) {
            m_Servers.push_back(addr);
        }
    }
    ReadAddress(aStream, m_Root, true);
    aStream >> m_nJoinResult;
}

CGcClientPduConfPingRspn::CGcClientPduConfPingRspn() : m_dwServerID(0)
{
    m_wType = GC_PDU_CONF_PING_RSPN;
}

CGcClientPduConfPingRspn::CGcClientPduConfPingRspn(const CKwString& aClusterId, const CKwString& aConfId,
                                                   const std::vector<TransportAddress>& aServers,
                                                   const TransportAddress& aRoot, int aJoinResult, DWORD aServerID)
    : CGcClientPduCpRspn_MultiAddress(aClusterId, aConfId, aServers, aRoot, aJoinResult, GC_PDU_CONF_PING_RSPN),
      m_dwServerID(aServerID)
{}

void CGcClientPduConfPingRspn::EncodeBody(Stream& aStream) const
{
    CGcClientPduCpRspn_MultiAddress::EncodeBody(aStream);
    aStream << m_dwServerID;
}

void CGcClientPduConfPingRspn::DecodeBody(Stream& aStream)
{
    CGcClientPduCpRspn_MultiAddress::DecodeBody(aStream);
    aStream >> m_dwServerID;
}

// ---- 10111

CGcClientPduConfPingRqst::CGcClientPduConfPingRqst()
    : CGcClientPduBase(GC_PDU_CONF_PING_RQST), m_dwRole(0), m_wServerType(0), m_dwMainServerID(0)
{}

CGcClientPduConfPingRqst::CGcClientPduConfPingRqst(WORD aServerType, const CConfDetailInfo& aConfInfo,
                                                   const CCmUserID& aUser, const CKwString& aUserArea, DWORD aRole,
                                                   DWORD aMainConferenceServerID)
    : CGcClientPduBase(GC_PDU_CONF_PING_RQST), m_ConfInfo(aConfInfo), m_UserId(aUser), m_strUserArea(aUserArea),
      m_dwRole(aRole), m_wServerType(aServerType), m_dwMainServerID(aMainConferenceServerID)
{}

DWORD CGcClientPduConfPingRqst::GetLength() const
{
    return m_ConfInfo.GetLength() + 22 + Len(m_strUserArea);
}

int CGcClientPduConfPingRqst::Decode(CKwMessageBlock& aBlock)
{
    {
        Stream stream(aBlock);
        stream >> m_wType;
        if (!stream.IsGood()) {
            return KW_ERROR_FAILURE;
        }
    }
    if (m_ConfInfo.Decode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    Stream stream(aBlock);
    ReadUser(stream, m_UserId);
    stream >> m_strUserArea >> m_dwRole >> m_wServerType >> m_dwMainServerID;
    return Result(stream);
}

// The description has its own encoder on the block, so the unit writes around it rather than through one stream.
int CGcClientPduConfPingRqst::Encode(CKwMessageBlock& aBlock) const
{
    {
        Stream stream(aBlock);
        stream << m_wType;
        if (!stream.IsGood()) {
            return KW_ERROR_FAILURE;
        }
    }
    if (m_ConfInfo.Encode(aBlock) != KW_OK) {
        return KW_ERROR_FAILURE;
    }
    Stream stream(aBlock);
    WriteUser(stream, m_UserId);
    stream.WriteString(m_strUserArea);
    stream << m_dwRole << m_wServerType << m_dwMainServerID;
    return Result(stream);
}

// ---- 10103 to 10106

CGcClientPduImPingRqst::CGcClientPduImPingRqst() : CGcClientPduBase(GC_PDU_IM_PING_RQST) {}

CGcClientPduImPingRqst::CGcClientPduImPingRqst(const CKwString& aClusterID, const CCmUserID& aUser, WORD aType)
    : CGcClientPduBase(aType), m_strClusterID(aClusterID), m_UserId(aUser)
{}

void CGcClientPduImPingRqst::EncodeBody(Stream& aStream) const
{
    aStream.WriteString(m_strClusterID);
    WriteUser(aStream, m_UserId);
}

void CGcClientPduImPingRqst::DecodeBody(Stream& aStream)
{
    aStream >> m_strClusterID;
    ReadUser(aStream, m_UserId);
}

CGcClientPduWtPingRqst::CGcClientPduWtPingRqst() : CGcClientPduImPingRqst(CKwString(), CCmUserID(), GC_PDU_WT_PING_RQST)
{}

CGcClientPduWtPingRqst::CGcClientPduWtPingRqst(const CKwString& aClusterID, const CCmUserID& aUser)
    : CGcClientPduImPingRqst(aClusterID, aUser, GC_PDU_WT_PING_RQST)
{}

CGcClientPduImPingRspn::CGcClientPduImPingRspn() : CGcClientPduBase(GC_PDU_IM_PING_RSPN), m_nResult(0) {}

CGcClientPduImPingRspn::CGcClientPduImPingRspn(int aResult, const CCmUserID& aUser, const TransportAddress& aFirst,
                                               const TransportAddress& aSecond, WORD aType)
    : CGcClientPduBase(aType), m_nResult(aResult), m_UserId(aUser), m_First(aFirst), m_Second(aSecond)
{}

DWORD CGcClientPduImPingRspn::GetLength() const
{
    return 22 + Len(m_First.strIP) + Len(m_Second.strIP);
}

void CGcClientPduImPingRspn::EncodeBody(Stream& aStream) const
{
    aStream << m_nResult;
    WriteUser(aStream, m_UserId);
    WriteAddress(aStream, m_First, false);
    WriteAddress(aStream, m_Second, false);
}

void CGcClientPduImPingRspn::DecodeBody(Stream& aStream)
{
    aStream >> m_nResult;
    ReadUser(aStream, m_UserId);
    ReadAddress(aStream, m_First, false);
    ReadAddress(aStream, m_Second, false);
}

CGcClientPduWtPingRspn::CGcClientPduWtPingRspn()
    : CGcClientPduImPingRspn(0, CCmUserID(), TransportAddress(), TransportAddress(), GC_PDU_WT_PING_RSPN)
{}

CGcClientPduWtPingRspn::CGcClientPduWtPingRspn(int aResult, const CCmUserID& aUser, const TransportAddress& aFirst,
                                               const TransportAddress& aSecond)
    : CGcClientPduImPingRspn(aResult, aUser, aFirst, aSecond, GC_PDU_WT_PING_RSPN)
{}

// ---- decoder

namespace {

CGcClientPduBase* NewUnit(WORD aType)
{
    switch (aType) {
    case GC_PDU_CP_RQST:
        return new (std::nothrow) CGcClientPduCpRqst();
    case GC_PDU_CP_RSPN:
        return new (std::nothrow) CGcClientPduCpRspn();
    case GC_PDU_IM_PING_RQST:
        return new (std::nothrow) CGcClientPduImPingRqst();
    case GC_PDU_IM_PING_RSPN:
        return new (std::nothrow) CGcClientPduImPingRspn();
    case GC_PDU_WT_PING_RQST:
        return new (std::nothrow) CGcClientPduWtPingRqst();
    case GC_PDU_WT_PING_RSPN:
        return new (std::nothrow) CGcClientPduWtPingRspn();
    case GC_PDU_CP_RQST_MULTIADDRESS:
        return new (std::nothrow) CGcClientPduCpRqst_MultiAddress();
    case GC_PDU_CP_RSPN_MULTIADDRESS:
    case GC_PDU_CP_RSPN_CRATEVERSION:
        return new (std::nothrow) CGcClientPduCpRspn_MultiAddress();
    case GC_PDU_CP_RQST_CRATEVERSION:
        return new (std::nothrow) CGcClientPduCpRqst_CrateVersion();
    case GC_PDU_CONF_PING_RQST:
        return new (std::nothrow) CGcClientPduConfPingRqst();
    case GC_PDU_CONF_PING_RSPN:
        return new (std::nothrow) CGcClientPduConfPingRspn();
    default:
        return NULL;
    }
}

bool IsKnown(WORD aType)
{
    return (aType >= GC_PDU_CP_RQST && aType <= GC_PDU_CONF_PING_RSPN);
}

} // namespace

int CGcClientPduDecoder::DecodePdu(CKwMessageBlock& aBlock, CGcClientPduBase*& aPdu)
{
    KW_ASSERTE(aPdu == NULL);
    aPdu = NULL;
    WORD type = 0;
    unsigned char head[2] = {0, 0};
    DWORD got = 0;
    if (aBlock.Peek(head, 2, 0, &got) == KW_OK && got == 2) {
        type = static_cast<WORD>(head[0] | (head[1] << 8));
    }
    if (!IsKnown(type)) {
        KW_WARNING_TRACE("CGcClientPduDecoder::DecodePdu, unknown pdu type! type=" << static_cast<unsigned>(type));
        return GC_ERROR_UNKNOWN_PDU;
    }
    CGcClientPduBase* pdu = NULL;
    int ret = KW_ERROR_FAILURE;
    try {
        pdu = NewUnit(type);
        if (!pdu) {
            KwAssertFailed(__FILE__, __LINE__, "pdu");
            return KW_ERROR_OUT_OF_MEMORY;
        }
        ret = pdu->Decode(aBlock);
    } catch (...) {
        KW_WARNING_TRACE("CGcClientPduDecoder::DecodePdu, catch an exception!");
        ret = KW_ERROR_FAILURE;
    }
    if (ret != KW_OK) {
        delete pdu;
        return ret;
    }
    pdu->AddReference();
    aPdu = pdu;
    return KW_OK;
}
