/*
 * Builds an element tree from an archive's bytes with expat. QDXParseXmlStream feeds the parser in
 * small chunks, and the handlers share one XmlParseState whose current element says where the next
 * child or text belongs. An element is linked to its parent, or to the document as root, before it
 * becomes current, so a tree left half built by an error still belongs to the document and is
 * deleted with it. The find methods walk the finished tree and return pointers that stay valid as
 * long as that document.
 */
#include "import/pptx/QDXXmlDom.h"

#include <expat.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/QDXArchive.h"
#include "util/QDXTrace.h"

namespace {

const char* XmlSafe(const char* aText)
{
    return aText != nullptr ? aText : "";
}

// Lives on the stack of QDXParseXmlStream and reaches the handlers as expat's user data.
// m_pCurrent is the innermost open element: null before the root opens and again after it closes.
// m_nDepth falls when an element closes, while m_nElements keeps growing over the whole part.
struct XmlParseState
{
    XML_Parser m_parser = nullptr;
    CXMLDocument* m_pDocument = nullptr;
    CXMLElement* m_pCurrent = nullptr;
    int m_nSkip = 0;
    int m_nDepth = 0;
    int m_nElements = 0;
    bool m_bAborted = false;
    QDXXmlLimits m_limits;
};

// Stopping with XML_FALSE cannot be resumed, so the running XML_Parse returns an error. Expat may
// still call a handler or two after the stop, which is why the handlers test m_bAborted first.
// Only the first reason is traced.
void XmlAbort(XmlParseState* aState, const char* aWhy)
{
    if (!aState->m_bAborted) {
        aState->m_bAborted = true;
        QDXTrace("WARNING: XML part refused: %s.", aWhy);
        XML_StopParser(aState->m_parser, XML_FALSE);
    }
}

void XMLCALL XmlOnStart(void* aData, const XML_Char* aName, const XML_Char** aAttributes)
{
    XmlParseState* state = static_cast<XmlParseState*>(aData);
    if (state->m_nSkip != 0 || state->m_bAborted)
        return;
    // The depth counts elements already open, so with a limit of 256 the 257th nested element is
    // refused.
    if (state->m_nDepth >= state->m_limits.m_nMaxDepth) {
        XmlAbort(state, "too deep");
        return;
    }
    if (state->m_nElements >= state->m_limits.m_nMaxElements) {
        XmlAbort(state, "too many elements");
        return;
    }
    std::string ns;
    std::string local = XmlSafe(aName);
    size_t bar = local.find('|');
    // Expat joins namespace and local name with the separator: "uri|sld" becomes namespace "uri"
    // and name "sld". A name without a bar, or one beginning with "xml", stays whole with an empty
    // namespace.
    if (bar != std::string::npos && strncasecmp(local.c_str(), "xml", 3) != 0) {
        ns = local.substr(0, bar);
        local.erase(0, bar + 1);
    }
    CXMLElement* element = new CXMLElement(ns.c_str(), local.c_str(), state->m_pCurrent);
    // Expat passes names and values alternately and ends the list with a null name, hence the step
    // of two.
    for (int i = 0; aAttributes != nullptr && aAttributes[i] != nullptr; i += 2)
        element->AddAttribute(aAttributes[i], aAttributes[i + 1]);
    if (state->m_pCurrent != nullptr) {
        // On success the parent owns the element. On failure nothing else refers to it, so it is
        // deleted here and the parse stops with the parent still current.
        if (!state->m_pCurrent->AddChildElement(element)) {
            delete element;
            XmlAbort(state, "out of memory");
            return;
        }
    } else if (state->m_pDocument->m_pRoot == nullptr) {
        state->m_pDocument->m_pRoot = element;
    } else {
        delete element; // expat allows one root only; kept for safety
        return;
    }
    state->m_pCurrent = element;
    ++state->m_nDepth;
    ++state->m_nElements;
}

void XMLCALL XmlOnEnd(void* aData, const XML_Char* aName)
{
    (void)aName;
    XmlParseState* state = static_cast<XmlParseState*>(aData);
    if (state->m_nSkip != 0 || state->m_bAborted || state->m_pCurrent == nullptr)
        return;
    // For the root this gives null, so later character data finds no element and is dropped.
    state->m_pCurrent = state->m_pCurrent->GetParent();
    --state->m_nDepth;
}

void XMLCALL XmlOnText(void* aData, const XML_Char* aText, int aLength)
{
    XmlParseState* state = static_cast<XmlParseState*>(aData);
    if (state->m_nSkip != 0 || state->m_bAborted || state->m_pCurrent == nullptr || aLength <= 0)
        return;
    // Expat's text has no terminating zero, so the length must go along. One run of text may
    // arrive in several calls, and each call becomes its own entry.
    state->m_pCurrent->AddText(aText, size_t(aLength));
}

// No part of a package needs a document type; refusing it keeps entity expansion out.
void XMLCALL XmlOnDoctype(void* aData, const XML_Char*, const XML_Char*, const XML_Char*, int)
{
    XmlAbort(static_cast<XmlParseState*>(aData), "DOCTYPE");
}

// The array holds void pointers, so T must be exactly the type that was put in; otherwise the
// wrong destructor runs.
template <typename T>
void XmlDeleteAll(CQDXPtrArray& aArray)
{
    for (int i = aArray.GetCount() - 1; i >= 0; --i)
        delete static_cast<T*>(aArray.GetAt(i));
    aArray.RemoveAll();
}

} // namespace

