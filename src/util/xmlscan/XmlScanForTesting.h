#pragma once
// The reader's tree, for its own tests.
#include "XmlScan.h"
#include "internal/XmlNodeList.h"
#include "internal/XmlTree.h"

class CXmlScanForTesting
{
public:
    static const XML_NODE* Root(const CXmlScan& aScan) { return aScan.m_pDoc->m_pRoot; }
};
