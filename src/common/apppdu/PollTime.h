#pragma once
// A pair of 32-bit time values of the polling component, both 0 at construction.
#include "KwPlatformTypes.h"

class CPollTime
{
public:
    CPollTime() : m_dwTime1(0), m_dwTime2(0) {}

    DWORD m_dwTime1;
    DWORD m_dwTime2;
};
