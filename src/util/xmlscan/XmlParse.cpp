// The one-pass, in-place parse. It never fails on syntax: markup it cannot read is skipped up to the next '<'.
// Names and values are ended by NUL bytes written into the text, so a byte that decides what follows a name is
// read before the NUL goes over it.
#include <cstring>

#include "internal/XmlTree.h"

namespace {

struct CNameBytes
{
    bool m_bName[256] = {};
    constexpr CNameBytes()
    {
        for (int c = 'a'; c <= 'z'; ++c)
            m_bName[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c)
            m_bName[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            m_bName[c] = true;
        m_bName[static_cast<unsigned char>('_')] = true;
        m_bName[static_cast<unsigned char>(':')] = true;
        m_bName[static_cast<unsigned char>('-')] = true;
        m_bName[static_cast<unsigned char>('.')] = true;
    }
};
constexpr CNameBytes kNameBytes;

inline bool IsNameByte(char aByte)
{
    return kNameBytes.m_bName[static_cast<unsigned char>(aByte)];
}

inline bool IsSpace(char aByte)
{
    unsigned char c = static_cast<unsigned char>(aByte);
    return c >= 0x01 && c <= 0x20;
}

inline char* SkipSpace(char* aText)
{
    while (IsSpace(*aText))
        ++aText;
    return aText;
}

inline char* SkipName(char* aText)
{
    while (IsNameByte(*aText))
        ++aText;
    return aText;
}

// Trims a NUL-ended value in place and, with aCollapse, turns each inner run of white space into one space.
char* Normalize(char* aValue, bool aCollapse)
{
    char* start = SkipSpace(aValue);
    if (!aCollapse) {
        char* end = start + strlen(start);
        while (end > start && IsSpace(end[-1]))
            --end;
        *end = '\0';
        return start;
    }
    char* out = start;
    bool gap = false;
    for (char* in = start; *in != '\0'; ++in) {
        if (IsSpace(*in)) {
            gap = true;
            continue;
        }
        if (gap)
            *out++ = ' ';
        gap = false;
        *out++ = *in;
    }
    *out = '\0';
    return start;
}

// Where the next construct starts.
enum class ENext
{
    Scan, // the next '<' from m_pText on
    Capture, // text capture at m_pText
    TagAt, // m_pText held the '<' of a tag, overwritten by a NUL: the tag follows at m_pText + 1
    End
};

class CXmlParse
{
public:
    CXmlParse(char* aText, XML_NODE* aRoot, unsigned aGrowBy, unsigned aOptions)
        : m_pText(aText), m_pRoot(aRoot), m_pCurrent(aRoot), m_nGrowBy(aGrowBy), m_nOptions(aOptions)
    {
        for (XML_NODE* node = aRoot; node->parent != node; node = node->parent)
            ++m_nDepth;
    }

    char* Run();

private:
    bool Option(unsigned aBit) const { return (m_nOptions & aBit) != 0; }
    char* Value(char* aValue, unsigned aNormalizeBit) const
    {
        return Option(aNormalizeBit) ? Normalize(aValue, Option(XML_OPT_COLLAPSE)) : aValue;
    }

    XML_NODE* Add(int aType);
    XML_NODE* Open(int aType);
    void Close();
    ENext Stop()
    {
        m_pText += strlen(m_pText);
        return ENext::End;
    }
    // The construct ends at the next '>' from aFrom (inclusive).
    ENext ScanAfter(char* aFrom, char aEnd);
    ENext ScanAfter(char* aFrom, const char* aEnd);

    ENext Capture();
    ENext Tag(char* aAfterLt, bool aAfterText);
    ENext StartTag(char* aName, int aType);
    ENext Attributes(XML_NODE* aNode, char* aAt);
    ENext CloseAfterSlash(char* aAfterSlash);
    ENext Section(char* aContent, const char* aEnd, int aType, unsigned aMakeBit, unsigned aNormalizeBit);
    ENext DocType(char* aAt);
    ENext Declaration(char* aKeyword);
    ENext AfterTerminated(char* aAt, char aByte);

