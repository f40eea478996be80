#pragma once
// The least of the component's application object that its pages read: the local node and role, the IMF engine
// and the two background brushes.
#include <cstdint>

#include "CDsImfEngine.h"
#include "KwGdiTypes.h"

class CDsApplication
{
public:
    CDsApplication();
    ~CDsApplication();
    CDsApplication(const CDsApplication&) = delete;
    CDsApplication& operator=(const CDsApplication&) = delete;

    uint32_t m_nNodeID = 0;
    uint32_t m_nRole = 0;
    CDsImfEngine m_ImfEngine;
    HBRUSH m_hDeskBrush; // outside the page
    HBRUSH m_hPageBrush;
};
