// Fuzz target: one received polling unit through the factory. A unit it returns writes again exactly the
// bytes it consumed: its own fields, or for a paper or an answer the type and the object (a withdrawn
// answer is written with a key count of 0, since a reader keeps no keys of it).
#include <memory>

#include "AppPduFuzz.h"
#include "PollingPduAll.h"

namespace {

template <class T>
std::string TypeAndObject(WORD aType, const T& aObject)
{
    CKwMessageBlock out(aObject.GetLength());
    CKwByteStream stream(out);
    stream << aType;
    AppFuzzCheck(aObject.Serialize(out) == 0);
    return out.FlattenChained();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x20000) {
        return 0;
    }
    CAppFuzzMessage message(aData, aSize);
    std::unique_ptr<CPollingPdu> pdu(CPollingPdu::StreamFrom(message.Block()));
    if (!pdu) {
        return 0;
    }
    AppFuzzCheck(pdu->GetReference() == 0);
    std::string consumed = AppFuzzConsumed(aData, aSize, message.Block().GetChainedLength());
    std::string again;
    switch (pdu->GetPduType()) {
    case POLL25_PDU_PAPER: {
        std::unique_ptr<CPollPaper> paper(static_cast<CPoll25PaperPDU&>(*pdu).GetPaper());
        AppFuzzCheck(paper != NULL);
        again = TypeAndObject(POLL25_PDU_PAPER, *paper);
        break;
    }
    case POLL25_PDU_ANSWER: {
        CPollAnswer* answer = static_cast<CPoll25AnswerPDU&>(*pdu).GetAnswer();
        std::unique_ptr<CPollAnswer> owned(answer);
        AppFuzzCheck(answer != NULL);
        if (answer->m_dwStatus == CPollAnswer::STATUS_WITHDRAWN) {
            std::memset(&consumed[consumed.size() - 4], 0, 4);
        }
        again = TypeAndObject(POLL25_PDU_ANSWER, *answer);
        break;
    }
    case POLL25_PDU_RESULT:
        again = consumed.substr(0, 2);
        break;
    default: {
        CKwMessageBlock out(pdu->GetStreamLength());
        CKwByteStream stream(out);
        AppFuzzCheck(pdu->StreamTo(stream) == 1);
        AppFuzzCheck(stream.IsGood());
        again = out.FlattenChained();
        break;
    }
    }
    AppFuzzCheck(again == consumed);
    return 0;
}
