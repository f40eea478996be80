#pragma once
// Base and factory of the file-transfer units, which travel as session application data of the file
// transfer session (the file blocks themselves go through the shared-data service). Every unit begins with
// its 16-bit type, a constant of its class; the units read and write themselves through a caller's byte
// stream, in which failures stay latched.
//
// Ownership: a unit from StreamFrom belongs to the caller, who deletes it. Thread: units are single-thread
// objects of the thread that made them.
#include "AppStreamPdu.h"
#include "KwByteStream.h"
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenSessionCommonExport.h"

enum FT_PDU_TYPE : WORD
{
    FT_PDU_SHARE_FILE_REQUEST = 4097,
    FT_PDU_SHARE_FILE_RESPONSE = 4098,
    FT_PDU_FILE_STATUS = 4099,
    FT_PDU_FILE_BLOCK = 4100,
    FT_PDU_SEARCH_FILE_REQUEST = 4101,
    FT_PDU_SEARCH_FILE_RESPONSE = 4102
};

class QSC_EXPORT CFTPdu : public CAppStreamPdu
{
public:
    // StreamFrom and StreamTo return 1 whatever happens; GetStreamLength is the encoded length.
    using CAppStreamPdu::GetPduType;
    using CAppStreamPdu::StreamFrom;

    // The factory over one received unit: the unit, or NULL with a log line when the type names none, memory
    // runs out, or the fields cannot be read whole (a short block, a string of 0x7FFF bytes or more).
    static CFTPdu* StreamFrom(CKwMessageBlock& aBlock);
    // The 16-bit type at the stream's position, or 4096 (below every type of the family) with a warning when
    // it cannot be read.
    static WORD GetPduType(CKwByteStream& aStream);

protected:
    CFTPdu() {}
};
