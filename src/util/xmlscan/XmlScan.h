#pragma once
// The system's small XML reader: loads a document from a file or from memory into a tree over its own copy of the
// text, finds nodes by shell-style name patterns and hands out text and attribute values. Loading never reports a
// syntax error; it refuses only an empty text and a document nested deeper than the tree may be.
// One thread at a time; no shared state between objects.
#include "KwXmlScanExport.h"

struct XML_NODE;
struct CXmlNodeList;
struct CXmlDocHolder;
struct CXmlListRecord;

// A node list handed out by GetNode; the reader owns pList until the next Clear or its destruction.
struct XML_NODE_LIST
{
    CXmlNodeList* pList;
    unsigned int nCount;
    // 1 when the list is not empty and its first node's first child has children of its own.
    unsigned int bHasChild;
};

class KW_XMLSCAN_EXPORT CXmlScan
{
public:
    CXmlScan();
    ~CXmlScan();
    CXmlScan(const CXmlScan&) = delete;
    CXmlScan& operator=(const CXmlScan&) = delete;

    // 1 when the file held at least one byte (a NUL byte drops the rest of its 4,095-byte read), else 0.
    int LoadXML(const char* aFileName);
    // 1 when aLength bytes from aText were loaded; 0 for a null text, a zero length or no memory.
    int LoadXML(const char* aText, unsigned long aLength);

    // The descendants of aParent's node at aIndex (or of the document root when the list has no such entry; pass
    // -1 for the whole document) whose names match aName; with both attribute patterns, the first such node with a
    // matching attribute only.
    const XML_NODE_LIST GetNode(XML_NODE_LIST aParent, unsigned int aIndex, const char* aName,
                                const char* aAttributeName = nullptr, const char* aAttributeValue = nullptr);
    // The decoded text value of the first matching descendant; valid until the next GetValue.
    const char* GetValue(XML_NODE_LIST aParent, unsigned int aIndex, const char* aName);
    // The raw value of the first matching attribute of the node at aIndex; valid until Close or the next load.
    const char* GetAttribute(XML_NODE_LIST aList, unsigned int aIndex, const char* aAttributeName);

    // Releases every node list handed out since the last Clear.
    void Clear();
    // Releases the tree and the document text.
    void Close();

private:
    friend class CXmlScanForTesting;

    void AddXmlNodeList(XML_NODE_LIST aList);
    const char* ReplaceXmlSpecial(const char* aText);
    XML_NODE* StartNode(const XML_NODE_LIST& aParent, unsigned int aIndex) const;
    int Parse();

    CXmlDocHolder* m_pDoc;
    CXmlListRecord* m_pLists;
    char* m_pDecode;
    unsigned long m_nDecodeSize;
};
