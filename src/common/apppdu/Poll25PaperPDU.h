#pragma once
// A whole paper (type 4106, protocol 2.5): after the type, a CPollPaper in its serialised form. StreamTo
// writes nothing: a sender writes the type and then CPollPaper::Serialize into a block of the paper's
// GetLength bytes.
//
// Reading makes a new paper. The receiver takes it with GetPaper and owns it from then on; a paper that
// nobody took is freed with the unit. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "PollPaper.h"
#include "PollHandedOver.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25PaperPDU : public CPollingPdu
{
public:
    CPoll25PaperPDU() {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream&) const override { return 1; }
    DWORD GetStreamLength() const override { return 0; }
    WORD GetPduType() const override { return POLL25_PDU_PAPER; }

    // The paper read, which now belongs to the caller; NULL before reading.
    CPollPaper* GetPaper() { return m_Paper.Take(); }

private:
    CPollHandedOver<CPollPaper> m_Paper;
};
