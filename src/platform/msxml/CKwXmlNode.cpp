#include "internal/CKwXmlNode.h"

#include <algorithm>

ULONG CKwXmlNode::Drop()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

CKwXmlNode::~CKwXmlNode()
{
    for (CKwXmlNode* child : m_children) {
        child->m_parent = nullptr;
        child->Drop();
    }
    for (CKwXmlNode* attribute : m_attributes) {
        attribute->m_parent = nullptr;
        attribute->Drop();
    }
}

CKwXmlNode* CKwXmlNode::From(IUnknown* aObject)
{
    return dynamic_cast<CKwXmlNode*>(aObject);
}

bool CKwXmlNode::MayHold(const CKwXmlNode* aChild) const
{
    switch (aChild->m_type) {
    case NODE_ATTRIBUTE:
    case NODE_DOCUMENT:
        return false;
    case NODE_TEXT:
        return m_type != NODE_DOCUMENT;
    case NODE_ELEMENT:
        if (m_type == NODE_DOCUMENT)
            return std::none_of(m_children.begin(), m_children.end(),
                                [](const CKwXmlNode* aNode) { return aNode->m_type == NODE_ELEMENT; });
        return m_type == NODE_ELEMENT || m_type == NODE_DOCUMENT_FRAGMENT;
    case NODE_DOCUMENT_FRAGMENT:
        return std::all_of(aChild->m_children.begin(), aChild->m_children.end(),
                           [this](const CKwXmlNode* aNode) { return MayHold(aNode); });
    default:
        return m_type == NODE_ELEMENT || m_type == NODE_DOCUMENT || m_type == NODE_DOCUMENT_FRAGMENT;
    }
}

void CKwXmlNode::Detach(CKwXmlNode* aChild)
{
    auto at = std::find(m_children.begin(), m_children.end(), aChild);
    if (at != m_children.end())
        m_children.erase(at);
    aChild->m_parent = nullptr;
}

bool CKwXmlNode::Append(CKwXmlNode* aChild)
{
    if (m_type != NODE_ELEMENT && m_type != NODE_DOCUMENT && m_type != NODE_DOCUMENT_FRAGMENT)
        return false;
    // Never below itself: the tree would hold itself.
    for (const CKwXmlNode* up = this; up != nullptr; up = up->m_parent) {
        if (up == aChild)
            return false;
    }
    if (!MayHold(aChild))
        return false;
    if (aChild->m_type == NODE_DOCUMENT_FRAGMENT) {
        std::vector<CKwXmlNode*> moved;
        moved.swap(aChild->m_children);
        for (CKwXmlNode* node : moved) {
            node->m_parent = this;
            m_children.push_back(node);
        }
        return true;
    }
    aChild->Hold();
    if (aChild->m_parent != nullptr) {
        CKwXmlNode* old = aChild->m_parent;
        old->Detach(aChild);
        aChild->Drop(); // the old parent's reference
    }
    aChild->m_parent = this;
    m_children.push_back(aChild);
    return true;
}

void CKwXmlNode::ClearChildren()
{
    std::vector<CKwXmlNode*> gone;
    gone.swap(m_children);
    for (CKwXmlNode* child : gone) {
        child->m_parent = nullptr;
        child->Drop();
    }
}

CKwXmlNode* CKwXmlNode::SetAttribute(CKwXmlNode* aAttribute)
{
    aAttribute->Hold();
    if (aAttribute->m_parent != nullptr) {
        CKwXmlNode* old = aAttribute->m_parent;
        auto at = std::find(old->m_attributes.begin(), old->m_attributes.end(), aAttribute);
        if (at != old->m_attributes.end()) {
            old->m_attributes.erase(at);
            aAttribute->Drop();
        }
    }
    aAttribute->m_parent = this;
    for (CKwXmlNode*& slot : m_attributes) {
        if (slot->m_name == aAttribute->m_name) {
            CKwXmlNode* replaced = slot;
            replaced->m_parent = nullptr;
            slot = aAttribute;
            return replaced;
        }
    }
    m_attributes.push_back(aAttribute);
    return nullptr;
}

std::u16string CKwXmlNode::Text() const
{
    switch (m_type) {
    case NODE_TEXT:
    case NODE_COMMENT:
    case NODE_PROCESSING_INSTRUCTION:
    case NODE_ATTRIBUTE:
        return m_value;
    default:
        break;
    }
    std::u16string text;
    for (const CKwXmlNode* child : m_children) {
        if (child->m_type == NODE_TEXT)
            text += child->m_value;
        else if (child->m_type == NODE_ELEMENT)
            text += child->Text();
    }
    return text;
}

