#pragma once
// The small read-only tree the presentation package reader walks: built from expat with namespaces on ("|" between
// URI and local name). Strings hold the parser's UTF-8 bytes; a null text is the empty text.
#include <string>

#include "engine/QDXArrayBase.h"

class CQDXArchive;

class CNamespacedObject
{
public:
    CNamespacedObject(const char* aNamespace, const char* aName);
    CNamespacedObject(const CNamespacedObject&) = delete;
    CNamespacedObject& operator=(const CNamespacedObject&) = delete;
    virtual ~CNamespacedObject() = default;

    const char* GetName() const { return m_strName.c_str(); }
    const char* GetNamespace() const { return m_strNamespace.c_str(); }

private:
    std::string m_strNamespace;
    std::string m_strName;
};

// The full name as the parser gives it serves as the name; the namespace stays empty.
class CXMLAttribute : public CNamespacedObject
{
public:
    CXMLAttribute(const char* aName, const char* aValue);
    ~CXMLAttribute() override = default;

    const char* GetValue() const { return m_strValue.c_str(); }

private:
    std::string m_strValue;
};

class CXMLElement;

// One piece of an element's content in document order: a child (flag 0) or character data (flag 1).
class CDATASegment
{
public:
    CDATASegment(const char* aText, size_t aLength, CXMLElement* aElement, bool aIsText);
    CDATASegment(const CDATASegment&) = delete;
    CDATASegment& operator=(const CDATASegment&) = delete;
    virtual ~CDATASegment() = default;
    virtual bool IsText() const { return m_bText != 0; }

    const std::string& GetText() const { return m_strText; }
    CXMLElement* GetElement() const { return m_pElement; }

private:
    std::string m_strText;
    CXMLElement* m_pElement; // not owned
    unsigned char m_bText;
};

using CQDXPtrArray = CQDXArrayBase<void*, 16>;

class CXMLElement : public CNamespacedObject
{
public:
    CXMLElement(const char* aNamespace, const char* aName, CXMLElement* aParent);
    ~CXMLElement() override;

    // First child named aName (case-insensitive, whole name); with aRecursive a non-matching child is searched
    // before its next sibling. aNamespace is ignored.
    CXMLElement* FindChildElement(const char* aName, const char* aNamespace, bool aRecursive) const;
    // Appends every match to aOut (CXMLElement*), pre-order with aRecursive.
    void FindChildElements(const char* aName, const char* aNamespace, CQDXPtrArray& aOut, bool aRecursive) const;
    // First attribute named aName; with aNamespace it must carry exactly that namespace, else null.
    CXMLAttribute* FindAttribute(const char* aName, const char* aNamespace) const;

    const CQDXPtrArray& GetAttributes() const { return m_attributes; }
    const CQDXPtrArray& GetChildElements() const { return m_children; }
    const CQDXPtrArray& GetTexts() const { return m_texts; }
    const CQDXPtrArray& GetContent() const { return m_content; }
    CXMLElement* GetParent() const { return m_pParent; }
    const std::string& GetLanguage() const { return m_strLanguage; }

    bool AddChildElement(CXMLElement* aChild);
    bool AddAttribute(const char* aName, const char* aValue);
    bool AddText(const char* aText, size_t aLength);

private:
    std::string m_strLanguage;
    CQDXPtrArray m_texts; // std::string*
    CQDXPtrArray m_children; // CXMLElement*
    CXMLElement* m_pParent;
    CQDXPtrArray m_attributes; // CXMLAttribute*
    CQDXPtrArray m_content; // CDATASegment*
};

class CXMLDocument
{
public:
    CXMLDocument() = default;
    CXMLDocument(const CXMLDocument&) = delete;
    CXMLDocument& operator=(const CXMLDocument&) = delete;
    virtual ~CXMLDocument() { delete m_pRoot; }

    CXMLElement* m_pRoot = nullptr;
};

// Equality without regard to case over the longer length, so a prefix never matches. Null is the empty text.
bool QDXNameEquals(const char* aLeft, const char* aRight);

// Limits on a tree built from outside bytes; a slide part holds some thousands of elements.
struct QDXXmlLimits
{
    int m_nMaxDepth = 256;
    int m_nMaxElements = 1 << 18;
};

// Parses the whole archive into a fresh document: 0 on success or for an empty stream, 1 without parser or buffer,
// otherwise the expat error of the failing chunk (a truncated part fails at its end; a DOCTYPE or a tree past the
// limits fails as XML_ERROR_ABORTED).
int QDXParseXmlStream(CQDXArchive* aArchive, CXMLDocument* aDocument, const QDXXmlLimits& aLimits = {});
