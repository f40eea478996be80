/*
 * Turns the bytes of an HTML page into a CKwHtmlPage in one forward pass, without building a tree.
 * KwReadHtml caps the input, settles the code page and hands both to a CReader, whose Run splits
 * the bytes into text runs and tags. Markup is scanned as bytes, and text is decoded afterwards,
 * run by run. Text gathers in m_text until a block tag makes Flush move it into the page together
 * with the links found in it, so link offsets and block text must change together. The reader
 * borrows the caller's bytes, while the finished page owns its strings.
 */
#include "KwHtmlReader.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <unordered_set>

#include "KwPlatformCodePages.h"

namespace {

constexpr size_t kMaxAttributes = 64;

// Lowers byte by byte, so the result is as long as the input and an offset found in it fits the
// original too; Opens relies on that. The cast is needed because std::tolower is undefined for
// most negative values.
std::string Lower(std::string_view aText)
{
    std::string lower(aText);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool IsSpace(char aChar)
{
    return aChar == ' ' || aChar == '\t' || aChar == '\n' || aChar == '\r' || aChar == '\f';
}

bool ValidUtf8(std::string_view aBytes)
{
    bool malformed = false;
    KwUtf8Decode(aBytes.data(), aBytes.size(), nullptr, 0, &malformed);
    return !malformed;
}

// The value of "charset=" in a text (a meta tag's content, or the tag itself), or "".
std::string CharsetIn(std::string_view aLowerText)
{
    const size_t at = aLowerText.find("charset");
    if (at == std::string_view::npos)
        return std::string();
    // Steps over the 7 letters of "charset", then over spaces and equals signs, then over quotes.
    // Both usual forms come out alike: charset="gbk" gives gbk, and content="text/html;
    // charset=utf-8" gives utf-8, as the closing quote ends the name.
    size_t from = at + 7;
    while (from < aLowerText.size() && (IsSpace(aLowerText[from]) || aLowerText[from] == '='))
        ++from;
    while (from < aLowerText.size() && (aLowerText[from] == '"' || aLowerText[from] == '\''))
        ++from;
    size_t to = from;
    while (to < aLowerText.size() &&
           (std::isalnum(static_cast<unsigned char>(aLowerText[to])) || aLowerText[to] == '-' || aLowerText[to] == '_'))
        ++to;
    return std::string(aLowerText.substr(from, to - from));
}

// Lengths are passed as int, which holds because KwReadHtml caps the page at kKwHtmlMaxBytes. Code
// pages other than UTF-8 take two calls: the first, without a buffer, gives the length in UTF-16
// units, and the second fills a string of exactly that size.
std::u16string Decode(std::string_view aBytes, unsigned aCodePage)
{
    if (aBytes.empty())
        return std::u16string();
    if (aCodePage == 65001)
        return KwUtf8ToUtf16(aBytes.data(), aBytes.size());
    const int count = MultiByteToWideChar(aCodePage, 0, aBytes.data(), static_cast<int>(aBytes.size()), nullptr, 0);
    if (count <= 0)
        return std::u16string(aBytes.begin(), aBytes.end());
    std::u16string text(static_cast<size_t>(count), u'\0');
    MultiByteToWideChar(aCodePage, 0, aBytes.data(), static_cast<int>(aBytes.size()), text.data(), count);
    return text;
}

// Appends a code point as UTF-16. Zero, surrogate values and numbers past 0x10FFFF become U+FFFD,
// so a numeric reference can't put a null or a lone surrogate in the text. From 0x10000 up it
// takes a pair: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give 0xD83D and whose low
// ten bits 0x200 give 0xDE00.
void AppendCodePoint(std::u16string& aText, uint32_t aPoint)
{
    if (aPoint == 0 || aPoint > 0x10FFFF || (aPoint >= 0xD800 && aPoint <= 0xDFFF))
        aPoint = 0xFFFD;
    if (aPoint >= 0x10000) {
        aPoint -= 0x10000;
        aText.push_back(static_cast<char16_t>(0xD800 + (aPoint >> 10)));
        aText.push_back(static_cast<char16_t>(0xDC00 + (aPoint & 0x3FF)));
    } else {
        aText.push_back(static_cast<char16_t>(aPoint));
    }
}

// Decodes the character references of a text (named ones the reader knows, decimal and hexadecimal ones).
std::u16string Unescape(const std::u16string& aText)
{
    struct CNamed
    {
        const char16_t* m_name;
        char16_t m_char;
    };
    static const CNamed named[] = {{u"amp", u'&'},   {u"lt", u'<'},   {u"gt", u'>'},   {u"quot", u'"'},
                                   {u"apos", u'\''}, {u"nbsp", 0xA0}, {u"copy", 0xA9}, {u"reg", 0xAE}};
    if (aText.find(u'&') == std::u16string::npos)
        return aText;
    std::u16string out;
    out.reserve(aText.size());
    for (size_t i = 0; i < aText.size(); ++i) {
        if (aText[i] != u'&') {
            out.push_back(aText[i]);
            continue;
        }
        const size_t semi = aText.find(u';', i + 1);
        // The semicolon must be at most 10 places after the ampersand, leaving 9 characters for
        // the name, enough for "#x10FFFF" with its 8. Without one in reach the ampersand is
        // ordinary text, as in "a & b".
        if (semi == std::u16string::npos || semi - i > 10) {
            out.push_back(aText[i]);
            continue;
        }
        const std::u16string name = aText.substr(i + 1, semi - i - 1);
        bool done = false;
        if (name.size() > 1 && name[0] == u'#') {
            uint32_t value = 0;
            bool hex = name[1] == u'x' || name[1] == u'X';
            bool digits = false;
            for (size_t k = hex ? 2 : 1; k < name.size(); ++k) {
                const char16_t c = name[k];
                int digit = -1;
                if (c >= u'0' && c <= u'9')
                    digit = c - u'0';
                else if (hex && c >= u'a' && c <= u'f')
                    digit = c - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F')
                    digit = c - u'A' + 10;
                if (digit < 0) {
                    digits = false;
                    break;
                }
                digits = true;
                // Capped at 0x110000, one past the last code point. Further digits keep it there,
                // the product can't overflow 32 bits, and AppendCodePoint turns the value into
                // U+FFFD.
                value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), 0x110000);
            }
            if (digits) {
                AppendCodePoint(out, value);
                done = true;
            }
        } else {
            for (const CNamed& entry : named) {
                if (name == entry.m_name) {
                    out.push_back(entry.m_char);
                    done = true;
                    break;
                }
            }
        }
        // A decoded reference is skipped up to its semicolon. Otherwise just the ampersand is
        // copied, and the characters after it are read again as ordinary input, so "&#x;" stays as
        // written.
        if (done)
            i = semi;
        else
            out.push_back(aText[i]);
    }
    return out;
}