bool QDXNameEquals(const char* aLeft, const char* aRight)
{
    return strcasecmp(XmlSafe(aLeft), XmlSafe(aRight)) == 0;
}

CNamespacedObject::CNamespacedObject(const char* aNamespace, const char* aName)
    : m_strNamespace(XmlSafe(aNamespace)), m_strName(XmlSafe(aName))
{}

CXMLAttribute::CXMLAttribute(const char* aName, const char* aValue)
    : CNamespacedObject(nullptr, aName), m_strValue(XmlSafe(aValue))
{}

CDATASegment::CDATASegment(const char* aText, size_t aLength, CXMLElement* aElement, bool aIsText)
    : m_strText(aText != nullptr ? std::string(aText, aLength) : std::string()), m_pElement(aElement),
      m_bText(aIsText ? 1 : 0)
{}

CXMLElement::CXMLElement(const char* aNamespace, const char* aName, CXMLElement* aParent)
    : CNamespacedObject(aNamespace, aName), m_pParent(aParent)
{}

// Deleting the children recurses once per level, so the parser's depth limit also bounds the stack
// used here. The segments point to children without owning them and are freed separately.
CXMLElement::~CXMLElement()
{
    XmlDeleteAll<CXMLElement>(m_children);
    XmlDeleteAll<CXMLAttribute>(m_attributes);
    XmlDeleteAll<CDATASegment>(m_content);
    XmlDeleteAll<std::string>(m_texts);
}

bool CXMLElement::AddChildElement(CXMLElement* aChild)
{
    // Ownership passes with a result of true; after false the caller still has to delete the
    // child.
    if (aChild == nullptr || !m_children.Add(aChild, 0))
        return false;
    CDATASegment* segment = new CDATASegment(nullptr, 0, aChild, false);
    if (!m_content.Add(segment, 0))
        delete segment;
    return true;
}

bool CXMLElement::AddAttribute(const char* aName, const char* aValue)
{
    CXMLAttribute* attribute = new CXMLAttribute(aName, aValue);
    if (m_attributes.Add(attribute, 0))
        return true;
    delete attribute;
    return false;
}

bool CXMLElement::AddText(const char* aText, size_t aLength)
{
    // With a null text the replacement is an empty literal, so a length other than zero would read
    // past it.
    if (aText == nullptr)
        aLength = 0;
    std::string* text = new std::string(aText != nullptr ? aText : "", aLength);
    if (!m_texts.Add(text, 0)) {
        delete text;
        return false;
    }
    CDATASegment* segment = new CDATASegment(aText, aLength, nullptr, true);
    if (!m_content.Add(segment, 0))
        delete segment;
    return true;
}

