// The HTML reader: what it takes of a page, in tables of small pages, and the bounds that keep a hostile page cheap.
#include <gtest/gtest.h>

#include <string>

#include "KwHtmlReader.h"
#include "KwWebUrl.h"

namespace {

// Turns titles into bytes that compare with the tables' narrow literals. Each UTF-16 unit is
// encoded on its own, so a surrogate pair would not come out as proper UTF-8; the titles here have
// none. U+4E2D takes the last branch and gives E4 B8 AD.
std::string Utf8(const std::u16string& aText)
{
    std::string out;
    for (char16_t c : aText) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

} // namespace

TEST(KwHtmlReaderTest, TitleAndModeByDocumentType)
{
    struct CCase
    {
        const char* m_page;
        const char* m_title;
        bool m_standards;
    } cases[] = {
        {"<html><head><title> A  page\n title </title></head><body>x</body></html>", "A page title", false},
        {"<!DOCTYPE html><title>Five</title>", "Five", true},
        {"<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\" "
         "\"http://www.w3.org/TR/html4/strict.dtd\"><title>S</title>",
         "S", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\"><title>T</title>", "T", false},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         "\"http://www.w3.org/TR/html4/loose.dtd\"><title>L</title>",
         "L", true},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\"><title>Old</title>", "Old", false},
        {"<title>Tom &amp; Jerry &lt;3 &#x4E2D;&#25991;</title>", "Tom & Jerry <3 \xE4\xB8\xAD\xE6\x96\x87", false},
        // Only the first title counts; one that never ends takes the rest.
        {"<title>One</title><title>Two</title>", "One", false},
        {"<title>Open", "Open", false},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_page);
        const CKwHtmlPage page = KwReadHtml(c.m_page);
        EXPECT_EQ(c.m_title, Utf8(page.m_title));
        EXPECT_EQ(c.m_standards, page.m_standards);
    }
}

TEST(KwHtmlReaderTest, BlocksLinksFramesAndOpens)
{
    // The <p> inside the script string and the one inside the comment must leave no block behind,
    // and neither must the style rule. The <br> splits the <div> in two, which makes five blocks
    // with the heading, the paragraph and the closing text.
    const CKwHtmlPage page = KwReadHtml("<html><head><style>p { color: red }</style><script>var a = '<p>no</p>';"
                                        "</script></head><body onload=\"window.open('pop.html'); window.open( 'x' )\">"
                                        "<h1>Head</h1><p>First  <a href='a.html'>link one</a> and\n"
                                        "<a href=\"/b.html\" target=\"_blank\">two</a>.</p><!-- <p>hidden</p> -->"
                                        "<div>Second<br>Third</div><iframe src=\"frame.html\"></iframe>"
                                        "<a name=x>no href</a></body></html>");
    // ASSERT rather than EXPECT, because the lines below index the blocks and would read past the
    // end of a shorter list.
    ASSERT_EQ(5u, page.m_blocks.size());
    EXPECT_EQ(u"Head", page.m_blocks[0].m_text);
    EXPECT_EQ(1, page.m_blocks[0].m_heading);
    EXPECT_EQ(u"First link one and two.", page.m_blocks[1].m_text);
    EXPECT_EQ(0, page.m_blocks[1].m_heading);
    EXPECT_EQ(u"Second", page.m_blocks[2].m_text);
    EXPECT_EQ(u"Third", page.m_blocks[3].m_text);
    // An anchor without an address is text, not a link.
    EXPECT_EQ(u"no href", page.m_blocks[4].m_text);
    ASSERT_EQ(2u, page.m_links.size());
    EXPECT_EQ(u"a.html", page.m_links[0].m_href);
    EXPECT_EQ(1u, page.m_links[0].m_block);
    // Link ranges count in the block's final text, after white space has shrunk, not in the page's
    // bytes: in "First link one and two." the first link is [6, 14) and the second [19, 22).
    EXPECT_EQ(u"link one",
              page.m_blocks[1].m_text.substr(page.m_links[0].m_begin, page.m_links[0].m_end - page.m_links[0].m_begin));
    EXPECT_EQ(u"/b.html", page.m_links[1].m_href);
    EXPECT_EQ(u"_blank", page.m_links[1].m_target);
    EXPECT_EQ(u"two",
              page.m_blocks[1].m_text.substr(page.m_links[1].m_begin, page.m_links[1].m_end - page.m_links[1].m_begin));
    // Frame addresses, like the link addresses above, are kept as the page wrote them, not
    // resolved against a base.
    EXPECT_EQ(std::vector<std::u16string>({u"frame.html"}), page.m_frames);
    EXPECT_EQ(std::vector<std::u16string>({u"pop.html", u"x"}), page.m_opens);
}