// One tag as read by ReadTag. The attribute values are views into the page's bytes, still
// undecoded, so a tag must not outlive those bytes. Where a name is repeated, the first one
// counts.
struct CTag
{
    std::string m_name; // lower case
    bool m_closing = false;
    std::vector<std::pair<std::string, std::string_view>> m_attributes; // lower-case names, raw values
    std::string_view Attribute(const char* aName) const
    {
        for (const auto& attribute : m_attributes)
            if (attribute.first == aName)
                return attribute.second;
        return std::string_view();
    }
    bool Has(const char* aName) const
    {
        for (const auto& attribute : m_attributes)
            if (attribute.first == aName)
                return true;
        return false;
    }
};

// Reads a tag from aAt (just past "<"); returns the offset after its ">" (or the end).
size_t ReadTag(std::string_view aBytes, size_t aAt, CTag& aTag)
{
    size_t at = aAt;
    if (at < aBytes.size() && aBytes[at] == '/') {
        aTag.m_closing = true;
        ++at;
    }
    const size_t nameFrom = at;
    while (at < aBytes.size() && (std::isalnum(static_cast<unsigned char>(aBytes[at])) || aBytes[at] == '-'))
        ++at;
    aTag.m_name = Lower(aBytes.substr(nameFrom, at - nameFrom));
    // Each pass consumes at least one byte or returns, so the loop ends on any input. Slashes
    // between attributes count as space, which makes "<br/>" and "<br>" read alike.
    for (;;) {
        while (at < aBytes.size() && (IsSpace(aBytes[at]) || aBytes[at] == '/'))
            ++at;
        if (at >= aBytes.size())
            return at;
        if (aBytes[at] == '>')
            return at + 1;
        const size_t from = at;
        while (at < aBytes.size() && !IsSpace(aBytes[at]) && aBytes[at] != '=' && aBytes[at] != '>' &&
               aBytes[at] != '/')
            ++at;
        std::string name = Lower(aBytes.substr(from, at - from));
        if (at == from)
            ++at; // a stray byte: step over it
        while (at < aBytes.size() && IsSpace(aBytes[at]))
            ++at;
        std::string_view value;
        if (at < aBytes.size() && aBytes[at] == '=') {
            ++at;
            while (at < aBytes.size() && IsSpace(aBytes[at]))
                ++at;
            if (at < aBytes.size() && (aBytes[at] == '"' || aBytes[at] == '\'')) {
                const char quote = aBytes[at++];
                const size_t end = aBytes.find(quote, at);
                const size_t stop = end == std::string_view::npos ? aBytes.size() : end;
                value = aBytes.substr(at, stop - at);
                at = end == std::string_view::npos ? aBytes.size() : end + 1;
            } else {
                const size_t valueFrom = at;
                while (at < aBytes.size() && !IsSpace(aBytes[at]) && aBytes[at] != '>')
                    ++at;
                value = aBytes.substr(valueFrom, at - valueFrom);
            }
        }
        if (!name.empty() && aTag.m_attributes.size() < kMaxAttributes)
            aTag.m_attributes.emplace_back(std::move(name), value);
    }
}

