// The channel base's send buffering and the server channel over a scripted transport: pending data up to the
// limit and one OnSend after it, heads sent once with option 313, requests of every body kind delivered once,
// option 312, empty and repeated responses, and picking an uploaded file out of a multipart body.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "http/KwChannelHttpServer.h"
#include "KwHttpTestUtil.h"
#include "KwMessageBlock.h"

using namespace kwhttptest;

namespace {

// A transport that takes all, or nothing until told: what it took is kept as text.
class CScriptedTransport : public IKwTransport
{
public:
    DWORD AddReference() override { return ++m_nRef; }
    DWORD ReleaseReference() override { return --m_nRef; }
    int Open(IKwTransportSink* aSink) override
    {
        m_pSink = aSink;
        return KW_OK;
    }
    IKwTransportSink* GetSink() override { return m_pSink; }
    int SendData(CKwMessageBlock& aData, int, int, int, int) override { return SendData(aData, NULL); }
    int SendData(CKwMessageBlock& aData, CKwTransportParameter* aPara) override
    {
        (void)aPara;
        if (m_bRefuse)
            return KW_ERROR_PARTIAL_DATA;
        m_strSent += aData.FlattenChained();
        aData.AdvanceChainedReadPtr(aData.GetChainedLength());
        return KW_OK;
    }
    int SetOption(DWORD, LPVOID) override { return KW_ERROR_INVALID_ARG; }
    int GetOption(DWORD aCommand, LPVOID aArg) override
    {
        if (aCommand == KW_OPT_TRANSPORT_ALIVE) {
            *static_cast<BOOL*>(aArg) = TRUE;
            return KW_OK;
        }
        return KW_ERROR_INVALID_ARG;
    }
    int Disconnect(int aReason) override
    {
        m_vDisconnects.push_back(aReason);
        m_pSink = NULL;
        return KW_OK;
    }

    int m_nRef = 0;
    IKwTransportSink* m_pSink = NULL;
    bool m_bRefuse = false;
    std::string m_strSent;
    std::vector<int> m_vDisconnects;
};

// A server channel over a scripted transport, on the network thread (its deletion is deferred to a timer of
// the releasing thread).
class CServerOnScript
{
public:
    CServerOnScript()
    {
        CKwThreadManager::Instance();
        OnNetworkVoid([&] {
            m_pChannel = new CKwChannelHttpServer(&m_Transport);
            m_pChannel->AddReference();
            EXPECT_EQ(KW_OK, m_pChannel->Open(&m_Sink));
        });
    }
    ~CServerOnScript()
    {
        OnNetworkVoid([&] { m_pChannel->ReleaseReference(); });
        // Let the zero-delay deletion run before the transport goes.
        WaitOnNetwork([&] { return m_Transport.m_nRef == 0; });
    }
    // The bytes as the connection below would hand them in, one receive each.
    void Receive(const std::vector<std::string>& aPieces)
    {
        OnNetworkVoid([&] {
            for (const std::string& piece : aPieces) {
                CKwMessageBlock mb((DWORD)piece.size(), piece.data(), CKwMessageBlock::DONT_DELETE,
                                   (DWORD)piece.size());
                ASSERT_NE(nullptr, m_Transport.m_pSink);
                m_Transport.m_pSink->OnReceive(mb, &m_Transport, NULL);
            }
        });
    }
    template <class Fn>
    void Net(Fn aFn)
    {
        OnNetworkVoid([&] { aFn(m_pChannel); });
    }

    CScriptedTransport m_Transport;
    CChannelSink m_Sink;
    CKwChannelHttpServer* m_pChannel = NULL;
};

} // namespace

TEST(CKwChannelHttpServerTest, PendingSendsWaitUpToTheLimitThenOneOnSend)
{
    CServerOnScript server;
    const std::string big(600000, 'x');
    server.Net([&](CKwChannelHttpServer* pChannel) {
        int nOnce = 1;
        ASSERT_EQ(KW_OK, pChannel->SetOption(KW_OPT_CHANNEL_HTTP_HEAD_ONCE, &nOnce));
        CKwMessageBlock first(5, "start", CKwMessageBlock::DONT_DELETE, 5);
        ASSERT_EQ(KW_OK, pChannel->SendData(first)); // the head and "start"
        server.m_Transport.m_bRefuse = true;
        CKwMessageBlock a((DWORD)big.size(), big.data(), CKwMessageBlock::DONT_DELETE, (DWORD)big.size());
        CKwMessageBlock b((DWORD)big.size(), big.data(), CKwMessageBlock::DONT_DELETE, (DWORD)big.size());
        CKwMessageBlock c((DWORD)big.size(), big.data(), CKwMessageBlock::DONT_DELETE, (DWORD)big.size());
        EXPECT_EQ(KW_OK, pChannel->SendData(a)); // waits
        EXPECT_EQ(KW_OK, pChannel->SendData(b)); // appended: 1,200,000 bytes wait
        EXPECT_EQ(KW_ERROR_PARTIAL_DATA, pChannel->SendData(c));
        EXPECT_EQ(KW_ERROR_PARTIAL_DATA, pChannel->SendData(c)); // still blocked
        CKwMessageBlock empty(0, "", CKwMessageBlock::DONT_DELETE, 0);
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->SendData(empty)); // no head due: a bare body may not be empty

        server.m_Transport.m_bRefuse = false;
        server.m_Transport.m_pSink->OnSend(&server.m_Transport, NULL);
        server.m_Transport.m_pSink->OnSend(&server.m_Transport, NULL);
        EXPECT_EQ(1, server.m_Sink.m_nOnSend);
        const std::string& sent = server.m_Transport.m_strSent;
        EXPECT_EQ(0u, sent.find("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstart"));
        EXPECT_EQ(std::string::npos, sent.find("HTTP", 5)); // one head only
        EXPECT_EQ(sent.size(),
                  std::string("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nstart").size() + 2 * big.size());
    });
}