TEST(KwHtmlReaderTest, CharsetFromHeaderMetaOrBytes)
{
    // "中文" in GBK and in UTF-8.
    const std::string gbk = "\xD6\xD0\xCE\xC4";
    const std::string utf8 = "\xE4\xB8\xAD\xE6\x96\x87";
    // m_charset plays the part of the header's charset, empty when there is none. The rows cover a
    // charset from the header, from both forms of <meta>, and from no one, where the UTF-8 bytes
    // have to be recognised by themselves. The same two characters must come out each time.
    struct CCase
    {
        std::string m_page;
        const char* m_charset;
    } cases[] = {
        {"<title>" + gbk + "</title>", "gbk"},
        {"<meta charset=\"gb2312\"><title>" + gbk + "</title>", ""},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\"><title>" + gbk + "</title>", ""},
        {"<title>" + utf8 + "</title>", ""},
        {"<title>" + utf8 + "</title>", "utf-8"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_page);
        EXPECT_EQ(u"\u4E2D\u6587", KwReadHtml(c.m_page, c.m_charset).m_title);
    }
    // Bytes that are not UTF-8 and name no charset read as 1252.
    EXPECT_EQ(u"caf\u00E9", KwReadHtml("<title>caf\xE9</title>").m_title);
}

TEST(KwHtmlReaderTest, HostilePagesStayBounded)
{
    std::string many;
    // The count must stop exactly at the limit, so the input has to hold more links than
    // kKwHtmlMaxLinks; raising that constant beyond 70,000 would make the check below fail. The 40
    // frames and the 5,000-character title depend on their limits in the same way.
    for (int i = 0; i < 70000; ++i)
        many += "<a href=x>y</a>";
    const CKwHtmlPage links = KwReadHtml(many);
    EXPECT_EQ(kKwHtmlMaxLinks, links.m_links.size());
    std::string frames;
    for (int i = 0; i < 40; ++i)
        frames += "<iframe src=f" + std::to_string(i) + ">";
    EXPECT_EQ(kKwHtmlMaxFrames, KwReadHtml(frames).m_frames.size());
    const CKwHtmlPage title = KwReadHtml("<title>" + std::string(5000, 'T') + "</title>");
    EXPECT_EQ(kKwHtmlMaxTitle, title.m_title.size());
    // Cut tags, attributes and references at the end of the bytes.
    for (const char* cut : {"<", "<a href=\"", "<a href='x' target=", "<!--", "<!DOCTYPE", "&#x", "&#99999999999;",
                            "<script>", "<title"}) {
        SCOPED_TRACE(cut);
        // The result is dropped on purpose: the check is that the reader returns from input that
        // breaks off midway, without a crash or an exception.
        KwReadHtml(cut);
    }
    // 9999999 is above 0x10FFFF (1114111), the last code point, so the reference reads as the
    // replacement character. at(0) throws if the page gave no block, which fails the test instead
    // of reading out of bounds.
    EXPECT_EQ(u"\uFFFD", KwReadHtml("<p>&#9999999;</p>").m_blocks.at(0).m_text);
}

TEST(KwWebUrlTest, OnlyHttpHttpsAndBlankAreTaken)
{
    struct CCase
    {
        const char16_t* m_url;
        bool m_allowed;
    } cases[] = {
        {u"http://127.0.0.1:8080/a.html", true},
        {u"HTTPS://example.com/", true},
        {u"about:blank", true},
        {u"About:Blank", true},
        {u"file:///etc/passwd", false},
        {u"FILE://C:/x", false},
        {u"javascript:alert(1)", false},
        {u"res://shdoclc.dll/syntax.htm", false},
        {u"\\\\server\\share\\x", false},
        {u"http://host\\share", false},
        {u"http:///nohost", false},
        {u"http://a b/", false},
        {u"http://a/\r\nX: y", false},
        {u"about:config", false},
        {u"", false},
    };
    for (const CCase& c : cases) {
        // Narrows each unit to a char for the failure message only, which suits these ASCII
        // addresses.
        SCOPED_TRACE(std::string(c.m_url, c.m_url + std::char_traits<char16_t>::length(c.m_url)));
        EXPECT_EQ(c.m_allowed, KwWebUrlAllowed(c.m_url));
    }
    // Nine characters and 2048 more make 2057; the address is well formed otherwise, so only its
    // length can refuse it.
    EXPECT_FALSE(KwWebUrlAllowed(u"http://a/" + std::u16string(kKwWebMaxUrl, u'x')));
    EXPECT_TRUE(KwWebUrlAllowedA("http://a/b"));
    EXPECT_FALSE(KwWebUrlAllowedA("http://a/\x01"));
    EXPECT_FALSE(KwWebUrlAllowedA("file:///x"));
}

// The base has a folder, a file and a query, so each row shows which parts survive: "?q=2" keeps
// the file and replaces the query, "#part" keeps both, and "../b.html" climbs from /dir/ to the
// root. The port stays with the host except where the reference names a host or scheme of its own.
TEST(KwWebUrlTest, ReferencesResolveAgainstThePage)
{
    struct CCase
    {
        const char16_t* m_ref;
        const char16_t* m_url;
    } cases[] = {
        {u"b.html", u"http://h:1/dir/b.html"},
        {u"./b.html", u"http://h:1/dir/b.html"},
        {u"../b.html", u"http://h:1/b.html"},
        {u"/top.html", u"http://h:1/top.html"},
        {u"//other/x", u"http://other/x"},
        {u"?q=2", u"http://h:1/dir/a.html?q=2"},
        {u"#part", u"http://h:1/dir/a.html?q=1#part"},
        {u"https://x/y", u"https://x/y"},
        {u"about:blank", u"about:blank"},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(std::u16string(c.m_url), KwWebUrlResolve(u"http://h:1/dir/a.html?q=1", c.m_ref));
}