bool IsBlockTag(const std::string& aName)
{
    static const std::unordered_set<std::string> blocks = {
        "p",   "div",  "br",         "li", "ul", "ol",  "tr",      "table",   "h1",     "h2",
        "h3",  "h4",   "h5",         "h6", "hr", "pre", "section", "article", "header", "footer",
        "nav", "form", "blockquote", "dl", "dt", "dd",  "body",    "center"};
    return aName.size() <= 10 && blocks.count(aName) != 0;
}

// Standards mode unless the document type is missing or one that browsers read in quirks mode.
bool StandardsOf(std::string_view aDoctype)
{
    const std::string lower = Lower(aDoctype);
    if (lower.find("html") == std::string::npos)
        return false;
    // aDoctype is the text after "!doctype". A plain " html" gives standards mode. "HTML 4.01
    // Transitional" gives quirks mode on its own but standards mode when hasSystemId is true,
    // while versions 3.2 and 2.0 give quirks mode either way. XHTML types are exempt from the
    // transitional and frameset test.
    const bool hasSystemId = lower.find("http://www.w3.org/tr/") != std::string::npos;
    if (lower.find("html 3.2") != std::string::npos || lower.find("html 2.0") != std::string::npos)
        return false;
    if ((lower.find("transitional") != std::string::npos || lower.find("frameset") != std::string::npos) &&
        lower.find("xhtml") == std::string::npos && !hasSystemId)
        return false;
    return true;
}

// Holds the state of one pass over a page: the open block's text, its pending links and the title.
// Run doesn't reset that state, so an object serves for one call.
class CReader
{
public:
    CReader(std::string_view aBytes, unsigned aCodePage, CKwHtmlPage& aPage)
        : m_bytes(aBytes), m_codePage(aCodePage), m_page(aPage)
    {}

