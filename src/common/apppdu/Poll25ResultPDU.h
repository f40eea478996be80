#pragma once
// The results of a poll (type 4108, protocol 2.5): nothing of its own after the type. The caller reads the
// result body that follows (it holds the statistics block of CPollDataMgr) from the block itself; a sender
// writes the type and the body. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25ResultPDU : public CPollingPdu
{
public:
    CPoll25ResultPDU() {}

    // Reads nothing: 1.
    int StreamFrom(CKwByteStream&) override { return 1; }
    // Writes nothing: 0.
    int StreamTo(CKwByteStream&) const override { return 0; }
    DWORD GetStreamLength() const override { return 0; }
    WORD GetPduType() const override { return POLL25_PDU_RESULT; }
};
