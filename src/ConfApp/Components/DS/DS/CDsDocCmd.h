#pragma once
// The command record that documents hand to their views, passed by value and built on the stack.
#include <cstdint>

struct CDsDocCmd
{
    explicit CDsDocCmd(uint32_t aCode = 0) : m_nCode(aCode) {}

    uint32_t m_nCode;
    uint32_t m_nVersion = 15;
    uint32_t m_bHandled = 0; // a view that sets it stops the command
    uint32_t m_nDocID = 0;
    uint32_t m_nPageNo = 0; // or the next document's identifier
    void* m_pObject = nullptr; // a document, a page, an annotation object or data
    void* m_pData = nullptr;
    uint32_t m_nDataLength = 0;
    uint32_t m_nParam = 0;
    uint32_t m_nFlag = 0;
    uint32_t m_nReserved = 0;
};