    void Run()
    {
        size_t at = 0;
        bool sawDoctype = false;
        while (at < m_bytes.size()) {
            // Scanning raw bytes for "<" works in the multi-byte code pages as well: trail bytes
            // in UTF-8, 932, 936, 949 and 950 are 0x40 or above, so 0x3C is never half of a
            // character.
            const size_t lt = m_bytes.find('<', at);
            const size_t textEnd = lt == std::string_view::npos ? m_bytes.size() : lt;
            if (textEnd > at)
                Text(m_bytes.substr(at, textEnd - at));
            if (lt == std::string_view::npos)
                break;
            at = lt + 1;
            if (m_bytes.substr(at, 3) == "!--") {
                const size_t end = m_bytes.find("-->", at + 3);
                at = end == std::string_view::npos ? m_bytes.size() : end + 3;
                continue;
            }
            if (at < m_bytes.size() && (m_bytes[at] == '!' || m_bytes[at] == '?')) {
                const size_t end = m_bytes.find('>', at);
                const std::string_view inner =
                    m_bytes.substr(at, (end == std::string_view::npos ? m_bytes.size() : end) - at);
                // The first document type decides the mode and later ones are ignored. With none,
                // m_standards keeps its default, false, which is quirks mode.
                if (!sawDoctype && Lower(inner.substr(0, 8)) == "!doctype") {
                    sawDoctype = true;
                    m_page.m_standards = StandardsOf(inner.substr(8));
                }
                at = end == std::string_view::npos ? m_bytes.size() : end + 1;
                continue;
            }
            // A "<" that starts no tag, as in "a < b", is text. The position is already past it,
            // so the scan goes on with the byte after it.
            if (at >= m_bytes.size() ||
                !(std::isalpha(static_cast<unsigned char>(m_bytes[at])) || m_bytes[at] == '/')) {
                Text("<");
                continue;
            }
            CTag tag;
            at = ReadTag(m_bytes, at, tag);
            at = Tag(tag, at);
        }
        // The last block may have no tag after it to end it, so it is flushed here.
        Flush();
        m_page.m_title = Collapse(m_title, true);
        if (m_page.m_title.size() > kKwHtmlMaxTitle)
            m_page.m_title.resize(kKwHtmlMaxTitle);
    }

private:
    // Handles a tag that ended at aAt; returns where reading goes on.
    size_t Tag(const CTag& aTag, size_t aAt)
    {
        const std::string& name = aTag.m_name;
        // Script and style bodies aren't markup, so a "<" inside them must not be read as a tag.
        // The search compares lower-case text and jumps past the closing tag; without one the rest
        // of the page is skipped.
        if (!aTag.m_closing && (name == "script" || name == "style")) {
            const std::string close = "</" + name;
            size_t at = aAt;
            for (;;) {
                const size_t lt = m_bytes.find("</", at);
                if (lt == std::string_view::npos)
                    return m_bytes.size();
                if (Lower(m_bytes.substr(lt, close.size())) == close) {
                    const size_t gt = m_bytes.find('>', lt);
                    return gt == std::string_view::npos ? m_bytes.size() : gt + 1;
                }
                at = lt + 2;
            }
        }
        if (name == "title") {
            m_inTitle = !aTag.m_closing && !m_titleDone;
            if (aTag.m_closing)
                m_titleDone = true;
            return aAt;
        }
        if (IsBlockTag(name) || name == "title" || name == "head") {
            // Flush comes before m_heading changes, because the text gathered so far belongs to
            // the block before this tag and must keep that block's level. "hr" has the shape of a
            // heading name but fails the digit test.
            Flush();
            if (!aTag.m_closing && name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')
                m_heading = name[1] - '0';
            else if (aTag.m_closing)
                m_heading = 0;
        }
        if (name == "body" && !aTag.m_closing && aTag.Has("onload"))
            Opens(aTag.Attribute("onload"));
        if (name == "a") {
            // Links don't nest: an opening tag ends the link before it just as a closing tag does.
            // The limit counts pending links too, as they reach the page only at the next Flush.
            // m_begin is an offset into the open block's text.
            CloseLink();
            if (!aTag.m_closing && aTag.Has("href") &&
                m_page.m_links.size() + m_pendingLinks.size() < kKwHtmlMaxLinks) {
                m_linkOpen = true;
                m_link = CKwHtmlLink();
                m_link.m_href = Url(aTag.Attribute("href"));
                m_link.m_target = Unescape(Decode(aTag.Attribute("target"), m_codePage));
                m_link.m_begin = m_text.size();
            }
        }
        if ((name == "iframe" || name == "frame") && !aTag.m_closing && aTag.Has("src") &&
            m_page.m_frames.size() < kKwHtmlMaxFrames) {
            m_page.m_frames.push_back(Url(aTag.Attribute("src")));
        }
        if (name == "img" && !aTag.m_closing && aTag.Has("alt"))
            Text(aTag.Attribute("alt"));
        return aAt;
    }

    std::u16string Url(std::string_view aRaw)
    {
        std::u16string url = Collapse(Unescape(Decode(aRaw, m_codePage)), true);
        // An address over the limit becomes empty rather than cut, since a shortened one would
        // point elsewhere.
        if (url.size() > kKwHtmlMaxUrl)
            url.clear();
        return url;
    }

    // The addresses of "window.open('...')" in an onload text.
    void Opens(std::string_view aScript)
    {
        const std::string lower = Lower(aScript);
        size_t at = 0;
        for (;;) {
            const size_t call = lower.find("window.open(", at);
            if (call == std::string::npos || m_page.m_opens.size() >= kKwHtmlMaxOpens)
                return;
            // The 12 is the length of "window.open(". Only a quoted literal is taken:
            // window.open('a.html') gives a.html, while a variable as argument is passed over and
            // the search goes on from there.
            size_t from = call + 12;
            while (from < lower.size() && IsSpace(lower[from]))
                ++from;
            if (from >= lower.size() || (lower[from] != '\'' && lower[from] != '"')) {
                at = from;
                continue;
            }
            const char quote = lower[from];
            const size_t end = lower.find(quote, from + 1);
            if (end == std::string::npos)
                return;
            const std::u16string url = Url(aScript.substr(from + 1, end - from - 1));
            if (!url.empty())
                m_page.m_opens.push_back(url);
            at = end + 1;
        }
    }

    void Text(std::string_view aBytes)
    {
        const std::u16string text = Decode(aBytes, m_codePage);
        if (m_inTitle) {
            if (m_title.size() + text.size() <= kKwHtmlMaxBytes)
                m_title += text;
            return;
        }
        // Collapsed as it comes, so that a link's offsets are the final text's.
        for (char16_t c : Unescape(text)) {
            const bool white = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
            if (white) {
                // A space is added only after a non-space, so a block's text never starts with one
                // and never holds two in a row, even across tags. U+00A0 isn't in the list above
                // and is kept as it is.
                if (!m_text.empty() && m_text.back() != u' ')
                    m_text.push_back(u' ');
            } else {
                m_text.push_back(c);
            }
        }
    }

    // White space collapsed to single spaces, entities decoded; aTrim drops it at both ends.
    static std::u16string Collapse(const std::u16string& aRaw, bool aTrim)
    {
        std::u16string out;
        out.reserve(aRaw.size());
        bool space = aTrim;
        for (char16_t c : aRaw) {
            const bool white = c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
            if (white) {
                if (!space)
                    out.push_back(u' ');
                space = true;
            } else {
                out.push_back(c);
                space = false;
            }
        }
        if (aTrim && !out.empty() && out.back() == u' ')
            out.pop_back();
        return Unescape(out);
    }

    void CloseLink()
    {
        if (!m_linkOpen)
            return;
        m_linkOpen = false;
        m_link.m_end = m_text.size();
        m_link.m_block = m_page.m_blocks.size();
        // A link with no text, such as one around an image without alt, has an empty range and is
        // dropped. The m_block set above is provisional; Flush sets it again when the block is
        // stored.
        if (m_link.m_end > m_link.m_begin)
            m_pendingLinks.push_back(m_link);
    }

    void Flush()
    {
        CloseLink();
        std::u16string text;
        text.swap(m_text);
        while (!text.empty() && text.back() == u' ')
            text.pop_back();
        if (!text.empty() && m_page.m_blocks.size() < kKwHtmlMaxBlocks) {
            for (CKwHtmlLink link : m_pendingLinks) {
                // The trimmed trailing space may have been inside a link. In "see here " with a
                // link at 4 to 9 the text shrinks to 8 units and the end moves to 8; a link over
                // that space alone becomes empty and is dropped.
                link.m_end = std::min(link.m_end, text.size());
                link.m_block = m_page.m_blocks.size();
                if (link.m_end > link.m_begin)
                    m_page.m_links.push_back(std::move(link));
            }
            CKwHtmlBlock block;
            block.m_text = std::move(text);
            block.m_heading = m_heading;
            m_page.m_blocks.push_back(std::move(block));
        }
        // Cleared even when no block was stored, as the offsets refer to text that is now gone.
        m_pendingLinks.clear();
    }

    std::string_view m_bytes;
    unsigned m_codePage;
    CKwHtmlPage& m_page;
    std::u16string m_text;
    std::u16string m_title;
    bool m_inTitle = false;
    bool m_titleDone = false;
    int m_heading = 0;
    bool m_linkOpen = false;
    CKwHtmlLink m_link;
    std::vector<CKwHtmlLink> m_pendingLinks;
};

} // namespace

