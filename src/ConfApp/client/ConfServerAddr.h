#pragma once
// A server address of the meeting parameter file: host, port and protocol (2 TCP, 4 HTTPS). Plain value.
#include "KwPlatformTypes.h"
#include "KwString.h"

struct CConfServerAddr
{
    CKwString m_strHost;
    WORD m_wPort = 0;
    DWORD m_dwProtocol = 2;
};
