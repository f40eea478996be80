#include "internal/XmlTree.h"

#include <cstdlib>
#include <cstring>

namespace {

bool HasChildArray(int aType)
{
    return aType == XML_NODE_ELEMENT || aType == XML_NODE_DOCUMENT || aType == XML_NODE_DOCTYPE;
}

bool HasAttributeArray(int aType)
{
    return aType != XML_NODE_DOCUMENT && aType != XML_NODE_TEXT && aType != XML_NODE_CDATA &&
           aType != XML_NODE_COMMENT && aType != XML_NODE_INCLUDE;
}

template <typename T>
bool Grow(T**& aArray, unsigned& aCapacity, unsigned aBy)
{
    unsigned capacity = aCapacity + (aBy == 0 ? 1 : aBy);
    void* grown = realloc(aArray, sizeof(T*) * capacity);
    if (grown == nullptr)
        return false;
    aArray = static_cast<T**>(grown);
    aCapacity = capacity;
    return true;
}

void FreeNode(XML_NODE* aNode)
{
    for (unsigned i = 0; i < aNode->attributeCount; ++i)
        free(aNode->attributes[i]);
    free(aNode->attributes);
    free(aNode->children);
    free(aNode);
}

} // namespace

XML_NODE* CreateXmlNode(int aType)
{
    auto* node = static_cast<XML_NODE*>(calloc(1, sizeof(XML_NODE)));
    if (node == nullptr)
        return nullptr;
    node->type = aType;
    node->parent = node;
    if (HasChildArray(aType) && !Grow(node->children, node->childCapacity, 1)) {
        free(node);
        return nullptr;
    }
    if (aType != XML_NODE_DOCUMENT && HasAttributeArray(aType) && !Grow(node->attributes, node->attributeCapacity, 1)) {
        free(node->children);
        free(node);
        return nullptr;
    }
    return node;
}

bool AddXmlChild(XML_NODE* aParent, XML_NODE* aChild, unsigned aGrowBy)
{
    if (aParent->childCount == aParent->childCapacity && !Grow(aParent->children, aParent->childCapacity, aGrowBy))
        return false;
    aParent->children[aParent->childCount++] = aChild;
    aChild->parent = aParent;
    return true;
}

XML_ATTRIBUTE* AddXmlAttribute(XML_NODE* aNode, unsigned aGrowBy)
{
    auto* attribute = static_cast<XML_ATTRIBUTE*>(calloc(1, sizeof(XML_ATTRIBUTE)));
    if (attribute == nullptr)
        return nullptr;
    if (aNode->attributeCount == aNode->attributeCapacity &&
        !Grow(aNode->attributes, aNode->attributeCapacity, aGrowBy)) {
        free(attribute);
        return nullptr;
    }
    aNode->attributes[aNode->attributeCount++] = attribute;
    return attribute;
}

void FreeXmlTree(XML_NODE* aRoot)
{
    if (aRoot == nullptr)
        return;
    // Bottom-up through the parent links: descend to the last child that has children, free a childless last
    // child, and climb when a node has none left.
    XML_NODE* node = aRoot;
    for (;;) {
        if (node->childCount == 0) {
            if (node == aRoot)
                break;
            XML_NODE* parent = node->parent;
            FreeNode(node);
            --parent->childCount;
            node = parent;
            continue;
        }
        node = node->children[node->childCount - 1];
    }
    FreeNode(aRoot);
}
