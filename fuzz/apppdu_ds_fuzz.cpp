// Fuzz target: one received document-sharing buffer through the dispatcher, enrolment data included. Every
// unit handed to the sink serialises again to exactly the bytes it was read from, but for what reading
// normalises: the reserved words of units 40 and 41 are written as 0, and a title ends at its first zero.
#include <memory>

#include "AppPduFuzz.h"
#include "DsPduAll.h"

namespace {

DWORD ReadDword(const std::string& aBytes, size_t aAt)
{
    DWORD value = 0;
    std::memcpy(&value, aBytes.data() + aAt, sizeof(value));
    return value;
}

// The bytes as a sender writes them again.
std::string Normalised(const std::string& aRead, WORD aType, BYTE aAction)
{
    std::string bytes = aRead;
    if (aType == DS_PDU_PD_DOCUMENT_V25) {
        std::memset(&bytes[20], 0, 4);
    } else if (aType == DS_PDU_PD_PAGE_V25) {
        std::memset(&bytes[36], 0, 4);
    }
    if ((aType == DS_PDU_PD_DOCUMENT || aType == DS_PDU_PD_DOCUMENT_V25) && (aAction == 1 || aAction == 2)) {
        // Doc type and title length precede the title at the end of the unit.
        size_t at = 16;
        if (aType == DS_PDU_PD_DOCUMENT_V25) {
            at = 28 + ReadDword(bytes, 24);
        }
        const DWORD len = ReadDword(bytes, at + 4);
        const size_t cut = std::strlen(std::string(bytes, at + 8, len).c_str());
        bytes.resize(at + 8 + cut);
        const DWORD newLen = static_cast<DWORD>(cut);
        std::memcpy(&bytes[at + 4], &newLen, sizeof(newLen));
    }
    return bytes;
}

class CCheckingSink : public IDsPduSink
{
public:
    explicit CCheckingSink(const std::string& aBuffer) : m_strBuffer(aBuffer) {}

    void OnDsPdu(CDsPduBase& aPdu, CZMArchive& aArchive, const CDsPduEnrollServerInfo* aEnroll) override
    {
        if (aEnroll != m_pEnroll) {
            m_pEnroll = aEnroll;
            m_nStart = 0;
            if (aEnroll) {
                m_strEnrollData.assign(reinterpret_cast<const char*>(aEnroll->GetInfoData()), aEnroll->GetDataLength());
            }
        }
        const std::string& source = aEnroll ? m_strEnrollData : m_strBuffer;
        const LONG end = aArchive.Tell();
        AppFuzzCheck(aArchive.IsGood() && end > m_nStart && static_cast<size_t>(end) <= source.size());
        const std::string read = source.substr(m_nStart, end - m_nStart);
        m_nStart = end;

        BYTE action = 0;
        if (aPdu.GetPduType() == DS_PDU_PD_DOCUMENT || aPdu.GetPduType() == DS_PDU_PD_DOCUMENT_V25) {
            action = static_cast<CDsPduPDDocument&>(aPdu).GetAction();
        }
        CZMMemArchive out(4096);
        aPdu.SerializeToArchive(out);
        AppFuzzCheck(out.IsGood());
        const std::string again(reinterpret_cast<const char*>(out.GetBuffer()), out.GetArchiveSize());
        AppFuzzCheck(again == Normalised(read, aPdu.GetPduType(), action));

        if (aPdu.GetPduType() == DS_PDU_PD_PAGE_V25 || aPdu.GetPduType() == DS_PDU_PD_DOCUMENT_V25) {
            std::unique_ptr<CDsPduBase> clone(aPdu.GetPduType() == DS_PDU_PD_PAGE_V25
                                                  ? static_cast<CDsPduPDPageV25&>(aPdu).Clone()
                                                  : static_cast<CDsPduPDDocumentV25&>(aPdu).Clone());
            AppFuzzCheck(clone != NULL && clone->GetPduType() == aPdu.GetPduType());
        }
    }
    void OnSubConfTransfer(const CDsPduBase& aHead) override
    {
        AppFuzzCheck(aHead.GetPduType() == DS_PDU_SUBCONF_TRANSFER_V25);
    }

private:
    const std::string& m_strBuffer;
    std::string m_strEnrollData;
    const CDsPduEnrollServerInfo* m_pEnroll = NULL;
    LONG m_nStart = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x40000) {
        return 0;
    }
    const std::string buffer(reinterpret_cast<const char*>(aData), aSize);
    CCheckingSink sink(buffer);
    CDsPduDispatcher::Dispatch(reinterpret_cast<const BYTE*>(buffer.data()), static_cast<DWORD>(aSize), sink);
    return 0;
}
