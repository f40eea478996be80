#pragma once
// The interfaces over the tree: one face class per node kind (the node and its face are one object), the node
// list and the parse error. Used on one thread (the document's).
#include <cstdio>
#include <vector>

#include "internal/CKwXmlNode.h"

// One log line for a path that is not child steps.
void KwXmlLogRefusedPath(const std::u16string& aPath);

template <class I>
class CKwXmlDispatch : public I
{
public:
    HRESULT GetTypeInfoCount(UINT* aCount) override
    {
        if (aCount == nullptr)
            return E_POINTER;
        *aCount = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, void**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// A node list: a reference on each node, and the position of nextNode.
class CKwXmlNodeList final : public CKwXmlDispatch<IXMLDOMNodeList>
{
public:
    explicit CKwXmlNodeList(std::vector<CKwXmlNode*> aNodes);

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT get_item(LONG aIndex, IXMLDOMNode** aNode) override;
    HRESULT get_length(LONG* aLength) override;
    HRESULT nextNode(IXMLDOMNode** aNode) override;
    HRESULT reset() override;

private:
    ~CKwXmlNodeList() override;

    ULONG m_refs = 1;
    std::vector<CKwXmlNode*> m_nodes;
    size_t m_next = 0;
};

// What the last load found: a snapshot.
class CKwXmlParseError final : public CKwXmlDispatch<IXMLDOMParseError>
{
public:
    CKwXmlParseError(LONG aCode, std::u16string aReason, LONG aLine, LONG aColumn)
        : m_code(aCode), m_reason(std::move(aReason)), m_line(aLine), m_column(aColumn)
    {}

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;
    HRESULT get_errorCode(LONG* aCode) override;
    HRESULT get_reason(BSTR* aReason) override;
    HRESULT get_line(LONG* aLine) override;
    HRESULT get_linepos(LONG* aColumn) override;

private:
    ~CKwXmlParseError() override = default;

    ULONG m_refs = 1;
    LONG m_code;
    std::u16string m_reason;
    LONG m_line;
    LONG m_column;
};

// The node calls every kind shares, for face I answering to aIid.
template <class I, const IID* aIid>
class CKwXmlFace : public CKwXmlDispatch<I>, public CKwXmlNode
{
public:
    explicit CKwXmlFace(DOMNodeType aType) : CKwXmlNode(aType) {}

    IXMLDOMNode* Face() override { return this; }

    HRESULT QueryInterface(REFIID aWanted, void** aObject) override
    {
        if (aObject == nullptr)
            return E_POINTER;
        if (aWanted == IID_IUnknown || aWanted == IID_IDispatch || aWanted == IID_IXMLDOMNode || aWanted == *aIid) {
            *aObject = static_cast<I*>(this);
            Hold();
            return S_OK;
        }
        *aObject = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return Hold(); }
    ULONG Release() override { return Drop(); }

    HRESULT get_nodeName(BSTR* aName) override
    {
        if (aName == nullptr)
            return E_POINTER;
        switch (Type()) {
        case NODE_TEXT:
            *aName = KwXmlBstr(u"#text");
            break;
        case NODE_COMMENT:
            *aName = KwXmlBstr(u"#comment");
            break;
        case NODE_DOCUMENT:
            *aName = KwXmlBstr(u"#document");
            break;
        case NODE_DOCUMENT_FRAGMENT:
            *aName = KwXmlBstr(u"#document-fragment");
            break;
        default:
            *aName = KwXmlBstr(m_name);
            break;
        }
        return *aName != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_nodeType(DOMNodeType* aType) override
    {
        if (aType == nullptr)
            return E_POINTER;
        *aType = Type();
        return S_OK;
    }
    HRESULT get_parentNode(IXMLDOMNode** aParent) override { return Give(Parent(), aParent); }
    HRESULT get_firstChild(IXMLDOMNode** aChild) override
    {
        return Give(Children().empty() ? nullptr : Children().front(), aChild);
    }
    HRESULT get_nextSibling(IXMLDOMNode** aSibling) override
    {
        CKwXmlNode* next = nullptr;
        if (Parent() != nullptr) {
            const std::vector<CKwXmlNode*>& row = Parent()->Children();
            for (size_t i = 0; i + 1 < row.size(); ++i) {
                if (row[i] == this)
                    next = row[i + 1];
            }
        }
        return Give(next, aSibling);
    }
    HRESULT appendChild(IXMLDOMNode* aChild, IXMLDOMNode** aOut) override
    {
        if (aOut != nullptr)
            *aOut = nullptr;
        CKwXmlNode* child = CKwXmlNode::From(aChild);
        if (child == nullptr)
            return E_INVALIDARG;
        if (!Append(child))
            return E_INVALIDARG;
        if (aOut != nullptr) {
            *aOut = aChild;
            aChild->AddRef();
        }
        return S_OK;
    }
    HRESULT get_text(BSTR* aText) override
    {
        if (aText == nullptr)
            return E_POINTER;
        *aText = KwXmlBstr(Text());
        return *aText != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_text(BSTR aText) override
    {
        std::u16string text = KwXmlText(aText);
        switch (Type()) {
        case NODE_ELEMENT:
        case NODE_DOCUMENT_FRAGMENT: {
            ClearChildren();
            if (text.empty())
                return S_OK;
            CKwXmlNode* node = NewText(text);
            Append(node);
            node->Drop();
            return S_OK;
        }
        case NODE_DOCUMENT:
            return E_FAIL; // a document holds no text
        default:
            m_value = text;
            return S_OK;
        }
    }
    HRESULT get_nodeTypedValue(VARIANT* aValue) override
    {
        if (aValue == nullptr)
            return E_POINTER;
        VariantInit(aValue);
        BSTR text = KwXmlBstr(Text());
        if (text == nullptr)
            return E_OUTOFMEMORY;
        aValue->vt = VT_BSTR;
        aValue->bstrVal = text;
        return S_OK;
    }
    HRESULT get_xml(BSTR* aXml) override
    {
        if (aXml == nullptr)
            return E_POINTER;
        std::u16string xml;
        Write(xml);
        *aXml = KwXmlBstr(xml);
        return *aXml != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT selectNodes(BSTR aPath, IXMLDOMNodeList** aList) override
    {
        if (aList == nullptr)
            return E_POINTER;
        *aList = nullptr;
        std::vector<CKwXmlNode*> found;
        if (!SelectLogged(aPath, found))
            return E_FAIL;
        *aList = new CKwXmlNodeList(std::move(found));
        return S_OK;
    }
    HRESULT selectSingleNode(BSTR aPath, IXMLDOMNode** aNode) override
    {
        if (aNode == nullptr)
            return E_POINTER;
        *aNode = nullptr;
        std::vector<CKwXmlNode*> found;
        if (!SelectLogged(aPath, found))
            return E_FAIL;
        if (found.empty())
            return S_FALSE;
        return Give(found.front(), aNode);
    }

protected:
    ~CKwXmlFace() override = default;

    // A new text node with one reference.
    static CKwXmlNode* NewText(const std::u16string& aText);

    static HRESULT Give(CKwXmlNode* aNode, IXMLDOMNode** aOut)
    {
        if (aOut == nullptr)
            return E_POINTER;
        *aOut = nullptr;
        if (aNode == nullptr)
            return S_FALSE;
        *aOut = aNode->Face();
        aNode->Hold();
        return S_OK;
    }

private:
    bool SelectLogged(BSTR aPath, std::vector<CKwXmlNode*>& aFound)
    {
        std::u16string path = KwXmlText(aPath);
        if (Select(path, aFound))
            return true;
        KwXmlLogRefusedPath(path);
        return false;
    }
};

class CKwXmlElement final : public CKwXmlFace<IXMLDOMElement, &IID_IXMLDOMElement>
{
public:
    CKwXmlElement() : CKwXmlFace(NODE_ELEMENT) {}
    HRESULT setAttributeNode(IXMLDOMAttribute* aAttribute, IXMLDOMAttribute** aOld) override;

private:
    ~CKwXmlElement() override = default;
};

class CKwXmlAttribute final : public CKwXmlFace<IXMLDOMAttribute, &IID_IXMLDOMAttribute>
{
public:
    CKwXmlAttribute() : CKwXmlFace(NODE_ATTRIBUTE) {}
    HRESULT put_value(VARIANT aValue) override;

private:
    ~CKwXmlAttribute() override = default;
};

template <class I, const IID* aIid>
class CKwXmlLeaf final : public CKwXmlFace<I, aIid>
{
public:
    explicit CKwXmlLeaf(DOMNodeType aType) : CKwXmlFace<I, aIid>(aType) {}

private:
    ~CKwXmlLeaf() override = default;
};

using CKwXmlText = CKwXmlLeaf<IXMLDOMText, &IID_IXMLDOMText>;
using CKwXmlComment = CKwXmlLeaf<IXMLDOMComment, &IID_IXMLDOMComment>;
using CKwXmlInstruction = CKwXmlLeaf<IXMLDOMProcessingInstruction, &IID_IXMLDOMProcessingInstruction>;
using CKwXmlFragment = CKwXmlLeaf<IXMLDOMDocumentFragment, &IID_IXMLDOMDocumentFragment>;

template <class I, const IID* aIid>
CKwXmlNode* CKwXmlFace<I, aIid>::NewText(const std::u16string& aText)
{
    CKwXmlText* node = new CKwXmlText(NODE_TEXT);
    node->m_value = aText;
    return node;
}
