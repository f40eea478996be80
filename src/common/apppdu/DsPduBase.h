#pragma once
// Base of the document-sharing units, which are written into and read from a CZMArchive rather than a
// message block. Every unit begins with the 7-byte head: version (1 byte, 2 in every unit built here, not
// checked on reading), type (16 bits), the sender's user node id (32 bits). A unit's SerializeToArchive
// writes the head and then its fields; its SerializeFromArchive reads the head and then its fields, so a
// unit is always read from its first byte. The reserved word stays in memory and never travels.
//
// The serialisers return 1 whatever the archive did: a reader looks at the archive's IsGood to know
// whether the unit was read whole. Thread: the thread that uses the unit; no locks.
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"
#include "ZMArchive.h"

enum DS_PDU_TYPE : WORD
{
    DS_PDU_ENROLL_SERVER_INFO = 21,
    DS_PDU_PD_DOCUMENT = 22,
    DS_PDU_PD_PAGE = 23,
    DS_PDU_ANNOTATION = 24,
    DS_PDU_PD_VIEWING = 25,
    DS_PDU_SYNC = 26,
    DS_PDU_PRIVILEGE = 27,
    DS_PDU_SYNC_EX = 39,
    DS_PDU_PD_DOCUMENT_V25 = 40,
    DS_PDU_PD_PAGE_V25 = 41,
    DS_PDU_SUBCONF_TRANSFER_V25 = 42,
    DS_PDU_SYNC_V25 = 43
};

// The protocol version of the units this system builds.
constexpr BYTE DS_PDU_VERSION = 2;
// Length of the common head.
constexpr DWORD DS_PDU_HEAD_LENGTH = 7;

class QSC_EXPORT CDsPduBase
{
public:
    explicit CDsPduBase(WORD aType = 0, DWORD aUserNodeID = 0)
        : m_dwUserNodeID(aUserNodeID), m_byVersion(DS_PDU_VERSION), m_wPduType(aType), m_dwReserved(0)
    {}
    virtual ~CDsPduBase() {}

    virtual int SerializeToArchive(CZMArchive& aArchive);
    virtual int SerializeFromArchive(CZMArchive& aArchive);

    DWORD GetUserNodeID() const { return m_dwUserNodeID; }
    void SetUserNodeID(DWORD aId) { m_dwUserNodeID = aId; }
    BYTE GetVersion() const { return m_byVersion; }
    void SetVersion(BYTE aVersion) { m_byVersion = aVersion; }
    WORD GetPduType() const { return m_wPduType; }
    void SetPduType(WORD aType) { m_wPduType = aType; }
    DWORD GetReserved() const { return m_dwReserved; }
    void SetReserved(DWORD aReserved) { m_dwReserved = aReserved; }

protected:
    DWORD m_dwUserNodeID;
    BYTE m_byVersion;
    WORD m_wPduType;
    DWORD m_dwReserved;
};
