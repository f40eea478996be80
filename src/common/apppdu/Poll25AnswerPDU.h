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
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25AnswerPDU : public CPollingPdu
{
public:
    CPoll25AnswerPDU() : m_pAnswer(NULL), m_bTaken(false) {}
    ~CPoll25AnswerPDU() override;

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream&) const override { return 1; }
    DWORD GetStreamLength() const override { return 0; }
    WORD GetPduType() const override { return POLL25_PDU_ANSWER; }

    // The answer read, which now belongs to the caller; NULL before reading.
    CPollAnswer* GetAnswer();

private:
    CPoll25AnswerPDU(const CPoll25AnswerPDU&) = delete;
    CPoll25AnswerPDU& operator=(const CPoll25AnswerPDU&) = delete;

    CPollAnswer* m_pAnswer;
    bool m_bTaken;
};
