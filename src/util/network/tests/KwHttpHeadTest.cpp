// Heads, the head parser and chunked decoding: merge rules, header and first lines, the POST limit at its
// boundary, bodies of every kind fed whole and split at every byte, bodiless statuses, and the bounds that keep
// a hostile peer from making the parser wait or grow without end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/KwHttpChunkedDecoder.h"
#include "http/KwHttpHead.h"
#include "http/KwHttpHeadParser.h"
#include "KwMessageBlock.h"

namespace {

// Counts the completion calls instead of setting a flag, so a test can tell a message reported
// twice from one reported once.
class CCountingOwner : public IKwHttpParserOwner
{
public:
    void OnParseComplete() override { ++m_nComplete; }
    int m_nComplete = 0;
};

// One message fed to a parser in pieces; what it made of it.
struct CParseResult
{
    int m_nResult = KW_ERROR_PARTIAL_DATA; // of the last call
    std::string m_strContent;
    std::string m_strLeft; // bytes left in the chains after the message
    int m_nComplete = 0;
};

// Feeds aPieces one receive at a time, as a channel would: head first, then content.
template <class HeadType>
CParseResult Feed(HeadType& aHead, const std::vector<std::string>& aPieces, int aRequestKind = 0,
                  DWORD aMaxBody = 0x100000)
{
    // Declared before the parser, which is given its address, so that it is destroyed after the
    // parser.
    CCountingOwner owner;
    CKwHttpParserT<HeadType> parser(&aHead, &owner, aMaxBody);
    // Set before the first byte is parsed, because it decides whether a response has a body. The
    // tests use 0 for an ordinary request, 1 for HEAD and 2 for CONNECT.
    parser.SetRequestKind(aRequestKind);
    CParseResult result;
    for (const std::string& piece : aPieces) {
        // DONT_DELETE leaves the bytes with the string: the block only wraps them, and piece
        // outlives it within this pass of the loop.
        CKwMessageBlock mb((DWORD)piece.size(), piece.data(), CKwMessageBlock::DONT_DELETE, (DWORD)piece.size());
        // Once the message is complete, later pieces are no longer fed. They belong to whatever
        // follows and are collected as left over.
        if (parser.IsFinished()) {
            result.m_strLeft += mb.FlattenChained();
            continue;
        }
        int rv = KW_OK;
        if (!aHead.HaveAllHeaders()) {
            rv = parser.ParseHead(mb);
            // A head that is still incomplete is turned into partial data here, which keeps
            // HandleContent from running before the head has decided what kind of body follows.
            if (rv == KW_OK && !aHead.HaveAllHeaders())
                rv = KW_ERROR_PARTIAL_DATA;
        }
        // The block that ended the head goes straight on to the content step, since one receive
        // can hold both. The call is made even when the block is empty by then, as for a 204 whose
        // text ends with its head.
        if (rv == KW_OK)
            rv = parser.HandleContent(mb);
        result.m_nResult = rv;
        // Partial data is the normal state between two receives, so only other errors end the
        // feeding.
        if (rv != KW_OK && rv != KW_ERROR_PARTIAL_DATA)
            break;
        // Each piece comes in a new block, so the parser has to take and keep the start of an
        // unfinished line itself. Bytes it merely left in the block would land here and not be
        // seen again.
        result.m_strLeft += mb.FlattenChained();
    }
    result.m_strContent = parser.GetContent();
    result.m_nComplete = owner.m_nComplete;
    return result;
}

// Every split of aText into two receives, and the text one byte at a time.
std::vector<std::vector<std::string>> Splits(const std::string& aText)
{
    // A text of n bytes gives n + 1 lists: the whole, n - 1 cuts in two, and the single bytes.
    // This puts a receive boundary inside every line break, size line and header name.
    std::vector<std::vector<std::string>> splits;
    splits.push_back({aText});
    // Starts at 1 and stops before the end, so neither half is ever empty.
    for (size_t i = 1; i < aText.size(); ++i)
        splits.push_back({aText.substr(0, i), aText.substr(i)});
    std::vector<std::string> bytes;
    for (char c : aText)
        bytes.push_back(std::string(1, c));
    splits.push_back(bytes);
    return splits;
}

std::string Flattened(const CKwHttpHeaderArray& aHead)
{
    CKwString text;
    aHead.FlattenHeaders(text);
    return text;
}

} // namespace