TEST(CKwChannelHttpServerTest, RequestsAreDeliveredOnceWhole)
{
    struct CCase
    {
        const char* m_szName;
        std::vector<std::string> m_Pieces;
        std::vector<std::string> m_Bodies;
        const char* m_szMethod;
        const char* m_szPath;
    } cases[] = {
        {"no length, no body", {"GET /x?y HTTP/1.1\r\nHost: h\r\n\r\n"}, {""}, "GET", "/x?y"},
        {"length", {"POST /p HTTP/1.1\r\nContent-Length: 3\r\n\r\nab", "c"}, {"abc"}, "POST", "/p"},
        {"chunked",
         {"POST /c HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nwi", "ki\r\n5\r\npedia\r\n0\r\n", "\r\n"},
         {"wikipedia"},
         "POST",
         "/c"},
        {"two requests in a row",
         {"GET /1 HTTP/1.1\r\n\r\n", "PUT /2 HTTP/1.0\r\nContent-Length: 1\r\n\r\nz"},
         {"", "z"},
         "PUT",
         "/2"},
        // Bytes behind a complete request reach the sink as they are.
        {"bytes behind", {"GET /1 HTTP/1.1\r\n\r\nrest"}, {"", "rest"}, "GET", "/1"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CServerOnScript server;
        server.Receive(c.m_Pieces);
        server.Net([&](CKwChannelHttpServer* pChannel) {
            EXPECT_EQ(c.m_Bodies, server.m_Sink.m_vBodies);
            EXPECT_TRUE(server.m_Sink.m_vDisconnects.empty());
            CKwString text;
            EXPECT_EQ(KW_OK, pChannel->GetRequestMethod(text));
            EXPECT_EQ(c.m_szMethod, text);
            EXPECT_EQ(KW_OK, pChannel->GetRequestPath(text));
            EXPECT_EQ(c.m_szPath, text);
        });
    }
}

TEST(CKwChannelHttpServerTest, BadOrOversizedRequestsDropTheConnection)
{
    struct CCase
    {
        const char* m_szName;
        std::string m_strRequest;
    } cases[] = {
        {"POST above the maximum", "POST / HTTP/1.1\r\nContent-Length: 2097153\r\n\r\n"},
        {"PUT above the maximum", "PUT / HTTP/1.1\r\nContent-Length: 2097153\r\n\r\n"},
        {"negative length", "POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n"},
        {"bad version", "GET / HTTP/3\r\n\r\n"},
        {"bad chunk size", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nqq\r\n"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CServerOnScript server;
        server.Receive({c.m_strRequest});
        server.Net([&](CKwChannelHttpServer*) {
            EXPECT_EQ(std::vector<int>({KW_ERROR_FAILURE}), server.m_Sink.m_vDisconnects);
            EXPECT_EQ(std::vector<int>({KW_ERROR_FAILURE}), server.m_Transport.m_vDisconnects);
            EXPECT_TRUE(server.m_Sink.m_vBodies.empty());
        });
    }
    // At the maximum the body is taken.
    CServerOnScript server;
    std::string body(2097152, 'b');
    server.Receive({"POST / HTTP/1.1\r\nContent-Length: 2097152\r\n\r\n", body});
    server.Net([&](CKwChannelHttpServer*) {
        ASSERT_EQ(1u, server.m_Sink.m_vBodies.size());
        EXPECT_EQ(body.size(), server.m_Sink.m_vBodies[0].size());
    });
}

TEST(CKwChannelHttpServerTest, NoBodyOptionHandsTheBodyOnRaw)
{
    CServerOnScript server;
    server.Net([&](CKwChannelHttpServer* pChannel) {
        int nOn = 1;
        EXPECT_EQ(KW_OK, pChannel->SetOption(KW_OPT_CHANNEL_HTTP_NO_BODY, &nOn));
    });
    server.Receive({"POST /p HTTP/1.1\r\nContent-Length: 10\r\n\r\n0123456789"});
    server.Net([&](CKwChannelHttpServer*) {
        EXPECT_EQ(std::vector<std::string>({"", "0123456789"}), server.m_Sink.m_vBodies);
    });
}

TEST(CKwChannelHttpServerTest, ResponsesCarryStatusHeadersAndLength)
{
    CServerOnScript server;
    server.Net([&](CKwChannelHttpServer* pChannel) {
        EXPECT_EQ(KW_OK, pChannel->SendResponse());
        EXPECT_EQ(KW_OK, pChannel->SendResponse());
        EXPECT_EQ("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                  server.m_Transport.m_strSent);
        server.m_Transport.m_strSent.clear();

        EXPECT_EQ(KW_OK, pChannel->SetResponseStatus(404, "Not Found"));
        EXPECT_EQ(KW_OK, pChannel->SetResponseHeader("Content-Type", "text/plain"));
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->SetResponseHeader("X-Bad", "a\r\nSet-Cookie: x"));
        EXPECT_EQ(KW_ERROR_NOT_FOUND, pChannel->SetResponseHeader(" ", "v"));
        std::string big(5000, 'q');
        CKwMessageBlock a(3, "abc", CKwMessageBlock::DONT_DELETE, 3);
        CKwMessageBlock b((DWORD)big.size(), big.data(), CKwMessageBlock::DONT_DELETE, (DWORD)big.size());
        EXPECT_EQ(KW_OK, pChannel->AppendResponseBody(a));
        EXPECT_EQ(KW_OK, pChannel->AppendResponseBody(b));
        EXPECT_EQ(KW_OK, pChannel->SendResponse());
        EXPECT_EQ("HTTP/1.1 404 Not Found\r\nContent-Length: 5003\r\nContent-Type: text/plain\r\n\r\nabc" + big,
                  server.m_Transport.m_strSent);

        CKwString value;
        EXPECT_EQ(KW_ERROR_NOT_FOUND, pChannel->GetRequestHeader("", value));
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->GetRequestHeader("Host", value));
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->GetRequestMethod(value)); // no request yet
    });
}