    char* m_pText;
    XML_NODE* m_pRoot;
    XML_NODE* m_pCurrent;
    unsigned m_nGrowBy;
    unsigned m_nOptions;
    unsigned m_nDepth = 0;
    bool m_bTooDeep = false;
    bool m_bStopped = false;
};

XML_NODE* CXmlParse::Add(int aType)
{
    XML_NODE* node = CreateXmlNode(aType);
    if (node == nullptr) {
        m_bStopped = true;
        return nullptr;
    }
    if (!AddXmlChild(m_pCurrent, node, m_nGrowBy)) {
        FreeXmlTree(node);
        m_bStopped = true;
        return nullptr;
    }
    return node;
}

XML_NODE* CXmlParse::Open(int aType)
{
    if (m_nDepth >= XML_MAX_DEPTH) {
        m_bTooDeep = true;
        m_bStopped = true;
        return nullptr;
    }
    XML_NODE* node = Add(aType);
    if (node != nullptr) {
        m_pCurrent = node;
        ++m_nDepth;
    }
    return node;
}

void CXmlParse::Close()
{
    if (m_pCurrent == m_pRoot)
        return;
    m_pCurrent = m_pCurrent->parent;
    --m_nDepth;
}

ENext CXmlParse::ScanAfter(char* aFrom, char aEnd)
{
    char* end = strchr(aFrom, aEnd);
    if (end == nullptr)
        return Stop();
    m_pText = end + 1;
    return ENext::Scan;
}

ENext CXmlParse::ScanAfter(char* aFrom, const char* aEnd)
{
    char* end = strstr(aFrom, aEnd);
    if (end == nullptr)
        return Stop();
    m_pText = end + strlen(aEnd);
    return ENext::Scan;
}

char* CXmlParse::Run()
{
    ENext next = ENext::Scan;
    while (!m_bStopped) {
        switch (next) {
        case ENext::Scan: {
            char* lt = strchr(m_pText, '<');
            if (lt == nullptr) {
                next = Stop();
                break;
            }
            next = Tag(lt + 1, false);
            break;
        }
        case ENext::Capture:
            next = Capture();
            break;
        case ENext::TagAt:
            next = Tag(m_pText + 1, false);
            break;
        case ENext::End:
            m_bStopped = true;
            break;
        }
    }
    return m_bTooDeep ? nullptr : m_pText;
}

ENext CXmlParse::Capture()
{
    char* start = SkipSpace(m_pText);
    if (*start == '<')
        return Tag(start + 1, false);
    if (*start == '\0') {
        m_pText = start;
        return ENext::End;
    }
    char* lt = strchr(start, '<');
    if (lt != nullptr)
        *lt = '\0';
    XML_NODE* text = Add(XML_NODE_TEXT);
    if (text == nullptr)
        return ENext::End;
    text->value = Value(start, XML_OPT_NORM_TEXT);
    if (lt == nullptr)
        return Stop();
    return Tag(lt + 1, true);
}

ENext CXmlParse::Tag(char* aAfterLt, bool aAfterText)
{
    char* p = aAfterLt;
    switch (*p) {
    case '/': {
        Close();
        ENext next = ScanAfter(p + 1, '>');
        // An end tag right after text is followed by text capture again.
        return (next == ENext::Scan && aAfterText) ? ENext::Capture : next;
    }
    case '?':
        if (!IsNameByte(p[1]))
            return ScanAfter(p + 1, '>');
        if (!Option(XML_OPT_PI))
            return ScanAfter(p + 1, "?>");
        // Its "?>" then reads as "/>", and the instruction closes as an empty element does.
        if (char* mark = strchr(p + 1, '?'); mark != nullptr)
            *mark = '/';
        return StartTag(p + 1, XML_NODE_PI);
    case '!':
        if (p[1] == '-') {
            if (p[2] != '-')
                return ScanAfter(p + 2, "-->");
            return Section(p + 3, "-->", XML_NODE_COMMENT, XML_OPT_COMMENT, XML_OPT_NORM_COMMENT);
        }
        if (p[1] == '[') {
            if (strncmp(p + 2, "CDATA[", 6) == 0)
                return Section(p + 8, "]]>", XML_NODE_CDATA, XML_OPT_CDATA, XML_OPT_NORM_CDATA);
            if (strncmp(p + 2, "INCLUDE[", 8) == 0)
                return Section(p + 10, "]]>", XML_NODE_INCLUDE, XML_OPT_DOCTYPE, XML_OPT_NORM_CDATA);
            m_pText = p + 1;
            return ENext::Scan;
        }
        if (strncmp(p + 1, "DOCTYPE", 7) == 0)
            return DocType(p + 8);
        if (IsNameByte(p[1]))
            return Declaration(p + 1);
        m_pText = p + 1;
        return ENext::Scan;
    default:
        if (IsNameByte(*p))
            return StartTag(p, XML_NODE_ELEMENT);
        m_pText = p;
        return ENext::Scan;
    }
}

ENext CXmlParse::Section(char* aContent, const char* aEnd, int aType, unsigned aMakeBit, unsigned aNormalizeBit)
{
    char* end = strstr(aContent, aEnd);
    if (end == nullptr)
        return Stop();
    *end = '\0';
    m_pText = end + strlen(aEnd);
    if (Option(aMakeBit)) {
        XML_NODE* node = Add(aType);
        if (node == nullptr)
            return ENext::End;
        node->value = Value(aContent, aNormalizeBit);
    }
    return ENext::Capture;
}

// After a name ended at aAt by aByte (now overwritten by its NUL): where the parse goes on when that byte is not
// part of the tag any more.
ENext CXmlParse::AfterTerminated(char* aAt, char aByte)
{
    m_pText = aAt;
    if (aByte == '<')
        return ENext::TagAt;
    if (aByte == '\0')
        return ENext::End;
    m_pText = aAt + 1;
    return ENext::Scan;
}

ENext CXmlParse::StartTag(char* aName, int aType)
{
    XML_NODE* node = Open(aType);
    if (node == nullptr)
        return ENext::End;
    char* end = SkipName(aName);
    node->name = aName;
    char decider = *end;
    *end = '\0';
    if (decider == '/') {
        Close();
        return ScanAfter(end + 1, '>');
    }
    if (IsSpace(decider))
        return Attributes(node, end + 1);
    if (decider == '\0')
        return ENext::End;
    if (decider == '<') {
        // The tag ends here, and text capture finds the next tag at once.
        m_pText = end;
        return ENext::TagAt;
    }
    m_pText = end + 1;
    return ENext::Capture;
}

// A '/' right after a name or a value closes the node; text capture follows at the parent's level.
ENext CXmlParse::CloseAfterSlash(char* aAfterSlash)
{
    Close();
    char* p = SkipSpace(aAfterSlash);
    if (*p == '>')
        ++p;
    m_pText = p;
    return ENext::Capture;
}

ENext CXmlParse::Attributes(XML_NODE* aNode, char* aAt)
{
    char* p = aAt;
    for (;;) {
        p = SkipSpace(p);
        if (!IsNameByte(*p)) {
            if (*p == '>') {
                m_pText = p + 1;
                return ENext::Capture;
            }
            if (p[0] == '/' && p[1] == '>') {
                Close();
                m_pText = p + 2;
                return ENext::Scan;
            }
            // Anything else leaves the element open.
            m_pText = p;
            return ENext::Scan;
        }
        char* name = p;
        char* nameEnd = SkipName(p);
        XML_ATTRIBUTE* attribute = AddXmlAttribute(aNode, m_nGrowBy);
        if (attribute == nullptr) {
            m_bStopped = true;
            return ENext::End;
        }
        attribute->name = name;
        char* r = SkipSpace(nameEnd);
        if (*r == '=') {
            r = SkipSpace(r + 1);
            if (*r != '"' && *r != '\'') {
                // No value: what follows is the next attribute's name.
                *nameEnd = '\0';
                p = r;
                continue;
            }
            *nameEnd = '\0';
            char* value = r + 1;
            char* close = strchr(value, *r);
            if (close == nullptr) {
                attribute->value = value;
                return Stop();
            }
            *close = '\0';
            attribute->value = Value(value, XML_OPT_NORM_ATTRIBUTE);
            p = close + 1;
            if (*p == '>') {
                m_pText = p + 1;
                return ENext::Capture;
            }
            if (*p == '/')
                return CloseAfterSlash(p + 1);
            if (IsSpace(*p) || IsNameByte(*p))
                continue;
            m_pText = p;
            return ENext::Scan;
        }
        if (r != nameEnd) {
            // White space after a name without '=': the attributes go on.
            *nameEnd = '\0';
            p = r;
            continue;
        }
        char decider = *nameEnd;
        *nameEnd = '\0';
        if (decider == '>') {
            m_pText = nameEnd + 1;
            return ENext::Capture;
        }
        if (decider == '/')
            return CloseAfterSlash(nameEnd + 1);
        return AfterTerminated(nameEnd, decider);
    }
}

ENext CXmlParse::DocType(char* aAt)
{
    XML_NODE* node = nullptr;
    if (Option(XML_OPT_DOCTYPE)) {
        node = Open(XML_NODE_DOCTYPE);
        if (node == nullptr)
            return ENext::End;
    }
    char* p = SkipSpace(aAt);
    char byte = *p;
    for (;;) {
        if (IsSpace(byte)) {
            byte = *++p;
            continue;
        }
        if (IsNameByte(byte)) {
            // The root element's name first, then keywords such as SYSTEM or PUBLIC: each names itself.
            char* name = p;
            p = SkipName(p);
            byte = *p;
            *p = '\0';
            if (node != nullptr) {
                XML_ATTRIBUTE* attribute = AddXmlAttribute(node, m_nGrowBy);
                if (attribute == nullptr) {
                    m_bStopped = true;
                    return ENext::End;
                }
                attribute->name = name;
                attribute->value = name;
            }
            continue;
        }
        if (byte == '"' || byte == '\'') {
            char* value = p + 1;
            char* close = strchr(value, byte);
            if (close == nullptr)
                return Stop();
            *close = '\0';
            if (node != nullptr) {
                XML_ATTRIBUTE* attribute = AddXmlAttribute(node, m_nGrowBy);
                if (attribute == nullptr) {
                    m_bStopped = true;
                    return ENext::End;
                }
                attribute->value = value;
            }
            p = close + 1;
            byte = *p;
            continue;
        }
        break;
    }
    if (byte == '[') {
        char* subset = p + 1;
        char* q = subset;
        int open = 1;
        for (; *q != '\0'; ++q) {
            if (*q == '[')
                ++open;
            else if (*q == ']' && --open == 0)
                break;
        }
        if (*q == '\0')
            return Stop();
        *q = '\0';
        if (node != nullptr) {
            node->value = subset;
            if (Option(XML_OPT_PARSE_SUBSET)) {
                if (ParseXmlText(subset, node, m_nGrowBy, m_nOptions) == nullptr) {
                    m_bTooDeep = true;
                    m_bStopped = true;
                    return ENext::End;
                }
            } else if (Option(XML_OPT_NORM_SUBSET)) {
                node->value = Normalize(subset, Option(XML_OPT_COLLAPSE));
            }
        }
        p = q + 1;
        byte = *p;
    }
    if (node != nullptr)
        Close();
    if (Option(XML_OPT_STOP_AFTER_DOCTYPE))
        return Stop();
    if (byte == '>') {
        m_pText = p + 1;
        return ENext::Scan;
    }
    if (byte == '\0')
        return ENext::End;
    return ScanAfter(p, '>');
}

ENext CXmlParse::Declaration(char* aKeyword)
{
    char* keywordEnd = SkipName(aKeyword);
    if (aKeyword[0] == 'D')
        return ScanAfter(keywordEnd, '>');
    size_t length = static_cast<size_t>(keywordEnd - aKeyword);
    int type = XML_NODE_ENTITY;
    if (length == 7 && strncmp(aKeyword, "ATTLIST", 7) == 0)
        type = XML_NODE_ATTLIST;
    else if (length == 7 && strncmp(aKeyword, "ELEMENT", 7) == 0)
        type = XML_NODE_ELEMENTDECL;
    else if (length == 8 && strncmp(aKeyword, "NOTATION", 8) == 0)
        type = XML_NODE_NOTATION;
    XML_NODE* node = Open(type);
    if (node == nullptr)
        return ENext::End;
    if (!IsSpace(*keywordEnd)) {
        Close();
        m_pText = keywordEnd;
        return ENext::Scan;
    }
    char* p = SkipSpace(keywordEnd + 1);
    char* name = p;
    if (*p == '%') {
        // A parameter entity's name carries its '%', written apart or not.
        char* after = SkipSpace(p + 1);
        if (after != p + 1) {
            after[-1] = '%';
            name = after - 1;
        }
        p = after;
    }
    char* nameEnd = SkipName(p);
    if (nameEnd == name) {
        Close();
        m_pText = nameEnd;
        return ENext::Scan;
    }
    node->name = name;
    char decider = *nameEnd;
    *nameEnd = '\0';
    if (!IsSpace(decider)) {
        Close();
        if (decider == '>') {
            m_pText = nameEnd + 1;
            return ENext::Scan;
        }
        return AfterTerminated(nameEnd, decider);
    }
    char* value = SkipSpace(nameEnd + 1);
    char* end = value;
    for (;;) {
        end += strcspn(end, type == XML_NODE_ENTITY ? ">\"'" : ">");
        if (*end != '"' && *end != '\'')
            break;
        char* close = strchr(end + 1, *end);
        if (close == nullptr) {
            end += strlen(end);
            break;
        }
        end = close + 1;
    }
    if (*end == '\0')
        return Stop();
    *end = '\0';
    node->value = Option(XML_OPT_NORM_DECLARATION) ? Normalize(value, Option(XML_OPT_COLLAPSE)) : value;
    Close();
    m_pText = end + 1;
    return ENext::Scan;
}

} // namespace

char* ParseXmlText(char* aText, XML_NODE* aRoot, unsigned aGrowBy, unsigned aOptions)
{
    CXmlParse parse(aText, aRoot, aGrowBy, aOptions);
    return parse.Run();
}
