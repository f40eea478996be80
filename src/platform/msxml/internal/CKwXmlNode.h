#pragma once
// The tree behind the document object's interfaces: one node of any kind, counted by references. A parent holds
// one reference on each child and attribute; a child knows its parent without holding it, and a parent that goes
// away leaves its children without one. Used on one thread (the document's).
#include <string>
#include <vector>

#include "KwMsXml.h"

class CKwXmlNode
{
public:
    explicit CKwXmlNode(DOMNodeType aType) : m_type(aType) {}
    CKwXmlNode(const CKwXmlNode&) = delete;
    CKwXmlNode& operator=(const CKwXmlNode&) = delete;

    // The node's interface (the most derived one of its kind).
    virtual IXMLDOMNode* Face() = 0;
    ULONG Hold() { return ++m_refs; }
    ULONG Drop();

    // Ours behind an interface, or NULL for an object of another library.
    static CKwXmlNode* From(IUnknown* aObject);

    DOMNodeType Type() const { return m_type; }
    CKwXmlNode* Parent() const { return m_parent; }
    const std::vector<CKwXmlNode*>& Children() const { return m_children; }
    const std::vector<CKwXmlNode*>& Attributes() const { return m_attributes; }

    // Name of an element, attribute or processing instruction's target; the value of a text, comment, attribute
    // or the data of a processing instruction.
    std::u16string m_name;
    std::u16string m_value;

    // Appends aChild (one reference taken), moving it from its old parent; a fragment gives its children instead.
    // False (nothing changed) for a child this node may not hold.
    bool Append(CKwXmlNode* aChild);
    // Removes every child (their references dropped).
    void ClearChildren();
    // Sets the attribute (reference taken), replacing one of its name; the replaced one is returned with its
    // reference, or NULL.
    CKwXmlNode* SetAttribute(CKwXmlNode* aAttribute);

    // The node's text with its descendants'.
    std::u16string Text() const;
    // The node as XML text (rules in KwMsXml.h).
    void Write(std::u16string& aOut) const;
    // The nodes that the child-step path selects from this node, in document order; false for any other path.
    bool Select(const std::u16string& aPath, std::vector<CKwXmlNode*>& aOut);

    static bool IsName(const std::u16string& aName);

protected:
    virtual ~CKwXmlNode();

private:
    void Detach(CKwXmlNode* aChild);
    bool MayHold(const CKwXmlNode* aChild) const;

    DOMNodeType m_type;
    ULONG m_refs = 1;
    CKwXmlNode* m_parent = nullptr;
    std::vector<CKwXmlNode*> m_children;
    std::vector<CKwXmlNode*> m_attributes;
};

// BSTR <-> text. A NULL BSTR is the empty text.
std::u16string KwXmlText(BSTR aText);
BSTR KwXmlBstr(const std::u16string& aText);
