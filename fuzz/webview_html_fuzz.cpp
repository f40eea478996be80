// Fuzz target: a page as a server may answer it, read by the web view's HTML reader, with and without a charset
// from the answer's head. The lists stay within their bounds and every link lies inside its block's text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "KwFuzzCheck.h"
#include "KwHtmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const std::string_view bytes(reinterpret_cast<const char*>(aData), aSize);
    for (const char* charset : {"", "gbk"}) {
        const CKwHtmlPage page = KwReadHtml(bytes, charset);
        KwFuzzCheck(page.m_blocks.size() <= kKwHtmlMaxBlocks && page.m_links.size() <= kKwHtmlMaxLinks);
        KwFuzzCheck(page.m_frames.size() <= kKwHtmlMaxFrames && page.m_opens.size() <= kKwHtmlMaxOpens);
        KwFuzzCheck(page.m_title.size() <= kKwHtmlMaxTitle);
        for (const CKwHtmlLink& link : page.m_links) {
            KwFuzzCheck(link.m_block < page.m_blocks.size());
            KwFuzzCheck(link.m_begin < link.m_end && link.m_end <= page.m_blocks[link.m_block].m_text.size());
        }
        for (const CKwHtmlBlock& block : page.m_blocks)
            KwFuzzCheck(!block.m_text.empty() && block.m_text.front() != u' ' && block.m_text.back() != u' ');
    }
    return 0;
}
