#include "internal/CKwXmlFaces.h"

#include <string>

#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"

CKwXmlNodeList::CKwXmlNodeList(std::vector<CKwXmlNode*> aNodes) : m_nodes(std::move(aNodes))
{
    for (CKwXmlNode* node : m_nodes)
        node->Hold();
}

CKwXmlNodeList::~CKwXmlNodeList()
{
    for (CKwXmlNode* node : m_nodes)
        node->Drop();
}

HRESULT CKwXmlNodeList::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == IID_IXMLDOMNodeList) {
        *aObject = static_cast<IXMLDOMNodeList*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CKwXmlNodeList::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CKwXmlNodeList::get_item(LONG aIndex, IXMLDOMNode** aNode)
{
    if (aNode == nullptr)
        return E_POINTER;
    *aNode = nullptr;
    if (aIndex < 0 || static_cast<size_t>(aIndex) >= m_nodes.size())
        return S_FALSE;
    *aNode = m_nodes[static_cast<size_t>(aIndex)]->Face();
    (*aNode)->AddRef();
    return S_OK;
}

HRESULT CKwXmlNodeList::get_length(LONG* aLength)
{
    if (aLength == nullptr)
        return E_POINTER;
    *aLength = static_cast<LONG>(m_nodes.size());
    return S_OK;
}

HRESULT CKwXmlNodeList::nextNode(IXMLDOMNode** aNode)
{
    HRESULT result = get_item(static_cast<LONG>(m_next), aNode);
    if (result == S_OK)
        ++m_next;
    return result;
}

HRESULT CKwXmlNodeList::reset()
{
    m_next = 0;
    return S_OK;
}

HRESULT CKwXmlParseError::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IDispatch || aIid == IID_IXMLDOMParseError) {
        *aObject = static_cast<IXMLDOMParseError*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CKwXmlParseError::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CKwXmlParseError::get_errorCode(LONG* aCode)
{
    if (aCode == nullptr)
        return E_POINTER;
    *aCode = m_code;
    return S_OK;
}

HRESULT CKwXmlParseError::get_reason(BSTR* aReason)
{
    if (aReason == nullptr)
        return E_POINTER;
    *aReason = KwXmlBstr(m_reason);
    return *aReason != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT CKwXmlParseError::get_line(LONG* aLine)
{
    if (aLine == nullptr)
        return E_POINTER;
    *aLine = m_line;
    return S_OK;
}

HRESULT CKwXmlParseError::get_linepos(LONG* aColumn)
{
    if (aColumn == nullptr)
        return E_POINTER;
    *aColumn = m_column;
    return S_OK;
}

HRESULT CKwXmlElement::setAttributeNode(IXMLDOMAttribute* aAttribute, IXMLDOMAttribute** aOld)
{
    if (aOld != nullptr)
        *aOld = nullptr;
    CKwXmlNode* attribute = CKwXmlNode::From(aAttribute);
    if (attribute == nullptr || attribute->Type() != NODE_ATTRIBUTE)
        return E_INVALIDARG;
    CKwXmlNode* replaced = SetAttribute(attribute);
    if (replaced == nullptr)
        return S_OK;
    if (aOld != nullptr)
        *aOld = static_cast<IXMLDOMAttribute*>(replaced->Face());
    else
        replaced->Drop();
    return S_OK;
}

HRESULT CKwXmlAttribute::put_value(VARIANT aValue)
{
    if (aValue.vt == VT_BSTR) {
        m_value = KwXmlText(aValue.bstrVal);
        return S_OK;
    }
    if (aValue.vt == VT_I4) {
        std::string digits = std::to_string(aValue.lVal);
        m_value.assign(digits.begin(), digits.end());
        return S_OK;
    }
    return E_INVALIDARG;
}

void KwXmlLogRefusedPath(const std::u16string& aPath)
{
    std::string line = "kwmsxml: path \"" + KwUtf16ToUtf8(aPath.data(), aPath.size()) +
                       "\" refused: only child steps of names are served\n";
    OutputDebugStringA(line.c_str());
}
