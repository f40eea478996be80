// The file channel: the whole file in one delivery framed by OnConnect and OnDisconnect, the 1 MiB limit at its
// boundary, an empty file, a sink that disconnects inside OnConnect, and the synchronous mode.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "http/KwChannelFile.h"
#include "http/KwChannelManager.h"
#include "KwHttpTestUtil.h"
#include "http/KwHttpUrl.h"
#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

using namespace kwhttptest;

namespace {

class CKwChannelFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKwThreadManager::Instance();
        m_strDir = KwTestMakeTempDir("kwfilechannel");
        ASSERT_FALSE(m_strDir.empty());
    }
    void TearDown() override { KwTestRemoveTree(m_strDir); }

    // Writes a file and gives its path in the platform's Windows form.
    std::string MakeFile(const std::string& aName, const std::string& aContent)
    {
        std::string strNative = m_strDir + "/" + aName;
        std::ofstream(strNative, std::ios::binary) << aContent;
        return KwPlatformFromNativePath(strNative.c_str());
    }

    // Opens aPath on the network thread and waits for the end; the sink's record.
    CChannelSink Read(const std::string& aPath, bool aSync, bool aDisconnectInConnect = false)
    {
        class CSink : public CChannelSink
        {
        public:
            void OnConnect(int aReason, IKwChannel* aChannelId) override
            {
                CChannelSink::OnConnect(aReason, aChannelId);
                if (m_bDisconnect)
                    aChannelId->Disconnect(0);
            }
            bool m_bDisconnect = false;
        };
        CSink sink;
        sink.m_bSendOnConnect = false;
        sink.m_bDisconnect = aDisconnectInConnect;
        CKwChannelFile* pChannel = NULL;
        OnNetworkVoid([&] {
            pChannel = new CKwChannelFile();
            pChannel->AddReference();
            ASSERT_EQ(1, pChannel->Init(aPath));
            int nSync = aSync ? 1 : 0;
            EXPECT_EQ(KW_OK, pChannel->SetOption(KW_OPT_CHANNEL_FILE_SYNC, &nSync));
            EXPECT_EQ(KW_OK, pChannel->AsyncOpen(&sink));
            if (aSync)
                EXPECT_FALSE(sink.m_vConnects.empty()); // everything happened inside the call
            else
                EXPECT_TRUE(sink.m_vConnects.empty()); // never inside the call
        });
        // The last report: OnDisconnect, or OnConnect when it failed or the sink ended it there.
        WaitOnNetwork([&] {
            if (sink.m_vConnects.empty())
                return false;
            return aDisconnectInConnect || sink.m_vConnects[0] != KW_OK || !sink.m_vDisconnects.empty();
        });
        OnNetworkVoid([&] {
            if (pChannel)
                pChannel->ReleaseReference();
        });
        return sink;
    }

    std::string m_strDir;
};

} // namespace

TEST_F(CKwChannelFileTest, DeliversTheWholeFileUpToOneMebibyte)
{
    struct CCase
    {
        const char* m_szName;
        size_t m_nSize;
        bool m_bSync;
        int m_nConnect;
    } cases[] = {
        {"exactly 1 MiB", 1048576, false, KW_OK},
        {"one byte more", 1048577, false, KW_ERROR_NOT_AVAILABLE},
        {"empty", 0, false, KW_OK},
        {"small, synchronous", 10, true, KW_OK},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_szName);
        std::string content(c.m_nSize, 'f');
        for (size_t i = 0; i < content.size(); i += 4096)
            content[i] = (char)('a' + i % 26);
        CChannelSink sink = Read(MakeFile("f.bin", content), c.m_bSync);
        EXPECT_EQ(std::vector<int>({c.m_nConnect}), sink.m_vConnects);
        if (c.m_nConnect == KW_OK) {
            ASSERT_EQ(1u, sink.m_vBodies.size());
            EXPECT_TRUE(sink.m_vBodies[0] == content);
            EXPECT_EQ(std::vector<int>({KW_OK}), sink.m_vDisconnects);
        } else {
            EXPECT_TRUE(sink.m_vBodies.empty());
            EXPECT_TRUE(sink.m_vDisconnects.empty());
        }
    }
}

TEST_F(CKwChannelFileTest, DisconnectInsideOnConnectEndsIt)
{
    CChannelSink sink = Read(MakeFile("g.txt", "content"), false, true);
    EXPECT_EQ(std::vector<int>({KW_OK}), sink.m_vConnects);
    EXPECT_TRUE(sink.m_vBodies.empty());
    EXPECT_TRUE(sink.m_vDisconnects.empty());
}

TEST_F(CKwChannelFileTest, OpensFileUrlsOnly)
{
    std::string strPath = MakeFile("prefs.js", "user_pref(1);");
    OnNetworkVoid([&] {
        CKwHttpUrl* pUrl = NULL;
        std::string strUrl = "file:///" + strPath;
        for (char& ch : strUrl)
            if (ch == '\\')
                ch = '/';
        ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, strUrl));
        EXPECT_EQ(strPath, pUrl->GetPath());
        CKwChannelFile* pChannel = new CKwChannelFile();
        pChannel->AddReference();
        EXPECT_EQ(1, pChannel->Init(pUrl));
        EXPECT_EQ(0, pChannel->Init(pUrl)); // already open
        CKwMessageBlock mb(1, "x", CKwMessageBlock::DONT_DELETE, 1);
        EXPECT_EQ(KW_ERROR_NOT_IMPLEMENTED, pChannel->SendData(mb));
        EXPECT_EQ(KW_ERROR_NOT_IMPLEMENTED, pChannel->Open(NULL));
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->AsyncOpen(NULL));
        int nValue = 0;
        EXPECT_EQ(KW_ERROR_INVALID_ARG, pChannel->SetOption(999, &nValue));
        pChannel->ReleaseReference();
        pUrl->ReleaseReference();

        ASSERT_EQ(KW_OK, CKwChannelManager::Instance()->CreateUrl(pUrl, "http://server/x"));
        CKwChannelFile* pOther = new CKwChannelFile();
        pOther->AddReference();
        EXPECT_EQ(0, pOther->Init(pUrl));
        EXPECT_EQ(0, pOther->Init(std::string("C:\\no\\such\\file")));
        EXPECT_EQ(KW_ERROR_NOT_INITIALIZED, pOther->AsyncOpen(NULL));
        pOther->ReleaseReference();
        pUrl->ReleaseReference();
    });
}
