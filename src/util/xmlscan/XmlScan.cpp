#include "XmlScan.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "KwPlatformFiles.h"
#include "internal/XmlNodeList.h"
#include "internal/XmlPattern.h"
#include "internal/XmlTree.h"

namespace {

constexpr unsigned kListStep = 1024;
constexpr DWORD kFileChunk = 4095;

// Visits the descendants of aStart (aStart excluded) depth first in document order, without recursion, until
// aVisit returns true.
template <typename F>
void WalkDescendants(XML_NODE* aStart, F&& aVisit)
{
    struct CLevel
    {
        XML_NODE* m_pNode;
        unsigned m_nNext;
    };
    std::vector<CLevel> path;
    path.push_back({aStart, 0});
    while (!path.empty()) {
        CLevel& level = path.back();
        if (level.m_nNext >= level.m_pNode->childCount) {
            path.pop_back();
            continue;
        }
        XML_NODE* child = level.m_pNode->children[level.m_nNext++];
        if (aVisit(child))
            return;
        if (child->childCount > 0)
            path.push_back({child, 0});
    }
}

const XML_ATTRIBUTE* FindAttribute(const XML_NODE* aNode, const char* aName, const char* aValue)
{
    for (unsigned i = 0; i < aNode->attributeCount; ++i) {
        const XML_ATTRIBUTE* attribute = aNode->attributes[i];
        if (attribute->name == nullptr || !MatchPattern(aName, attribute->name))
            continue;
        if (aValue == nullptr)
            return attribute;
        if (attribute->value != nullptr && MatchPattern(aValue, attribute->value))
            return attribute;
    }
    return nullptr;
}

} // namespace

bool CXmlNodeList::Add(XML_NODE* aNode)
{
    if (m_nCount == m_nCapacity) {
        void* grown = realloc(m_ppNodes, sizeof(XML_NODE*) * (m_nCapacity + kListStep));
        if (grown == nullptr)
            return false;
        m_ppNodes = static_cast<XML_NODE**>(grown);
        m_nCapacity += kListStep;
    }
    m_ppNodes[m_nCount++] = aNode;
    return true;
}

CXmlNodeList::~CXmlNodeList()
{
    free(m_ppNodes);
}

CXmlScan::CXmlScan() : m_pDoc(new (std::nothrow) CXmlDocHolder), m_pLists(nullptr), m_pDecode(nullptr), m_nDecodeSize(0)
{}

CXmlScan::~CXmlScan()
{
    Clear();
    Close();
    free(m_pDecode);
    delete m_pDoc;
}

void CXmlScan::Close()
{
    if (m_pDoc == nullptr)
        return;
    FreeXmlTree(m_pDoc->m_pRoot);
    m_pDoc->m_pRoot = nullptr;
    free(m_pDoc->m_pText);
    m_pDoc->m_pText = nullptr;
}

void CXmlScan::Clear()
{
    while (m_pLists != nullptr) {
        CXmlListRecord* record = m_pLists;
        m_pLists = record->m_pNext;
        delete record->m_List.pList;
        delete record;
    }
}

int CXmlScan::Parse()
{
    m_pDoc->m_pRoot = CreateXmlNode(XML_NODE_DOCUMENT);
    if (m_pDoc->m_pRoot == nullptr) {
        Close();
        return 0;
    }
    if (ParseXmlText(m_pDoc->m_pText, m_pDoc->m_pRoot, m_pDoc->m_nGrowBy, m_pDoc->m_nOptions) == nullptr) {
        // Nested deeper than the tree may be: refused whole.
        Close();
        return 0;
    }
    return 1;
}

