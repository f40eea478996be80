/*
 * Turns a received block into the polling unit that its leading 16-bit type names. StreamFrom
 * passes the type-to-class function below to the shared reading template, which calls it to get
 * the empty unit to fill. A new unit type needs a case there as well as its enum value.
 */
#include "PollingPdu.h"

#include <new>

#include "AppPduStream.h"
#include "PollingPduAll.h"

namespace {

CPollingPdu* CreatePollingPduOfType(WORD aType, bool& aKnown)
{
    // NULL alone is ambiguous here: with aKnown true it means that memory ran out, with aKnown
    // false that no unit has this type, as for 4109, which lies in a gap of the enum.
    aKnown = true;
    switch (aType) {
    case POLLING_PDU_PAPER_RELEASE:
        return new (std::nothrow) CPollingPduPaperRelease();
    case POLLING_PDU_PAPER_RESPONSE:
        return new (std::nothrow) CPollingPduPaperResponse();
    case POLLING_PDU_RESULT_RELEASE:
        return new (std::nothrow) CPollingPduResultRelease();
    case POLLING_PDU_PAPER_STATUS:
        return new (std::nothrow) CPollingPduPaperStatus();
    case POLL25_PDU_PAPER:
        return new (std::nothrow) CPoll25PaperPDU();
    case POLL25_PDU_ANSWER:
        return new (std::nothrow) CPoll25AnswerPDU();
    case POLL25_PDU_RESULT:
        return new (std::nothrow) CPoll25ResultPDU();
    case POLL25_PDU_END:
        return new (std::nothrow) CPoll25EndPDU();
    case POLL25_PDU_UPDATE_PAPER_TIME:
        return new (std::nothrow) CPoll25UpdatePaperTime();
    default:
        aKnown = false;
        return NULL;
    }
}

} // namespace

CPollingPdu* CPollingPdu::StreamFrom(CKwMessageBlock& aBlock)
{
    return AppPduStreamFrom<CPollingPdu>(aBlock, "CPollingPdu", &CreatePollingPduOfType);
}

WORD CPollingPdu::GetPduType(CKwByteStream& aStream)
{
    return AppPduStreamType(aStream, "CPollingPdu");
}