// There are three ways to merge. Most values are joined with a comma, single-valued headers such
// as Content-Type keep the last value, and cookies and challenges are joined with a line feed
// because commas can occur inside them. Values are trimmed first, which is why three spaces count
// as empty and remove the header.
TEST(CKwHttpHeadTest, SetHeaderMergesByName)
{
    struct CCase
    {
        const char* m_szName;
        // Set one after the other on the same header, so the last column shows the result of the
        // merge.
        std::vector<const char*> m_Values;
        const char* m_szFlattened;
    } cases[] = {
        {"Accept", {"a", "b"}, "Accept: a, b\r\n"},
        {"Content-Type", {"text/plain", "text/html"}, "Content-Type: text/html\r\n"},
        {"Proxy-Authorization", {"Basic x", "Basic y"}, "Proxy-Authorization: Basic y\r\n"},
        {"Set-Cookie", {"a=1", "b=2"}, "Set-Cookie: a=1\nb=2\r\n"},
        {"Proxy-Authenticate", {"NTLM", " Basic realm=\"r\" "}, "Proxy-Authenticate: NTLM\nBasic realm=\"r\"\r\n"},
        {"WWW-Authenticate", {"Digest x", "Basic y"}, "WWW-Authenticate: Digest x\nBasic y\r\n"},
        {"X-Custom", {"1", "2"}, "X-Custom: 1, 2\r\n"},
        {"Accept", {"a", "   "}, ""}, // spaces only remove the header
        {"Accept", {"  a  "}, "Accept: a\r\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwHttpHeaderArray head;
        CKwHttpAtom atom = CKwHttpAtomList::Instance()->ResolveAtom(c.m_szName, 1);
        // Returns 1 for a value that removes the header as well, so the result does not tell
        // whether the header is present afterwards.
        for (const char* value : c.m_Values)
            EXPECT_EQ(1, head.SetHeader(atom, value));
        EXPECT_EQ(c.m_szFlattened, Flattened(head));
    }
}

// Order depends on when a header was first added, not on when its value last changed. Removing it
// gives up the place.
TEST(CKwHttpHeadTest, HeadersKeepTheOrderTheyWereFirstSetIn)
{
    CKwHttpHeaderArray head;
    head.SetHeader(CKwHttpAtomList::Host, "h");
    head.SetHeader(CKwHttpAtomList::Accept, "*/*");
    head.SetHeader(CKwHttpAtomList::User_Agent, "u");
    head.SetHeader(CKwHttpAtomList::Host, "h2"); // set again: keeps its place
    head.SetHeader(CKwHttpAtomList::Accept, "");
    head.SetHeader(CKwHttpAtomList::Accept, "x"); // removed and set again: goes last
    EXPECT_EQ("Host: h2\r\nUser-Agent: u\r\nAccept: x\r\n", Flattened(head));
    // The value is filled beforehand to show that a failed look-up returns 0 and leaves the
    // caller's string alone.
    CKwString value = "untouched";
    EXPECT_EQ(0, head.GetHeader(CKwHttpAtomList::Cookie, value));
    EXPECT_EQ("untouched", value);
    // -1 stands for no Content-Length at all, which must stay distinct from a declared length of
    // 0.
    EXPECT_EQ(-1, head.GetContentLength());
}

// A colon anywhere in the line wins as the separator. Only without one do a space, an equals sign
// or a tab split name and value, so "Name:a=b c" has the value "a=b c".
TEST(CKwHttpHeadTest, HeaderLineSeparators)
{
    struct CCase
    {
        const char* m_szLine;
        const char* m_szFlattened;
    } cases[] = {
        {"Name: value", "Name: value\r\n"},
        {"Name value", "Name: value\r\n"},
        {"Name=value", "Name: value\r\n"},
        {"Name\tvalue", "Name: value\r\n"},
        {"Name:a=b c", "Name: a=b c\r\n"}, // the colon comes first
        {" continued line", ""},
        {"\tcontinued line", ""},
        {":value", ""},
        {"   : value", ""},
        {"NoSeparator", ""},
        {"content-length: 5", "Content-Length: 5\r\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szLine);
        CKwHttpHeaderArray head;
        // Lines without a usable name and continuation lines also return 1. They are dropped
        // without failing the head, and a continuation is not appended to the header before it.
        EXPECT_EQ(1, head.ParseHeaderLine(c.m_szLine));
        EXPECT_EQ(c.m_szFlattened, Flattened(head));
    }
}

// The line is read from left to right and each part is stored once it is known, so a refused line
// can leave earlier parts set: "GET / HTTP/2.0" fails but keeps GET and "/". Callers have to go by
// the result, not by the fields.
TEST(CKwHttpHeadTest, RequestFirstLine)
{
    struct CCase
    {
        const char* m_szLine;
        int m_nResult;
        // Null when not even a method was stored, as for "GET" with nothing behind it.
        const char* m_szMethod;
        const char* m_szUri;
        // Ten times the major number plus the minor one, so HTTP/1.1 is 11 and HTTP/1.0 is 10. 0
        // means that no supported version was read.
        int m_nVersion;
    } cases[] = {
        {"GET / HTTP/1.1", 1, "GET", "/", 11},
        {"GET / http/1.0", 1, "GET", "/", 10},
        {"post /upload HTTP/1.1", 1, "POST", "/upload", 11},
        {"BREW /pot HTTP/1.1", 1, "BREW", "/pot", 11}, // any token is a method
        {"GET /", 0, "GET", "", 0},
        {"GET  HTTP/1.1", 0, "GET", "", 0},
        {"GET", 0, nullptr, "", 0},
        {"GET / HTTP/1.1 x", 0, "GET", "/", 0},
        {"GET / HTTP/2.0", 0, "GET", "/", 0},
        {"GET /a\x01z HTTP/1.1", 0, "GET", "/a\x01z", 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szLine);
        CKwHttpRequestHead head;
        EXPECT_EQ(c.m_nResult, head.ParseFirstLine_t(c.m_szLine));
        if (c.m_szMethod)
            EXPECT_STREQ(c.m_szMethod, head.GetMethod().get());
        else
            EXPECT_EQ(nullptr, head.GetMethod().get());
        EXPECT_EQ(c.m_szUri, head.GetRequestURI());
        EXPECT_EQ(c.m_nVersion, head.GetVersion());
    }
}

// The version is stored before the status is examined, so "HTTP/1.1 abc" fails with version 11 and
// status -1. A bare "HTTP" without a number is taken as 1.0, and the 200 line without a reason
// gets "OK".
TEST(CKwHttpHeadTest, ResponseFirstLine)
{
    struct CCase
    {
        const char* m_szLine;
        int m_nResult;
        int m_nVersion;
        // Stays at -1 until a valid status has been read. A negative number in the line is refused
        // and not stored as a status.
        int m_nStatus;
        const char* m_szReason;
    } cases[] = {
        {"HTTP/1.1 200", 1, 11, 200, "OK"},
        {"HTTP/1.1 404 Not Found", 1, 11, 404, "Not Found"},
        {"HTTP/1.0 407 Proxy Authentication Required", 1, 10, 407, "Proxy Authentication Required"},
        {"http/1.1 204 No Content", 1, 11, 204, "No Content"},
        {"HTTP 200 OK", 1, 10, 200, "OK"},
        {"HTTP/2.0 200 OK", 0, 0, -1, ""},
        {"HTTP/1.1", 0, 11, -1, ""},
        {"HTTP/1.1 abc", 0, 11, -1, ""},
        {"HTTP/1.1 -1 Minus", 0, 11, -1, ""},
        {"ICY 200 OK", 0, 0, -1, ""},
        {"", 0, 0, -1, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szLine);
        CKwHttpResponseHead head;
        EXPECT_EQ(c.m_nResult, head.ParseFirstLine_t(c.m_szLine));
        EXPECT_EQ(c.m_nVersion, head.GetVersion());
        EXPECT_EQ(c.m_nStatus, head.GetStatusCode());
        EXPECT_EQ(c.m_szReason, head.GetReason());
    }
}

// The output stops after the last header line and does not include the empty line that ends a head
// on the wire.
TEST(CKwHttpHeadTest, FlattenWritesTheFirstLineAndHeaders)
{
    CKwHttpRequestHead request;
    request.SetVersion(11);
    EXPECT_EQ(0, request.SetMethod(CKwHttpAtomList::Host)); // not a method
    EXPECT_EQ(1, request.SetMethod(CKwHttpAtomList::Post));
    request.SetRequestURI("/p?q");
    request.SetHeader(CKwHttpAtomList::Host, "h:81");
    CKwString text;
    request.Flatten(text);
    EXPECT_EQ("POST /p?q HTTP/1.1\r\nHost: h:81\r\n", text);

    CKwHttpResponseHead response;
    response.SetVersion(10);
    response.SetStatus(503, "Service Unavailable");
    response.SetHeader(CKwHttpAtomList::Content_Length, "0");
    // Emptied so that the next comparison holds whether Flatten appends to the string or replaces
    // it.
    text.clear();
    response.Flatten(text);
    EXPECT_EQ("HTTP/1.0 503 Service Unavailable\r\nContent-Length: 0\r\n", text);
}

// The length is judged only when the empty line closes the head. For POST the maximum is 2 * 1024
// * 1024 = 2097152, which still passes, while one more byte fails. For other methods the limit is
// what a signed 32-bit number can hold, so 2147483647 passes and 2147483648 does not.
TEST(CKwHttpHeadTest, HeadEndChecksContentLength)
{
    struct CCase
    {
        const char* m_szRequestLine;
        const char* m_szLength; // null: no header
        int m_nResult;
    } cases[] = {
        {"POST / HTTP/1.1", "2097152", 1},   {"POST / HTTP/1.1", "2097153", 0},   {"POST / HTTP/1.1", nullptr, 1},
        {"GET / HTTP/1.1", "2097153", 1}, // only POST heads are held to the maximum here
        {"GET / HTTP/1.1", "-5", 0},         {"GET / HTTP/1.1", "5x", 0},         {"GET / HTTP/1.1", "x", 0},
        {"GET / HTTP/1.1", "2147483648", 0}, {"GET / HTTP/1.1", "2147483647", 1}, {"GET / HTTP/1.1", "\t12", 1},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(std::string(c.m_szRequestLine) + " / " + (c.m_szLength ? c.m_szLength : "none"));
        CKwHttpRequestHead head;
        ASSERT_EQ(1, head.ParseLine(std::string(c.m_szRequestLine) + "\r\n"));
        if (c.m_szLength) {
            // Even "-5" or "5x" is accepted at this point, because a header line is only stored
            // here.
            ASSERT_EQ(1, head.ParseLine(std::string("Content-Length: ") + c.m_szLength + "\r\n"));
        }
        EXPECT_EQ(c.m_nResult, head.ParseLine("\r\n"));
        // A head that was refused at its end must not count as complete, or a caller that asks
        // only this would go on to the body.
        EXPECT_EQ(c.m_nResult, head.HaveAllHeaders());
    }
    CKwHttpResponseHead response;
    // The lines refused here are an end of head before any first line, a line that ends in a bare
    // line feed, and one without a line end.
    EXPECT_EQ(0, response.ParseLine("\r\n")); // no first line
    EXPECT_EQ(0, response.ParseLine("HTTP/1.1 200 OK\n"));
    EXPECT_EQ(0, response.ParseLine("x"));
}

// However the bytes are cut, the outcome must be the same: same content, nothing left over and one
// completion. In the chunked row, 5 bytes and 6 bytes join to "hello world", while the extension
// and the trailer are consumed without becoming content.
TEST(CKwHttpParserTest, ResponsesSplitAtEveryByte)
{
    struct CCase
    {
        const char* m_szName;
        std::string m_strMessage;
        std::string m_strContent;
        // The response alone cannot tell that it has no body: the same 200 with a length of 99 is
        // complete at once after HEAD. After CONNECT only the successful answer is without one, so
        // the 407 still delivers its three bytes.
        int m_nRequestKind;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", 0},
        {"chunked with extension and trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n5;ext=1\r\nhello\r\n6\r\n world\r\n0\r\nX-T: 1\r\n\r\n",
         "hello world", 0},
        {"empty chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "", 0},
        {"204 ignores its length", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", "", 0},
        {"304 ignores chunking", "HTTP/1.1 304 Not Modified\r\nTransfer-Encoding: chunked\r\n\r\n", "", 0},
        {"HEAD ignores the length", "HTTP/1.1 200 OK\r\nContent-Length: 99\r\n\r\n", "", 1},
        {"CONNECT 200 has no body", "HTTP/1.1 200 Connection established\r\n\r\n", "", 2},
        {"CONNECT 407 has one", "HTTP/1.1 407 Auth\r\nContent-Length: 3\r\n\r\nabc", "abc", 2},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        for (const auto& pieces : Splits(c.m_strMessage)) {
            // For a cut in two the trace shows where the cut was, otherwise the number of pieces.
            SCOPED_TRACE(pieces.size() == 2 ? pieces[0].size() : pieces.size());
            // The parser writes into the head, so each split needs a fresh one.
            CKwHttpResponseHead head;
            CParseResult result = Feed(head, pieces, c.m_nRequestKind);
            ASSERT_EQ(KW_OK, result.m_nResult);
            EXPECT_EQ(c.m_strContent, result.m_strContent);
            EXPECT_EQ("", result.m_strLeft);
            EXPECT_EQ(1, result.m_nComplete);
        }
    }
}

// What follows a message may be the next message or tunnel data, so the parser must stop at the
// exact end. With a length of 2, "okNEXT" gives "ok" as content and leaves "NEXT" in the block.
TEST(CKwHttpParserTest, BytesBehindAMessageStayForTheCaller)
{
    struct CCase
    {
        const char* m_szName;
        std::string m_strMessage;
        std::string m_strContent;
        std::string m_strLeft;
        int m_nRequestKind;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nokNEXT", "ok", "NEXT", 0},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\nNEXT", "ok", "NEXT", 0},
        {"explicit zero", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nNEXT", "", "NEXT", 0},
        {"tunnel bytes", "HTTP/1.1 200 Connection established\r\n\r\n\x01\x02", "", "\x01\x02", 2},
        // Without a length a response takes what came with its head, and waits for nothing more.
        {"undeclared", "HTTP/1.0 200 OK\r\n\r\nall of it", "all of it", "", 0},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwHttpResponseHead head;
        CParseResult result = Feed(head, {c.m_strMessage}, c.m_nRequestKind);
        ASSERT_EQ(KW_OK, result.m_nResult);
        EXPECT_EQ(c.m_strContent, result.m_strContent);
        EXPECT_EQ(c.m_strLeft, result.m_strLeft);
    }
    // A request without a length has no body: the bytes behind it stay.
    CKwHttpRequestHead request;
    CParseResult result = Feed(request, {"GET / HTTP/1.1\r\nHost: h\r\n\r\nGET /2"});
    EXPECT_EQ(KW_OK, result.m_nResult);
    EXPECT_EQ("", result.m_strContent);
    EXPECT_EQ("GET /2", result.m_strLeft);
}

// The body of a request is announced by a length or by chunked encoding, and PUT is handled like
// POST.
TEST(CKwHttpParserTest, RequestsSplitAtEveryByte)
{
    const std::string chunked =
        "POST /up HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
    const std::string length = "PUT /x HTTP/1.1\r\nContent-Length: 4\r\n\r\nwxyz";
    // Loops over the addresses, so that the comparison with &chunked below can pick the expected
    // content without comparing texts.
    for (const std::string* pMessage : {&chunked, &length}) {
        for (const auto& pieces : Splits(*pMessage)) {
            CKwHttpRequestHead head;
            CParseResult result = Feed(head, pieces);
            ASSERT_EQ(KW_OK, result.m_nResult);
            EXPECT_EQ(pMessage == &chunked ? "abc" : "wxyz", result.m_strContent);
        }
    }
}

// Input that can never become valid has to fail at once instead of asking for more data, since a
// caller would otherwise keep waiting or buffering. The last row is the counterpart: 3 of 10 bytes
// are merely incomplete.
TEST(CKwHttpParserTest, MalformedAndOversizedInputFails)
{
    struct CCase
    {
        const char* m_szName;
        std::vector<std::string> m_Pieces;
        int m_nResult;
        // Limit on the whole body, checked as soon as a size is announced. With 16, a chunk size
        // of hexadecimal 11 is 17 and fails, and so do chunks of 8 and 9 bytes, at the second size
        // line and before its data. The size 100000000 is 2 to the power of 32; cut to 32 bits it
        // would be 0 and pass for the last chunk.
        DWORD m_dwMaxBody;
    } cases[] = {
        {"bare line feed", {"HTTP/1.1 200 OK\nContent-Length: 0\r\n\r\n"}, KW_ERROR_FAILURE, 0x100000},
        {"bad status line", {"HTTX/1.1 200 OK\r\n\r\n"}, KW_ERROR_FAILURE, 0x100000},
        {"size line zz", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n"}, KW_ERROR_FAILURE, 0x100000},
        {"no line break after data",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\naXY"},
         KW_ERROR_FAILURE,
         0x100000},
        {"carriage return without line feed",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\rX"},
         KW_ERROR_FAILURE,
         0x100000},
        {"size above 32 bits",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n100000000\r\n"},
         KW_ERROR_FAILURE,
         0x100000},
        {"chunk above the maximum",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n"},
         KW_ERROR_FAILURE,
         16},
        {"chunks adding up above the maximum",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n9\r\n"},
         KW_ERROR_FAILURE,
         16},
        {"length above the maximum", {"HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n"}, KW_ERROR_FAILURE, 16},
        {"endless head line", {"HTTP/1.1 200 OK\r\nX: " + std::string(20000, 'a')}, KW_ERROR_FAILURE, 0x100000},
        {"endless size line",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", std::string(5000, '0')},
         KW_ERROR_FAILURE,
         0x100000},
        {"waits for the rest", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc"}, KW_ERROR_PARTIAL_DATA, 0x100000},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwHttpResponseHead head;
        CParseResult result = Feed(head, c.m_Pieces, 0, c.m_dwMaxBody);
        EXPECT_EQ(c.m_nResult, result.m_nResult);
        // Neither a failed nor an unfinished message may be reported to the owner as complete.
        EXPECT_EQ(0, result.m_nComplete);
    }
    // A head of many short lines is bounded as a whole.
    std::string many = "HTTP/1.1 200 OK\r\n";
    // No line is longer than 11 bytes, so a limit per line never applies, but together the headers
    // come to 108890 bytes. The closing empty line is missing, so without a limit on the total the
    // result would be partial data.
    for (int i = 0; i < 10000; ++i)
        many += "X-" + std::to_string(i) + ": v\r\n";
    CKwHttpResponseHead head;
    EXPECT_EQ(KW_ERROR_FAILURE, Feed(head, {many}).m_nResult);
}

// Uses the decoder without a parser or a head, which makes its state and the number of bytes it
// took visible. A size line that is empty or holds only spaces counts as 0 and therefore ends the
// data.
TEST(CKwHttpChunkedDecoderTest, DecodesSizeLinesDataAndTrailers)
{
    struct CCase
    {
        const char* m_szName;
        std::string m_strInput;
        // 1 means only that nothing was malformed. Finished and waiting input both return it, so
        // the state has to be asked whether the body is complete.
        int m_nResult;
        // Where the decoder stopped: in the data or the trailers when bytes are missing, in the
        // size line when that line was refused.
        int m_nState;
        // A chunk is handed over only when it is complete: after "5" and the three bytes "hel" the
        // content is still empty.
        std::string m_strContent;
    } cases[] = {
        {"one chunk", "5;ext\r\nhello\r\n0\r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, "hello"},
        {"upper-case hex", "A\r\n0123456789\r\n0\r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, "0123456789"},
        {"leading spaces", "  3\r\nabc\r\n0\r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, "abc"},
        {"empty size line is the last chunk", "\r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, ""},
        {"spaces only is the last chunk", "   \r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, ""},
        {"trailer lines", "0\r\nA: 1\r\nB: 2\r\n\r\n", 1, CKwHttpChunkedDecoder::STATE_DONE, ""},
        {"waiting in the data", "5\r\nhel", 1, CKwHttpChunkedDecoder::STATE_DATA, ""},
        {"waiting for trailers", "0\r\n", 1, CKwHttpChunkedDecoder::STATE_TRAILER, ""},
        {"zz", "zz\r\n", 0, CKwHttpChunkedDecoder::STATE_SIZE, ""},
        {"negative", "-1\r\n", 0, CKwHttpChunkedDecoder::STATE_SIZE, ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CKwHttpChunkedDecoder decoder(0x100000);
        CKwString content;
        DWORD dwConsumed = 0;
        EXPECT_EQ(c.m_nResult,
                  decoder.HandleChunkedContent(c.m_strInput.data(), (DWORD)c.m_strInput.size(), content, dwConsumed));
        EXPECT_EQ(c.m_nState, decoder.GetState());
        EXPECT_EQ(c.m_strContent, content);
    }
    CKwHttpChunkedDecoder decoder(0x100000);
    CKwString content;
    DWORD dwConsumed = 0;
    std::string input = "0\r\nX-Checksum: 9\r\n\r\n";
    ASSERT_EQ(1, decoder.HandleChunkedContent(input.data(), (DWORD)input.size(), content, dwConsumed));
    CKwString value;
    // Trailers are kept apart from the content in a header list of their own. The atom is resolved
    // with creation on, so that a name outside the table can be looked up too.
    EXPECT_EQ(1, decoder.GetTrailers().GetHeader(CKwHttpAtomList::Instance()->ResolveAtom("X-Checksum", 1), value));
    EXPECT_EQ("9", value);
    // The count includes the trailers and the final empty line, so the caller can find the first
    // byte behind the body with it.
    EXPECT_EQ(input.size(), dwConsumed);
}