TEST(CKwChannelHttpServerTest, UploadedFileOutOfAMultipartBody)
{
    const std::string strHead = "POST /up HTTP/1.1\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n";
    auto Part = [](const std::string& aName, const std::string& aFile, const std::string& aContent) {
        std::string part = "--XyZ\r\nContent-Disposition: form-data; name=\"" + aName + "\"";
        if (!aFile.empty())
            part += "; filename=\"" + aFile + "\"";
        return part + "\r\nContent-Type: application/octet-stream\r\n\r\n" + aContent + "\r\n";
    };
    struct CCase
    {
        const char* m_szName;
        std::string m_strBody;
        int m_nResult;
        const char* m_szFileName;
        std::string m_strContent;
    } cases[] = {
        {"windows path", Part("note", "", "text") + Part("file", "C:\\dir\\a.txt", "line1\r\nline2") + "--XyZ--\r\n",
         KW_OK, "a.txt", "line1\r\nline2"},
        {"slash path", Part("FILE", "dir/b.bin", std::string("\0\1\2", 3)) + "--XyZ--\r\n", KW_OK, "b.bin",
         std::string("\0\1\2", 3)},
        {"no such field", Part("other", "o.txt", "x") + "--XyZ--\r\n", KW_ERROR_FAILURE, "", ""},
        {"no closing boundary", Part("file", "c.txt", "x"), KW_ERROR_FAILURE, "c.txt", ""},
        {"dot-dot name", Part("file", "..", "x") + "--XyZ--\r\n", KW_ERROR_FAILURE, "", ""},
        {"control byte in the name", Part("file", "a\x01.txt", "x") + "--XyZ--\r\n", KW_ERROR_FAILURE, "", ""},
        // The boundary right after the blank line: no room for the line break and dashes before it.
        {"truncated part", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"t\"\r\n\r\nXyZ",
         KW_ERROR_FAILURE, "t", ""},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        CServerOnScript server;
        server.Receive({strHead + "Content-Length: " + std::to_string(c.m_strBody.size()) + "\r\n\r\n" + c.m_strBody});
        server.Net([&](CKwChannelHttpServer* pChannel) {
            ASSERT_EQ(1u, server.m_Sink.m_vBodies.size());
            const std::string& body = server.m_Sink.m_vBodies[0];
            CKwMessageBlock mb((DWORD)body.size(), body.data(), CKwMessageBlock::DONT_DELETE, (DWORD)body.size());
            CKwString strFile, strContent;
            EXPECT_EQ(c.m_nResult, pChannel->GetUploadFileInfo(mb, "file", strFile, strContent));
            EXPECT_EQ(c.m_szFileName, strFile);
            EXPECT_EQ(c.m_strContent, strContent);
        });
    }
    // Not a multipart request.
    CServerOnScript server;
    server.Receive({"POST /up HTTP/1.1\r\nContent-Type: text/plain\r\nContent-Length: 1\r\n\r\nx"});
    server.Net([&](CKwChannelHttpServer* pChannel) {
        CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
        CKwString strFile, strContent;
        EXPECT_EQ(KW_ERROR_FAILURE, pChannel->GetUploadFileInfo(mb, "file", strFile, strContent));
    });
}
