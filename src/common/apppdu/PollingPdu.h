#pragma once
// Base and factory of the polling units. Every unit begins with its 16-bit type; the units read and write
// themselves through a caller's byte stream, in which failures stay latched. The polling component derives
// units of its own from this base.
//
// Ownership: a unit from StreamFrom starts with a reference count of 0 and belongs to the caller, who
// takes a reference or deletes it. Thread: units are single-thread objects of the thread that made them.
#include "AppStreamPdu.h"
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

enum POLLING_PDU_TYPE : WORD
{
    POLLING_PDU_PAPER_RELEASE = 4097,
    POLLING_PDU_PAPER_RESPONSE = 4098,
    POLLING_PDU_RESULT_RELEASE = 4099,
    POLLING_PDU_PAPER_STATUS = 4100,
    POLL25_PDU_PAPER = 4106,
    POLL25_PDU_ANSWER = 4107,
    POLL25_PDU_RESULT = 4108,
    POLL25_PDU_END = 4110,
    POLL25_PDU_UPDATE_PAPER_TIME = 4111
};

class QSC_EXPORT CPollingPdu : public CAppStreamPdu
{
public:
    using CAppStreamPdu::GetPduType;
    using CAppStreamPdu::StreamFrom;

    // The factory over one received unit: the unit, or NULL with one log line when the type names none,
    // memory runs out, reading threw, or the fields cannot be read whole. A unit never partly survives.
    static CPollingPdu* StreamFrom(CKwMessageBlock& aBlock);
    // The 16-bit type at the stream's position, or 4096 with a warning when it cannot be read or the stream
    // has failed already.
    static WORD GetPduType(CKwByteStream& aStream);

protected:
    CPollingPdu() {}
};
