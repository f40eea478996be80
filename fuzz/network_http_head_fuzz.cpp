// Fuzz target: received bytes as a response and as a request, through the head parser and the body rules.
// The bytes arrive whole and split where the first byte says; a request must come out the same either way
// (a response may not: without a length it takes what arrived with its head). Nothing may crash, and nothing
// may grow past the parser's bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "http/KwHttpHead.h"
#include "http/KwHttpHeadParser.h"
#include "KwMessageBlock.h"

namespace {

class COwner : public IKwHttpParserOwner
{
public:
    void OnParseComplete() override { ++m_nComplete; }
    int m_nComplete = 0;
};

struct CResult
{
    int m_nResult = KW_ERROR_PARTIAL_DATA;
    std::string m_strContent;
    std::string m_strLeft;
};

template <class HeadType>
CResult Feed(const std::string& aFirst, const std::string& aSecond, int aKind)
{
    HeadType head;
    COwner owner;
    CKwHttpParserT<HeadType> parser(&head, &owner, 0x10000);
    parser.SetRequestKind(aKind);
    CResult result;
    for (const std::string* pPiece : {&aFirst, &aSecond}) {
        if (pPiece->empty())
            continue;
        CKwMessageBlock mb((DWORD)pPiece->size(), pPiece->data(), CKwMessageBlock::DONT_DELETE, (DWORD)pPiece->size());
        if (parser.IsFinished()) {
            result.m_strLeft += mb.FlattenChained();
            continue;
        }
        int rv = KW_OK;
        if (!head.HaveAllHeaders()) {
            rv = parser.ParseHead(mb);
            if (rv == KW_OK && !head.HaveAllHeaders())
                rv = KW_ERROR_PARTIAL_DATA;
        }
        if (rv == KW_OK)
            rv = parser.HandleContent(mb);
        result.m_nResult = rv;
        if (rv != KW_OK && rv != KW_ERROR_PARTIAL_DATA)
            return result;
        result.m_strLeft += mb.FlattenChained();
    }
    KwFuzzCheck(parser.GetContent().size() <= 0x10000);
    KwFuzzCheck(owner.m_nComplete <= 1);
    KwFuzzCheck((owner.m_nComplete == 1) == (parser.IsFinished() != 0));
    result.m_strContent = parser.GetContent();
    CKwString text;
    head.Flatten(text);
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 1 || aSize > 0x40000)
        return 0;
    std::string input(reinterpret_cast<const char*>(aData) + 1, aSize - 1);
    size_t cut = input.empty() ? 0 : aData[0] % (input.size() + 1);
    std::string first = input.substr(0, cut);
    std::string second = input.substr(cut);

    for (int kind = 0; kind < 3; ++kind) {
        Feed<CKwHttpResponseHead>(input, std::string(), kind);
        Feed<CKwHttpResponseHead>(first, second, kind);
    }
    CResult whole = Feed<CKwHttpRequestHead>(input, std::string(), 0);
    CResult split = Feed<CKwHttpRequestHead>(first, second, 0);
    KwFuzzCheck(whole.m_nResult == split.m_nResult);
    if (whole.m_nResult == KW_OK) {
        KwFuzzCheck(whole.m_strContent == split.m_strContent);
        KwFuzzCheck(whole.m_strLeft == split.m_strLeft);
    }
    return 0;
}
