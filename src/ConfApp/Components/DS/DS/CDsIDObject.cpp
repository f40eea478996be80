/*
 * Keeps the common identity and rectangle of page objects and moves their head to and from an
 * archive. ReadHead must take the three fields in the order in which WriteHead puts them.
 */
#include "CDsIDObject.h"

uint32_t CDsIDObject::s_nSerials = 0;

CDsIDObject::CDsIDObject(uint32_t aType) : m_nType(aType), m_nSerial(s_nSerials++) {}

int CDsIDObject::SerializeToArchive(CDsMemArchive& aArchive)
{
    WriteHead(aArchive);
    return 1;
}

int CDsIDObject::SerializeFromArchive(CDsMemArchive& aArchive)
{
    return ReadHead(aArchive) ? 1 : 0;
}

void CDsIDObject::GetObjectRect(RECT* aRect)
{
    // Decode may leave the size at 0 by 0; the rectangle is then empty and the next call decodes
    // again.
    if (m_nWidth == 0 && m_nHeight == 0)
        Decode();
    if (aRect != nullptr)
        *aRect = RECT{m_nX, m_nY, m_nX + m_nWidth, m_nY + m_nHeight};
}

CDsBlock* CDsIDObject::GetBlock(int* aOwned)
{
    if (aOwned != nullptr)
        *aOwned = 0;
    return nullptr;
}

void CDsIDObject::WriteHead(CDsMemArchive& aArchive) const
{
    aArchive.WriteU32(m_nType);
    aArchive.WriteU32(m_nOwner);
    aArchive.WriteU32(m_nSerial);
}

bool CDsIDObject::ReadHead(CDsMemArchive& aArchive)
{
    uint32_t head[3];
    // Read into a local first, so a short archive leaves the object as it was. A successful read
    // replaces the constructor's type and serial without moving the counter.
    if (!aArchive.Read(head, sizeof(head)))
        return false;
    m_nType = head[0];
    m_nOwner = head[1];
    m_nSerial = head[2];
    return true;
}
