#pragma once
// The document: its nodes, its settings and what its last load found. Used on one thread.
#include <string>

#include "internal/CKwXmlFaces.h"

class CKwXmlDocument final : public CKwXmlFace<IXMLDOMDocument, &IID_IXMLDOMDocument>
{
public:
    CKwXmlDocument() : CKwXmlFace(NODE_DOCUMENT) {}
    static HRESULT Make(IUnknown** aObject);

    HRESULT get_documentElement(IXMLDOMElement** aRoot) override;
    HRESULT createElement(BSTR aName, IXMLDOMElement** aElement) override;
    HRESULT createDocumentFragment(IXMLDOMDocumentFragment** aFragment) override;
    HRESULT createTextNode(BSTR aText, IXMLDOMText** aNode) override;
    HRESULT createComment(BSTR aText, IXMLDOMComment** aComment) override;
    HRESULT createProcessingInstruction(BSTR aTarget, BSTR aData, IXMLDOMProcessingInstruction** aPi) override;
    HRESULT createAttribute(BSTR aName, IXMLDOMAttribute** aAttribute) override;
    HRESULT get_parseError(IXMLDOMParseError** aError) override;
    HRESULT put_async(VARIANT_BOOL aAsync) override;
    HRESULT load(VARIANT aPath, VARIANT_BOOL* aDone) override;
    HRESULT put_validateOnParse(VARIANT_BOOL aValidate) override;
    HRESULT put_resolveExternals(VARIANT_BOOL aResolve) override;
    HRESULT put_preserveWhiteSpace(VARIANT_BOOL aPreserve) override;
    HRESULT save(VARIANT aPath) override;

    // Replaces the nodes by those of the bytes (the file's content); false when refused (document left empty).
    bool LoadBytes(const char* aBytes, size_t aLength);

private:
    ~CKwXmlDocument() override = default;
    void Fail(LONG aCode, const std::u16string& aReason, LONG aLine, LONG aColumn);

    bool m_async = true;
    bool m_validate = true;
    bool m_resolve = true;
    bool m_preserve = false;
    LONG m_errorCode = 0;
    std::u16string m_reason;
    LONG m_errorLine = 0;
    LONG m_errorColumn = 0;
};
