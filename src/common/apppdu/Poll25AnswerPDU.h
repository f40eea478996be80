#pragma once
// One answer (type 4107, protocol 2.5): after the type, a CPollAnswer in its serialised form. StreamTo
// writes nothing: a sender writes the type and then CPollAnswer::Serialize into a block of the answer's
// GetLength bytes.
//
// Reading makes a new answer. The receiver takes it with GetAnswer and owns it from then on; an answer that
// nobody took is freed with the unit. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "PollAnswer.h"
#include "PollHandedOver.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25AnswerPDU : public CPollingPdu
{
public:
    CPoll25AnswerPDU() {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream&) const override { return 1; }
    DWORD GetStreamLength() const override { return 0; }
    WORD GetPduType() const override { return POLL25_PDU_ANSWER; }

    // The answer read, which now belongs to the caller; NULL before reading.
    CPollAnswer* GetAnswer() { return m_Answer.Take(); }

private:
    CPollHandedOver<CPollAnswer> m_Answer;
};
