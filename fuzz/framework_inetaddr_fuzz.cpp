// Fuzz target: "host:port" text as it comes from settings, proxies and servers (up to the first NUL). Names go
// only to the fake host table, so nothing is asked of the system's resolver. A host part too long for the
// buffer leaves the address as it was; numeric text is taken at once. The resolver's cache expires on a timer of
// the thread that made it, this one: each input runs what is due there, as the program's loop would, or every name
// ever tried stays cached and the target grows without end.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "KwInetAddr.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformWinsock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    static const bool s_bFakeOnly = (KwPlatformFakeHostOnly(TRUE), true);
    (void)s_bFakeOnly;
    KwPlatformPumpFor(0);
    const std::string text(reinterpret_cast<const char*>(aData), aSize);
    const char* pText = text.c_str();
    const char* pColon = std::strchr(pText, ':');
    const std::string host(pText, pColon ? size_t(pColon - pText) : std::strlen(pText));

    const CKwInetAddr before("192.168.0.9", 1234);
    CKwInetAddr addr(before);
    const int rv = addr.Set(pText);
    KwFuzzCheck(rv == 0 || rv == 10001 || rv == 10009 || rv == 10010);
    if (host.size() >= 256) {
        KwFuzzCheck(rv == 10009 && addr == before && addr.GetPort() == 1234);
        return 0;
    }
    // A shorter name is refused only while other names fill the resolver's queue (it lags under load); the
    // address then keeps the name, unresolved.
    if (rv == 10009)
        KwFuzzCheck(!addr.IsResolved() && !host.empty());
    DWORD ip = 0;
    if (CKwInetAddr::IpAddrStringTo4Bytes(host.c_str(), ip)) {
        KwFuzzCheck(rv == 0 && addr.GetIpAddrIn4Bytes() == ip);
    }
    if (rv == 0)
        KwFuzzCheck(addr.IsResolved() && addr.GetHostName().empty());
    KwFuzzCheck(!addr.GetIpDisplayName().empty());
    return 0;
}
