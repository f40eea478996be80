#pragma once
// The node list behind XML_NODE_LIST and the reader's holder of its document.
#include "XmlScan.h"

struct CXmlNodeList
{
    unsigned int m_nCount = 0;
    unsigned int m_nCapacity = 0;
    XML_NODE** m_ppNodes = nullptr;

    // Room for 1,024 nodes at first, growing by 1,024; false when memory runs out.
    bool Add(XML_NODE* aNode);
    ~CXmlNodeList();
};

struct CXmlDocHolder
{
    XML_NODE* m_pRoot = nullptr;
    unsigned m_nGrowBy = 4;
    char* m_pText = nullptr;
    unsigned m_nOptions = 0;
};

// One handed-out list in the reader's registry.
struct CXmlListRecord
{
    CXmlListRecord* m_pPrev = nullptr;
    CXmlListRecord* m_pNext = nullptr;
    XML_NODE_LIST m_List{};
};
