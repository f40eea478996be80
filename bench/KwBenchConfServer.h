#pragma once
// The loopback conference server of the conference benchmarks: one per process (the connection provider listens on
// one address only), on the first free port from 41000, made on first use on the calling thread, which serves it.
#include "KwConfServer.h"
#include "KwThreadManager.h"

inline CKwConfServer& KwBenchConfServer()
{
    static CKwConfServer* s_pServer = [] {
        CKwThreadManager::Instance();
        CKwConfServer* p = new CKwConfServer;
        for (WORD port = 41000; port < 41100 && p->Start(port) != 0; ++port) {
        }
        return p;
    }();
    return *s_pServer;
}
