#include "internal/KwInetProxyList.h"

#include <gtest/gtest.h>

TEST(CKwInetProxyListTest, EachSchemeTakesItsOwnProxyAndTheBypassSkipsThem)
{
    struct Case
    {
        const char* list;
        const char* bypass;
        bool https;
        const char* host;
        const char* proxy;
    } cases[] = {
        {"HTTP=HTTP://p:3128", "", false, "h.example", "http://p:3128"},
        {"HTTP=HTTP://p:3128", "", true, "h.example", ""},
        {"HTTPS=HTTPS://p:3129", "", true, "h.example", "http://p:3129"},
        {"HTTPS=HTTPS://p:3129", "", false, "h.example", ""},
        {"SOCKS=s:1080", "", true, "h.example", "socks4://s:1080"},
        {"HTTP=HTTP://p:1 SOCKS=s:2", "", true, "h.example", "socks4://s:2"},
        {"p:8080", "", true, "h.example", "http://p:8080"},
        {"http=p:1;https=q:2", "", true, "h.example", "http://q:2"},
        {"p:8080", "<local>", false, "intranet", ""},
        {"p:8080", "<local>", false, "127.0.0.1", "http://p:8080"},
        {"p:8080", "*.skip.example;other", false, "A.Skip.Example", ""},
        {"p:8080", "*.skip.example;other", false, "other", ""},
        {"p:8080", "*.skip.example;other", false, "another", "http://p:8080"},
        {"", "", false, "h", ""},
    };
    for (const Case& c : cases) {
        CKwInetProxyList list;
        list.Set(c.list, c.bypass);
        EXPECT_EQ(c.proxy, list.ProxyFor(c.https, c.host)) << c.list << " / " << c.bypass << " / " << c.host;
    }
}