int CXmlScan::LoadXML(const char* aFileName)
{
    if (m_pDoc == nullptr || aFileName == nullptr || aFileName[0] == '\0')
        return 0;
    Close();
    m_pDoc->m_nOptions = XML_OPT_READER;
    HANDLE file =
        CreateFileA(aFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    size_t total = 0;
    size_t length = 0;
    char* text = static_cast<char*>(malloc(1));
    if (text != nullptr)
        text[0] = '\0';
    char chunk[kFileChunk + 1];
    while (text != nullptr) {
        memset(chunk, 0, sizeof(chunk));
        DWORD got = 0;
        if (!ReadFile(file, chunk, kFileChunk, &got, nullptr) || got == 0)
            break;
        total += got;
        // A NUL byte in the file ends what this chunk adds.
        size_t add = strlen(chunk);
        char* grown = static_cast<char*>(realloc(text, length + add + 1));
        if (grown == nullptr)
            break;
        text = grown;
        memcpy(text + length, chunk, add);
        length += add;
        text[length] = '\0';
    }
    CloseHandle(file);
    if (total == 0 || text == nullptr) {
        free(text);
        return 0;
    }
    m_pDoc->m_pText = text;
    return Parse();
}

int CXmlScan::LoadXML(const char* aText, unsigned long aLength)
{
    if (m_pDoc == nullptr || aText == nullptr || aLength == 0)
        return 0;
    Close();
    m_pDoc->m_nOptions = XML_OPT_READER;
    char* text = static_cast<char*>(malloc(static_cast<size_t>(aLength) + 1));
    if (text == nullptr)
        return 0;
    memcpy(text, aText, aLength);
    text[aLength] = '\0';
    m_pDoc->m_pText = text;
    return Parse();
}

void CXmlScan::AddXmlNodeList(XML_NODE_LIST aList)
{
    auto* record = new (std::nothrow) CXmlListRecord;
    if (record == nullptr) {
        delete aList.pList;
        return;
    }
    record->m_List = aList;
    record->m_pNext = m_pLists;
    if (m_pLists != nullptr)
        m_pLists->m_pPrev = record;
    m_pLists = record;
}

XML_NODE* CXmlScan::StartNode(const XML_NODE_LIST& aParent, unsigned int aIndex) const
{
    if (aParent.pList != nullptr && aIndex < aParent.pList->m_nCount)
        return aParent.pList->m_ppNodes[aIndex];
    return m_pDoc->m_pRoot;
}

const XML_NODE_LIST CXmlScan::GetNode(XML_NODE_LIST aParent, unsigned int aIndex, const char* aName,
                                      const char* aAttributeName, const char* aAttributeValue)
{
    XML_NODE_LIST result{nullptr, 0, 0};
    if (m_pDoc == nullptr)
        return result;
    XML_NODE* start = StartNode(aParent, aIndex);
    auto* list = new (std::nothrow) CXmlNodeList;
    if (list == nullptr)
        return result;
    result.pList = list;
    if (start != nullptr && aName != nullptr) {
        bool first = aAttributeName != nullptr && aAttributeValue != nullptr;
        WalkDescendants(start, [&](XML_NODE* aNode) {
            if (aNode->name == nullptr || !MatchPattern(aName, aNode->name))
                return false;
            if (first) {
                if (FindAttribute(aNode, aAttributeName, aAttributeValue) == nullptr)
                    return false;
                list->Add(aNode);
                return true;
            }
            return !list->Add(aNode);
        });
    }
    result.nCount = list->m_nCount;
    if (list->m_nCount > 0) {
        const XML_NODE* node = list->m_ppNodes[0];
        result.bHasChild = node->childCount > 0 && node->children[0]->childCount > 0 ? 1 : 0;
    }
    AddXmlNodeList(result);
    return result;
}

const char* CXmlScan::GetValue(XML_NODE_LIST aParent, unsigned int aIndex, const char* aName)
{
    if (m_pDoc == nullptr || aName == nullptr)
        return "";
    XML_NODE* start = StartNode(aParent, aIndex);
    if (start == nullptr)
        return "";
    XML_NODE* found = nullptr;
    WalkDescendants(start, [&](XML_NODE* aNode) {
        if (aNode->name == nullptr || !MatchPattern(aName, aNode->name))
            return false;
        found = aNode;
        return true;
    });
    if (found == nullptr || found->childCount == 0)
        return "";
    const char* value = found->children[0]->value;
    return ReplaceXmlSpecial(value != nullptr ? value : "");
}

const char* CXmlScan::GetAttribute(XML_NODE_LIST aList, unsigned int aIndex, const char* aAttributeName)
{
    if (m_pDoc == nullptr || aList.pList == nullptr || aIndex >= aList.pList->m_nCount || aAttributeName == nullptr)
        return "";
    const XML_ATTRIBUTE* attribute = FindAttribute(aList.pList->m_ppNodes[aIndex], aAttributeName, nullptr);
    if (attribute == nullptr || attribute->value == nullptr)
        return "";
    return attribute->value;
}

const char* CXmlScan::ReplaceXmlSpecial(const char* aText)
{
    static const struct
    {
        const char* m_pEntity;
        size_t m_nLength;
        char m_cByte;
    } kEntities[] = {{"&lt;", 4, '<'}, {"&gt;", 4, '>'}, {"&amp;", 5, '&'}, {"&quot;", 6, '"'}, {"&#39;", 5, '\''}};
    size_t length = strlen(aText);
    if (m_pDecode == nullptr || m_nDecodeSize < length + 1) {
        char* grown = static_cast<char*>(realloc(m_pDecode, length + 1));
        if (grown == nullptr)
            return "";
        m_pDecode = grown;
        m_nDecodeSize = length + 1;
    }
    char* out = m_pDecode;
    for (const char* in = aText; *in != '\0';) {
        if (*in == '&') {
            bool replaced = false;
            for (const auto& entity : kEntities) {
                if (strncmp(in, entity.m_pEntity, entity.m_nLength) == 0) {
                    *out++ = entity.m_cByte;
                    in += entity.m_nLength;
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
        }
        *out++ = *in++;
    }
    *out = '\0';
    return m_pDecode;
}
