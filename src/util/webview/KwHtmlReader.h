#pragma once
// The web view's small HTML reader: what a page without script or style gives a reader of its text. It takes the
// title, the mode (standards or quirks, from the document type), the text blocks with the links inside them, the
// frames a page embeds, and the windows its body's onload asks for (window.open('...')). Entities are decoded,
// white space collapses, script and style bodies and comments are skipped.
//
// Outside input: a page is read whole up to kKwHtmlMaxBytes (the rest is ignored) and every list is bounded, so a
// hostile page costs time and memory in proportion to those limits only. Pure code, any thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "KwWebViewExport.h"

constexpr size_t kKwHtmlMaxBytes = 8u << 20;
constexpr size_t kKwHtmlMaxBlocks = 65536;
constexpr size_t kKwHtmlMaxLinks = 65536;
constexpr size_t kKwHtmlMaxFrames = 16;
constexpr size_t kKwHtmlMaxOpens = 16;
constexpr size_t kKwHtmlMaxTitle = 1024;
constexpr size_t kKwHtmlMaxUrl = 2048;

struct CKwHtmlLink
{
    std::u16string m_href;
    // "_blank" asks for a new window.
    std::u16string m_target;
    // The block and the range of its text [m_begin, m_end) that the link covers.
    size_t m_block = 0;
    size_t m_begin = 0;
    size_t m_end = 0;
};

struct CKwHtmlBlock
{
    std::u16string m_text;
    // 1 to 6 for a heading, 0 for any other block.
    int m_heading = 0;
};

struct CKwHtmlPage
{
    std::u16string m_title;
    bool m_standards = false;
    std::vector<CKwHtmlBlock> m_blocks;
    std::vector<CKwHtmlLink> m_links;
    // Addresses as written (not resolved against the page).
    std::vector<std::u16string> m_frames;
    std::vector<std::u16string> m_opens;
};

// The code page of a charset name (utf-8 65001, gbk/gb2312/gb18030 936, big5 950, shift_jis 932, euc-kr 949,
// iso-8859-1/windows-1252/us-ascii 1252); 0 for a name not known.
KW_WEBVIEW_EXPORT unsigned KwHtmlCodePageOfCharset(std::string_view aCharset);

// Reads a page. aCharset is the charset of the answer's Content-Type (may be empty); without one the page's meta
// charset holds, else UTF-8 when the bytes are valid UTF-8, else 1252.
KW_WEBVIEW_EXPORT CKwHtmlPage KwReadHtml(std::string_view aBytes, std::string_view aCharset = std::string_view());