unsigned KwHtmlCodePageOfCharset(std::string_view aCharset)
{
    const std::string name = Lower(aCharset);
    if (name == "utf-8" || name == "utf8")
        return 65001;
    if (name == "gbk" || name == "gb2312" || name == "gb18030" || name == "cp936")
        return 936;
    if (name == "big5")
        return 950;
    if (name == "shift_jis" || name == "sjis")
        return 932;
    if (name == "euc-kr")
        return 949;
    if (name == "iso-8859-1" || name == "windows-1252" || name == "us-ascii" || name == "latin1")
        return 1252;
    return 0;
}

CKwHtmlPage KwReadHtml(std::string_view aBytes, std::string_view aCharset)
{
    if (aBytes.size() > kKwHtmlMaxBytes)
        aBytes = aBytes.substr(0, kKwHtmlMaxBytes);
    unsigned codePage = KwHtmlCodePageOfCharset(aCharset);
    if (codePage == 0) {
        // Only the first 2048 bytes are searched. The loop goes on past meta tags that name no
        // known charset, such as a description, until one does.
        const std::string head = Lower(aBytes.substr(0, 2048));
        size_t meta = head.find("<meta");
        while (meta != std::string::npos && codePage == 0) {
            const size_t end = head.find('>', meta);
            codePage = KwHtmlCodePageOfCharset(
                CharsetIn(std::string_view(head).substr(meta, (end == std::string::npos ? head.size() : end) - meta)));
            meta = head.find("<meta", meta + 5);
        }
    }
    // Reached with 0 when neither source named a known charset, or with a code page the system
    // doesn't have. UTF-8 is tried first because text in another encoding rarely passes its
    // validity test by chance.
    if (codePage == 0 || !IsValidCodePage(codePage))
        codePage = ValidUtf8(aBytes) ? 65001 : 1252;
    CKwHtmlPage page;
    CReader(aBytes, codePage, page).Run();
    return page;
}
