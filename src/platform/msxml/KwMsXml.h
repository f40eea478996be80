#pragma once
// The XML document object over expat: a document made by CoCreateInstance(CLSID_DOMDocument, ...,
// IID_IXMLDOMDocument) while this library is loaded, with the document, node, element, attribute, node list and
// parse error calls of the paper files and nothing more.
//
// Interfaces keep the Win32 relative slot order of the calls they carry; the calls they leave out are absent.
// Texts are UTF-16 BSTRs. Paths ("load", "save") are Windows-form paths in a VT_BSTR variant.
//
// Reading: UTF-8 or UTF-16 (with its byte-order mark) input of at most KW_MSXML_MAX_INPUT bytes, elements nested
// at most KW_MSXML_MAX_DEPTH deep; a document type that declares entities is refused, so no external entity is
// ever read and no entity expands. A refused or ill-formed input leaves the document empty, "load" answers S_FALSE
// with VARIANT_FALSE and the parse error tells why.
// Paths of selectSingleNode and selectNodes are child steps only ("Polling/Questions/Question"), from the node
// they are called on; any other expression answers E_FAIL.
// Writing ("get_xml", "save"): no whitespace beyond the text nodes' own but a line feed after each node of the
// document; text escapes & < > and CR, attribute values & < " and tab, CR, LF, so every text reads back as it was;
// a character that XML cannot carry is written as U+FFFD. "save" writes UTF-8 without a byte-order mark.
//
// Threads: an object is used on the thread that made it (apartment rule); objects of different documents are
// independent.
#include "KwMsXmlExport.h"
#include "KwPlatformOle.h"

#define KW_MSXML_MAX_INPUT (16u * 1024u * 1024u)
#define KW_MSXML_MAX_DEPTH 256

enum DOMNodeType
{
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_FRAGMENT = 11
};

extern "C" {
KW_MSXML_EXPORT extern const CLSID CLSID_DOMDocument;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMDocument;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMNode;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMElement;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMAttribute;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMText;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMComment;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMProcessingInstruction;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMDocumentFragment;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMNodeList;
KW_MSXML_EXPORT extern const IID IID_IXMLDOMParseError;
}

class IXMLDOMNodeList;

class IXMLDOMNode : public IDispatch
{
public:
    virtual HRESULT get_nodeName(BSTR* aName) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* aType) = 0;
    virtual HRESULT get_parentNode(IXMLDOMNode** aParent) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** aChild) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** aSibling) = 0;
    // Appends aChild (moved from its parent if it has one; a fragment gives its children). *aOut (optional) is
    // the appended node with a reference. E_INVALIDARG for an attribute, a document, this node or an ancestor.
    virtual HRESULT appendChild(IXMLDOMNode* aChild, IXMLDOMNode** aOut) = 0;
    // The text of the node and its descendants, concatenated.
    virtual HRESULT get_text(BSTR* aText) = 0;
    // On an element, fragment or document: its children replaced by one text node (none for an empty text).
    virtual HRESULT put_text(BSTR aText) = 0;
    // VT_BSTR of get_text (no data types here).
    virtual HRESULT get_nodeTypedValue(VARIANT* aValue) = 0;
    virtual HRESULT get_xml(BSTR* aXml) = 0;
    // S_OK with the list (possibly empty); E_FAIL for a path that is not child steps.
    virtual HRESULT selectNodes(BSTR aPath, IXMLDOMNodeList** aList) = 0;
    // S_OK with the first node; S_FALSE and NULL when none; E_FAIL for a path that is not child steps.
    virtual HRESULT selectSingleNode(BSTR aPath, IXMLDOMNode** aNode) = 0;
};

class IXMLDOMAttribute : public IXMLDOMNode
{
public:
    // A VT_BSTR value (VT_I4 is written in decimal); another type: E_INVALIDARG.
    virtual HRESULT put_value(VARIANT aValue) = 0;
};

class IXMLDOMElement : public IXMLDOMNode
{
public:
    // Sets the attribute, replacing one of the same name; *aOld (optional) the replaced one or NULL.
    virtual HRESULT setAttributeNode(IXMLDOMAttribute* aAttribute, IXMLDOMAttribute** aOld) = 0;
};

class IXMLDOMText : public IXMLDOMNode
{};

class IXMLDOMComment : public IXMLDOMNode
{};

class IXMLDOMProcessingInstruction : public IXMLDOMNode
{};

class IXMLDOMDocumentFragment : public IXMLDOMNode
{};

class IXMLDOMParseError : public IDispatch
{
public:
    // 0 after a successful load; an expat error number (or E_FAIL for a file not read) otherwise.
    virtual HRESULT get_errorCode(LONG* aCode) = 0;
    virtual HRESULT get_reason(BSTR* aReason) = 0;
    virtual HRESULT get_line(LONG* aLine) = 0;
    virtual HRESULT get_linepos(LONG* aColumn) = 0;
};

class IXMLDOMNodeList : public IDispatch
{
public:
    // S_FALSE and NULL past the end.
    virtual HRESULT get_item(LONG aIndex, IXMLDOMNode** aNode) = 0;
    virtual HRESULT get_length(LONG* aLength) = 0;
    // The node after the last one given (the first at the start); S_FALSE and NULL past the end.
    virtual HRESULT nextNode(IXMLDOMNode** aNode) = 0;
    virtual HRESULT reset() = 0;
};

class IXMLDOMDocument : public IXMLDOMNode
{
public:
    // The root element; S_FALSE and NULL when there is none.
    virtual HRESULT get_documentElement(IXMLDOMElement** aRoot) = 0;
    // Names must be XML names: E_FAIL otherwise.
    virtual HRESULT createElement(BSTR aName, IXMLDOMElement** aElement) = 0;
    virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** aFragment) = 0;
    virtual HRESULT createTextNode(BSTR aText, IXMLDOMText** aText2) = 0;
    virtual HRESULT createComment(BSTR aText, IXMLDOMComment** aComment) = 0;
    virtual HRESULT createProcessingInstruction(BSTR aTarget, BSTR aData, IXMLDOMProcessingInstruction** aPi) = 0;
    virtual HRESULT createAttribute(BSTR aName, IXMLDOMAttribute** aAttribute) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** aError) = 0;
    // Stored; loading is always synchronous.
    virtual HRESULT put_async(VARIANT_BOOL aAsync) = 0;
    // Replaces the document's nodes by the file's: S_OK and VARIANT_TRUE, or S_FALSE and VARIANT_FALSE (empty
    // document) when it cannot be read or is refused; E_INVALIDARG for a path that is not a VT_BSTR.
    virtual HRESULT load(VARIANT aPath, VARIANT_BOOL* aDone) = 0;
    // Stored; there is no validation.
    virtual HRESULT put_validateOnParse(VARIANT_BOOL aValidate) = 0;
    // Stored; externals are never resolved.
    virtual HRESULT put_resolveExternals(VARIANT_BOOL aResolve) = 0;
    // Off (the start): whitespace-only text read from a file is dropped; on: kept.
    virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL aPreserve) = 0;
    // Writes get_xml's text as UTF-8; E_FAIL when the file cannot be written whole.
    virtual HRESULT save(VARIANT aPath) = 0;
};