CXMLElement* CXMLElement::FindChildElement(const char* aName, const char* aNamespace, bool aRecursive) const
{
    for (int i = 0; i < m_children.GetCount(); ++i) {
        CXMLElement* child = static_cast<CXMLElement*>(m_children.GetAt(i));
        if (QDXNameEquals(child->GetName(), aName))
            return child;
        if (aRecursive) {
            if (CXMLElement* found = child->FindChildElement(aName, aNamespace, true))
                return found;
        }
    }
    return nullptr;
}

void CXMLElement::FindChildElements(const char* aName, const char* aNamespace, CQDXPtrArray& aOut,
                                    bool aRecursive) const
{
    for (int i = 0; i < m_children.GetCount(); ++i) {
        CXMLElement* child = static_cast<CXMLElement*>(m_children.GetAt(i));
        if (QDXNameEquals(child->GetName(), aName))
            aOut.Add(child, 0);
        // A child that matched is searched as well, so matches nested in a match are also found.
        // The output array is appended to and not emptied first.
        if (aRecursive)
            child->FindChildElements(aName, aNamespace, aOut, true);
    }
}

// Attribute names keep the parser's full form, so a prefixed attribute must be asked for as
// "uri|id". The search ends at the first name match, even when its namespace differs.
CXMLAttribute* CXMLElement::FindAttribute(const char* aName, const char* aNamespace) const
{
    for (int i = 0; i < m_attributes.GetCount(); ++i) {
        CXMLAttribute* attribute = static_cast<CXMLAttribute*>(m_attributes.GetAt(i));
        if (!QDXNameEquals(attribute->GetName(), aName))
            continue;
        if (aNamespace == nullptr || std::strcmp(attribute->GetNamespace(), aNamespace) == 0)
            return attribute;
        return nullptr;
    }
    return nullptr;
}

int QDXParseXmlStream(CQDXArchive* aArchive, CXMLDocument* aDocument, const QDXXmlLimits& aLimits)
{
    if (aArchive == nullptr || aDocument == nullptr)
        return 1;
    // The separator must be the same character that XmlOnStart splits element names at.
    XML_Parser parser = XML_ParserCreateNS(nullptr, '|');
    if (parser == nullptr) {
        QDXTrace("WARNING: parser EMPTY!");
        return 1;
    }
    DWORD remaining = aArchive->GetLength();
    if (remaining == 0) {
        XML_ParserFree(parser);
        QDXTrace("WARNING: The stream is EMPTY!");
        return 0;
    }
    DWORD size = std::min<DWORD>(remaining, 1024);
    char* buffer = new (std::nothrow) char[size];
    if (buffer == nullptr) {
        XML_ParserFree(parser);
        QDXTrace("ERROR: Allocate Memory Error!");
        return 1;
    }
    XmlParseState state;
    state.m_parser = parser;
    state.m_pDocument = aDocument;
    state.m_limits = aLimits;
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(parser, XmlOnStart, XmlOnEnd);
    XML_SetCharacterDataHandler(parser, XmlOnText);
    XML_SetStartDoctypeDeclHandler(parser, XmlOnDoctype);
    int result = 0;
    while (remaining > 0) {
        DWORD got = aArchive->Read(buffer, std::min(size, remaining));
        // An early end of data just leaves the loop; the closing call below then reports the
        // incomplete part.
        if (got == 0)
            break;
        remaining -= std::min(got, remaining);
        if (XML_Parse(parser, buffer, int(got), XML_FALSE) == XML_STATUS_ERROR) {
            result = int(XML_GetErrorCode(parser));
            break;
        }
    }
    // The final flag makes expat report a part cut short.
    if (result == 0 && XML_Parse(parser, buffer, 0, XML_TRUE) == XML_STATUS_ERROR)
        result = int(XML_GetErrorCode(parser));
    if (result != 0)
        QDXTrace("WARNING: XML error %d (%s) at line %lu.", result, XML_ErrorString(XML_Error(result)),
                 static_cast<unsigned long>(XML_GetCurrentLineNumber(parser)));
    // The parser is freed after the trace because the error's line number is read from it.
    XML_ParserFree(parser);
    delete[] buffer;
    return result;
}
