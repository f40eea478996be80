#include "internal/CKwXmlDocument.h"

#include <expat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "KwMsXmlForTesting.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"

namespace {

std::u16string Wide(const char* aUtf8)
{
    return KwUtf8ToUtf16(aUtf8, std::char_traits<char>::length(aUtf8));
}

std::string Narrow(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// Builds the tree from expat's events; stops the parse (with its own reason) at what it refuses.
class CKwXmlBuilder
{
public:
    CKwXmlBuilder(XML_Parser aParser, CKwXmlNode* aDocument, bool aPreserve)
        : m_parser(aParser), m_document(aDocument), m_preserve(aPreserve)
    {
        XML_SetUserData(aParser, this);
        XML_SetElementHandler(aParser, &CKwXmlBuilder::OnStart, &CKwXmlBuilder::OnEnd);
        XML_SetCharacterDataHandler(aParser, &CKwXmlBuilder::OnText);
        XML_SetCommentHandler(aParser, &CKwXmlBuilder::OnComment);
        XML_SetProcessingInstructionHandler(aParser, &CKwXmlBuilder::OnInstruction);
        XML_SetXmlDeclHandler(aParser, &CKwXmlBuilder::OnDeclaration);
        // No entity is ever declared, expanded or fetched: a paper needs none, and each is a way to read a local
        // file or to blow a small input up.
        XML_SetEntityDeclHandler(aParser, &CKwXmlBuilder::OnEntity);
        XML_SetSkippedEntityHandler(aParser, &CKwXmlBuilder::OnSkipped);
        XML_SetParamEntityParsing(aParser, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    const std::string& Refusal() const { return m_refusal; }

private:
    static CKwXmlBuilder* Self(void* aData) { return static_cast<CKwXmlBuilder*>(aData); }

    CKwXmlNode* Current() { return m_open.empty() ? m_document : m_open.back(); }

    void Refuse(const char* aReason)
    {
        if (m_refusal.empty())
            m_refusal = aReason;
        XML_StopParser(m_parser, XML_FALSE);
    }

    void Add(CKwXmlNode* aNode)
    {
        if (!Current()->Append(aNode))
            Refuse("node not allowed here");
        aNode->Drop();
    }

    void Flush()
    {
        if (m_text.empty())
            return;
        bool blank = m_text.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!blank || m_preserve) {
            CKwXmlText* node = new CKwXmlText(NODE_TEXT);
            node->m_value = KwUtf8ToUtf16(m_text);
            Add(node);
        }
        m_text.clear();
    }

    static void OnStart(void* aData, const XML_Char* aName, const XML_Char** aAttributes)
    {
        CKwXmlBuilder* self = Self(aData);
        self->Flush();
        if (self->m_open.size() >= KW_MSXML_MAX_DEPTH) {
            self->Refuse("elements nested too deeply");
            return;
        }
        CKwXmlElement* element = new CKwXmlElement();
        element->m_name = Wide(aName);
        for (size_t i = 0; aAttributes[i] != nullptr && aAttributes[i + 1] != nullptr; i += 2) {
            CKwXmlAttribute* attribute = new CKwXmlAttribute();
            attribute->m_name = Wide(aAttributes[i]);
            attribute->m_value = Wide(aAttributes[i + 1]);
            CKwXmlNode* replaced = element->SetAttribute(attribute);
            if (replaced != nullptr)
                replaced->Drop();
            attribute->Drop();
        }
        element->Hold();
        self->Add(element);
        self->m_open.push_back(element);
    }

    static void OnEnd(void* aData, const XML_Char*)
    {
        CKwXmlBuilder* self = Self(aData);
        self->Flush();
        if (!self->m_open.empty()) {
            self->m_open.back()->Drop();
            self->m_open.pop_back();
        }
    }

    static void OnText(void* aData, const XML_Char* aText, int aLength)
    {
        Self(aData)->m_text.append(aText, static_cast<size_t>(aLength));
    }

    static void OnComment(void* aData, const XML_Char* aText)
    {
        CKwXmlBuilder* self = Self(aData);
        self->Flush();
        CKwXmlComment* node = new CKwXmlComment(NODE_COMMENT);
        node->m_value = Wide(aText);
        self->Add(node);
    }

    static void OnInstruction(void* aData, const XML_Char* aTarget, const XML_Char* aText)
    {
        CKwXmlBuilder* self = Self(aData);
        self->Flush();
        CKwXmlInstruction* node = new CKwXmlInstruction(NODE_PROCESSING_INSTRUCTION);
        node->m_name = Wide(aTarget);
        node->m_value = Wide(aText);
        self->Add(node);
    }

    // The declaration becomes the "xml" instruction again, less its encoding: what is saved is UTF-8.
    static void OnDeclaration(void* aData, const XML_Char* aVersion, const XML_Char*, int aStandalone)
    {
        if (aVersion == nullptr)
            return; // a text declaration of an external entity (never read)
        CKwXmlBuilder* self = Self(aData);
        CKwXmlInstruction* node = new CKwXmlInstruction(NODE_PROCESSING_INSTRUCTION);
        node->m_name = u"xml";
        node->m_value = u"version='" + Wide(aVersion) + u"'";
        if (aStandalone == 1)
            node->m_value += u" standalone='yes'";
        else if (aStandalone == 0)
            node->m_value += u" standalone='no'";
        self->Add(node);
    }

    static void OnEntity(void* aData, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                         const XML_Char*, const XML_Char*)
    {
        Self(aData)->Refuse("entity declarations are refused");
    }

    static void OnSkipped(void* aData, const XML_Char*, int) { Self(aData)->Refuse("entity references are refused"); }

public:
    ~CKwXmlBuilder()
    {
        for (CKwXmlNode* node : m_open)
            node->Drop();
    }

private:
    XML_Parser m_parser;
    CKwXmlNode* m_document;
    bool m_preserve;
    std::vector<CKwXmlNode*> m_open; // a reference each
    std::string m_text;
    std::string m_refusal;
};

} // namespace

HRESULT CKwXmlDocument::Make(IUnknown** aObject)
{
    *aObject = static_cast<IXMLDOMDocument*>(new CKwXmlDocument());
    return S_OK;
}

HRESULT CKwXmlDocument::get_documentElement(IXMLDOMElement** aRoot)
{
    if (aRoot == nullptr)
        return E_POINTER;
    *aRoot = nullptr;
    for (CKwXmlNode* child : Children()) {
        if (child->Type() == NODE_ELEMENT) {
            *aRoot = static_cast<IXMLDOMElement*>(child->Face());
            child->Hold();
            return S_OK;
        }
    }
    return S_FALSE;
}

HRESULT CKwXmlDocument::createElement(BSTR aName, IXMLDOMElement** aElement)
{
    if (aElement == nullptr)
        return E_POINTER;
    *aElement = nullptr;
    std::u16string name = KwXmlText(aName);
    if (!IsName(name))
        return E_FAIL;
    CKwXmlElement* element = new CKwXmlElement();
    element->m_name = name;
    *aElement = element;
    return S_OK;
}

HRESULT CKwXmlDocument::createDocumentFragment(IXMLDOMDocumentFragment** aFragment)
{
    if (aFragment == nullptr)
        return E_POINTER;
    *aFragment = new CKwXmlFragment(NODE_DOCUMENT_FRAGMENT);
    return S_OK;
}

HRESULT CKwXmlDocument::createTextNode(BSTR aText, IXMLDOMText** aNode)
{
    if (aNode == nullptr)
        return E_POINTER;
    CKwXmlText* node = new CKwXmlText(NODE_TEXT);
    node->m_value = KwXmlText(aText);
    *aNode = node;
    return S_OK;
}

HRESULT CKwXmlDocument::createComment(BSTR aText, IXMLDOMComment** aComment)
{
    if (aComment == nullptr)
        return E_POINTER;
    CKwXmlComment* node = new CKwXmlComment(NODE_COMMENT);
    node->m_value = KwXmlText(aText);
    *aComment = node;
    return S_OK;
}

HRESULT CKwXmlDocument::createProcessingInstruction(BSTR aTarget, BSTR aData, IXMLDOMProcessingInstruction** aPi)
{
    if (aPi == nullptr)
        return E_POINTER;
    *aPi = nullptr;
    std::u16string target = KwXmlText(aTarget);
    if (!IsName(target))
        return E_FAIL;
    CKwXmlInstruction* node = new CKwXmlInstruction(NODE_PROCESSING_INSTRUCTION);
    node->m_name = target;
    node->m_value = KwXmlText(aData);
    *aPi = node;
    return S_OK;
}

HRESULT CKwXmlDocument::createAttribute(BSTR aName, IXMLDOMAttribute** aAttribute)
{
    if (aAttribute == nullptr)
        return E_POINTER;
    *aAttribute = nullptr;
    std::u16string name = KwXmlText(aName);
    if (!IsName(name))
        return E_FAIL;
    CKwXmlAttribute* node = new CKwXmlAttribute();
    node->m_name = name;
    *aAttribute = node;
    return S_OK;
}

HRESULT CKwXmlDocument::get_parseError(IXMLDOMParseError** aError)
{
    if (aError == nullptr)
        return E_POINTER;
    *aError = new CKwXmlParseError(m_errorCode, m_reason, m_errorLine, m_errorColumn);
    return S_OK;
}

HRESULT CKwXmlDocument::put_async(VARIANT_BOOL aAsync)
{
    m_async = aAsync != VARIANT_FALSE;
    return S_OK;
}

HRESULT CKwXmlDocument::put_validateOnParse(VARIANT_BOOL aValidate)
{
    m_validate = aValidate != VARIANT_FALSE;
    return S_OK;
}

HRESULT CKwXmlDocument::put_resolveExternals(VARIANT_BOOL aResolve)
{
    m_resolve = aResolve != VARIANT_FALSE;
    return S_OK;
}

HRESULT CKwXmlDocument::put_preserveWhiteSpace(VARIANT_BOOL aPreserve)
{
    m_preserve = aPreserve != VARIANT_FALSE;
    return S_OK;
}

void CKwXmlDocument::Fail(LONG aCode, const std::u16string& aReason, LONG aLine, LONG aColumn)
{
    ClearChildren();
    m_errorCode = aCode;
    m_reason = aReason;
    m_errorLine = aLine;
    m_errorColumn = aColumn;
    std::string line = "kwmsxml: document refused: " + Narrow(aReason) + " (line " + std::to_string(aLine) +
                       ", column " + std::to_string(aColumn) + ")\n";
    OutputDebugStringA(line.c_str());
}

bool CKwXmlDocument::LoadBytes(const char* aBytes, size_t aLength)
{
    ClearChildren();
    m_errorCode = 0;
    m_reason.clear();
    m_errorLine = 0;
    m_errorColumn = 0;
    if (aLength > KW_MSXML_MAX_INPUT) {
        Fail(E_FAIL, u"input larger than " + Wide(std::to_string(KW_MSXML_MAX_INPUT).c_str()) + u" bytes", 0, 0);
        return false;
    }
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (parser == nullptr) {
        Fail(E_OUTOFMEMORY, u"out of memory", 0, 0);
        return false;
    }
    bool done;
    {
        CKwXmlBuilder builder(parser, this, m_preserve);
        done = XML_Parse(parser, aBytes, static_cast<int>(aLength), XML_TRUE) == XML_STATUS_OK;
        if (!done) {
            std::u16string reason = builder.Refusal().empty() ? Wide(XML_ErrorString(XML_GetErrorCode(parser)))
                                                              : Wide(builder.Refusal().c_str());
            Fail(static_cast<LONG>(XML_GetErrorCode(parser)), reason,
                 static_cast<LONG>(XML_GetCurrentLineNumber(parser)),
                 static_cast<LONG>(XML_GetCurrentColumnNumber(parser)) + 1);
        }
    }
    XML_ParserFree(parser);
    return done;
}

HRESULT CKwXmlDocument::load(VARIANT aPath, VARIANT_BOOL* aDone)
{
    if (aDone != nullptr)
        *aDone = VARIANT_FALSE;
    if (aPath.vt != VT_BSTR)
        return E_INVALIDARG;
    std::string path = Narrow(KwXmlText(aPath.bstrVal));
    FILE* file = KwPlatformFopen(path.c_str(), "rb");
    if (file == nullptr) {
        Fail(E_FAIL, u"the file cannot be opened: " + KwXmlText(aPath.bstrVal), 0, 0);
        return S_FALSE;
    }
    std::string bytes;
    char chunk[65536];
    size_t got;
    // One byte past the cap is enough to know it is too large.
    while (bytes.size() <= KW_MSXML_MAX_INPUT && (got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        bytes.append(chunk, got);
    bool readError = std::ferror(file) != 0;
    std::fclose(file);
    if (readError) {
        Fail(E_FAIL, u"the file cannot be read: " + KwXmlText(aPath.bstrVal), 0, 0);
        return S_FALSE;
    }
    if (!LoadBytes(bytes.data(), bytes.size()))
        return S_FALSE;
    if (aDone != nullptr)
        *aDone = VARIANT_TRUE;
    return S_OK;
}

HRESULT CKwXmlDocument::save(VARIANT aPath)
{
    if (aPath.vt != VT_BSTR)
        return E_INVALIDARG;
    std::u16string xml;
    Write(xml);
    std::string bytes = Narrow(xml);
    std::string path = Narrow(KwXmlText(aPath.bstrVal));
    FILE* file = KwPlatformFopen(path.c_str(), "wb");
    if (file == nullptr)
        return E_FAIL;
    bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    whole = std::fclose(file) == 0 && whole;
    return whole ? S_OK : E_FAIL;
}

HRESULT KwMsXmlLoadBytes(IXMLDOMDocument* aDocument, const void* aBytes, size_t aLength, VARIANT_BOOL* aDone)
{
    CKwXmlDocument* document = dynamic_cast<CKwXmlDocument*>(aDocument);
    if (document == nullptr || (aBytes == nullptr && aLength > 0))
        return E_INVALIDARG;
    bool done = document->LoadBytes(static_cast<const char*>(aBytes), aLength);
    if (aDone != nullptr)
        *aDone = done ? VARIANT_TRUE : VARIANT_FALSE;
    return done ? S_OK : S_FALSE;
}
