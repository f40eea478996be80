// Fuzz target: received bytes as a chunked body, whole and in pieces whose sizes come from the first bytes. The
// decoded content, the end state and the bytes left behind the body must not depend on how the input was
// split, and the content stays within the decoder's maximum.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "http/KwHttpChunkedDecoder.h"

namespace {

struct CResult
{
    int m_nOk = 1;
    int m_nState = 0;
    std::string m_strContent;
    size_t m_nConsumed = 0;
};

CResult Decode(const std::string& aInput, const uint8_t* aCuts, size_t aCutCount)
{
    CKwHttpChunkedDecoder* pDecoder = new CKwHttpChunkedDecoder(0x8000);
    pDecoder->AddReference();
    CResult result;
    CKwString content;
    size_t pos = 0;
    for (size_t i = 0; pos < aInput.size(); ++i) {
        size_t len = aCutCount ? 1 + aCuts[i % aCutCount] % 64 : aInput.size();
        if (len > aInput.size() - pos)
            len = aInput.size() - pos;
        DWORD consumed = 0;
        if (!pDecoder->HandleChunkedContent(aInput.data() + pos, (DWORD)len, content, consumed)) {
            result.m_nOk = 0;
            break;
        }
        KwFuzzCheck(consumed <= len);
        result.m_nConsumed += consumed;
        pos += len;
        if (pDecoder->GetState() == CKwHttpChunkedDecoder::STATE_DONE)
            break;
    }
    KwFuzzCheck(content.size() <= 0x8000);
    result.m_nState = pDecoder->GetState();
    result.m_strContent = content;
    pDecoder->ReleaseReference();
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 4 || aSize > 0x20000)
        return 0;
    const uint8_t* cuts = aData;
    std::string input(reinterpret_cast<const char*>(aData) + 4, aSize - 4);
    CResult whole = Decode(input, cuts, 0);
    CResult split = Decode(input, cuts, 4);
    KwFuzzCheck(whole.m_nOk == split.m_nOk);
    if (whole.m_nOk) {
        KwFuzzCheck(whole.m_nState == split.m_nState);
        KwFuzzCheck(whole.m_strContent == split.m_strContent);
        if (whole.m_nState == CKwHttpChunkedDecoder::STATE_DONE)
            KwFuzzCheck(whole.m_nConsumed == split.m_nConsumed);
    }
    return 0;
}