namespace {

bool IsNameStart(char16_t aUnit)
{
    return (aUnit >= u'A' && aUnit <= u'Z') || (aUnit >= u'a' && aUnit <= u'z') || aUnit == u'_' || aUnit == u':' ||
           aUnit >= 0xC0;
}

bool IsNameUnit(char16_t aUnit)
{
    return IsNameStart(aUnit) || (aUnit >= u'0' && aUnit <= u'9') || aUnit == u'.' || aUnit == u'-' || aUnit == 0xB7;
}

// One character XML can carry, or U+FFFD in its place; lone surrogates and the C0 controls other than tab, LF and
// CR cannot be written.
void AppendCarried(std::u16string& aOut, const std::u16string& aText, size_t& aAt)
{
    char16_t unit = aText[aAt];
    if (unit >= 0xD800 && unit <= 0xDBFF && aAt + 1 < aText.size() && aText[aAt + 1] >= 0xDC00 &&
        aText[aAt + 1] <= 0xDFFF) {
        aOut.push_back(unit);
        aOut.push_back(aText[++aAt]);
        return;
    }
    bool bad = (unit < 0x20 && unit != 9 && unit != 10 && unit != 13) || (unit >= 0xD800 && unit <= 0xDFFF) ||
               unit == 0xFFFE || unit == 0xFFFF;
    aOut.push_back(bad ? char16_t(0xFFFD) : unit);
}

void AppendEscaped(std::u16string& aOut, const std::u16string& aText, bool aAttribute)
{
    for (size_t i = 0; i < aText.size(); ++i) {
        switch (aText[i]) {
        case u'&':
            aOut += u"&amp;";
            break;
        case u'<':
            aOut += u"&lt;";
            break;
        case u'>':
            aOut += aAttribute ? u">" : u"&gt;";
            break;
        case u'"':
            aOut += aAttribute ? u"&quot;" : u"\"";
            break;
        case u'\r':
            aOut += u"&#13;";
            break;
        case u'\n':
            aOut += aAttribute ? u"&#10;" : u"\n";
            break;
        case u'\t':
            aOut += aAttribute ? u"&#9;" : u"\t";
            break;
        default:
            AppendCarried(aOut, aText, i);
            break;
        }
    }
}

// Comment and instruction texts have no escapes: the closing marks they hold are broken by a space.
void AppendUnescaped(std::u16string& aOut, const std::u16string& aText, const std::u16string& aMark)
{
    std::u16string text;
    for (size_t i = 0; i < aText.size(); ++i)
        AppendCarried(text, aText, i);
    for (size_t at = text.find(aMark); at != std::u16string::npos; at = text.find(aMark, at + 2))
        text.insert(at + 1, 1, u' ');
    aOut += text;
}

} // namespace

bool CKwXmlNode::IsName(const std::u16string& aName)
{
    if (aName.empty() || !IsNameStart(aName[0]))
        return false;
    return std::all_of(aName.begin(), aName.end(), IsNameUnit);
}

void CKwXmlNode::Write(std::u16string& aOut) const
{
    switch (m_type) {
    case NODE_ELEMENT:
        aOut += u'<';
        aOut += m_name;
        for (const CKwXmlNode* attribute : m_attributes) {
            aOut += u' ';
            attribute->Write(aOut);
        }
        if (m_children.empty()) {
            aOut += u"/>";
            return;
        }
        aOut += u'>';
        for (const CKwXmlNode* child : m_children)
            child->Write(aOut);
        aOut += u"</";
        aOut += m_name;
        aOut += u'>';
        return;
    case NODE_ATTRIBUTE:
        aOut += m_name;
        aOut += u"=\"";
        AppendEscaped(aOut, m_value, true);
        aOut += u'"';
        return;
    case NODE_TEXT:
        AppendEscaped(aOut, m_value, false);
        return;
    case NODE_COMMENT:
        aOut += u"<!--";
        AppendUnescaped(aOut, m_value, u"--");
        if (!aOut.empty() && aOut.back() == u'-')
            aOut += u' ';
        aOut += u"-->";
        return;
    case NODE_PROCESSING_INSTRUCTION:
        aOut += u"<?";
        aOut += m_name;
        if (!m_value.empty()) {
            aOut += u' ';
            AppendUnescaped(aOut, m_value, u"?>");
        }
        aOut += u"?>";
        return;
    case NODE_DOCUMENT:
        for (const CKwXmlNode* child : m_children) {
            child->Write(aOut);
            aOut += u'\n';
        }
        return;
    default:
        for (const CKwXmlNode* child : m_children)
            child->Write(aOut);
        return;
    }
}

bool CKwXmlNode::Select(const std::u16string& aPath, std::vector<CKwXmlNode*>& aOut)
{
    std::vector<std::u16string> steps;
    size_t start = 0;
    for (;;) {
        size_t end = aPath.find(u'/', start);
        steps.push_back(aPath.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start));
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    for (const std::u16string& step : steps) {
        if (!IsName(step))
            return false;
    }
    std::vector<CKwXmlNode*> current{this};
    for (const std::u16string& step : steps) {
        std::vector<CKwXmlNode*> next;
        for (CKwXmlNode* node : current) {
            for (CKwXmlNode* child : node->m_children) {
                if (child->m_type == NODE_ELEMENT && child->m_name == step)
                    next.push_back(child);
            }
        }
        current.swap(next);
    }
    aOut = current;
    return true;
}

std::u16string KwXmlText(BSTR aText)
{
    if (aText == nullptr)
        return std::u16string();
    return std::u16string(aText, SysStringLen(aText));
}

BSTR KwXmlBstr(const std::u16string& aText)
{
    return SysAllocStringLen(aText.data(), static_cast<UINT>(aText.size()));
}
