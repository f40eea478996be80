#include "CDsApplication.h"

#include "KwGdiObjects.h"

CDsApplication::CDsApplication()
    : m_hDeskBrush(CreateSolidBrush(RGB(128, 128, 128))), m_hPageBrush(CreateSolidBrush(RGB(255, 255, 255)))
{}

CDsApplication::~CDsApplication()
{
    DeleteObject(m_hDeskBrush);
    DeleteObject(m_hPageBrush);
}
