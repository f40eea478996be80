#pragma once
// The reader's document tree. Names and values point into the document text, which the parse cuts up in place
// with NUL bytes; the tree owns only its node and attribute records and their arrays.

// Node types.
constexpr int XML_NODE_DOCUMENT = 1;
constexpr int XML_NODE_ELEMENT = 2;
constexpr int XML_NODE_TEXT = 3;
constexpr int XML_NODE_CDATA = 4;
constexpr int XML_NODE_COMMENT = 5;
constexpr int XML_NODE_PI = 6;
constexpr int XML_NODE_INCLUDE = 7;
constexpr int XML_NODE_DOCTYPE = 8;
constexpr int XML_NODE_ENTITY = 9;
constexpr int XML_NODE_ATTLIST = 10;
constexpr int XML_NODE_ELEMENTDECL = 11;
constexpr int XML_NODE_NOTATION = 12;

// Bits of the option word.
constexpr unsigned XML_OPT_PI = 0x0002;
constexpr unsigned XML_OPT_DOCTYPE = 0x0004;
constexpr unsigned XML_OPT_COMMENT = 0x0008;
constexpr unsigned XML_OPT_CDATA = 0x0010;
constexpr unsigned XML_OPT_NORM_TEXT = 0x0040;
constexpr unsigned XML_OPT_NORM_ATTRIBUTE = 0x0080;
constexpr unsigned XML_OPT_NORM_CDATA = 0x0100;
constexpr unsigned XML_OPT_NORM_DECLARATION = 0x0200;
constexpr unsigned XML_OPT_NORM_SUBSET = 0x0400;
constexpr unsigned XML_OPT_NORM_COMMENT = 0x0800;
constexpr unsigned XML_OPT_COLLAPSE = 0x1000;
constexpr unsigned XML_OPT_PARSE_SUBSET = 0x2000;
constexpr unsigned XML_OPT_STOP_AFTER_DOCTYPE = 0x4000;
// What the reader always passes.
constexpr unsigned XML_OPT_READER = 0x3BDE;
// Growth step of child and attribute arrays.
constexpr unsigned XML_GROW_BY = 4;
// Deepest nesting a document may have: the lookups walk the tree, and a document type's internal subset is parsed by
// a nested call, so a hostile answer could otherwise nest without end.
constexpr unsigned XML_MAX_DEPTH = 256;

struct XML_ATTRIBUTE
{
    char* name;
    unsigned char nameOwned;
    char* value;
    unsigned char valueOwned;
};

struct XML_NODE
{
    XML_NODE* parent; // the document root is its own parent
    char* name;
    unsigned char nameOwned;
    int type;
    unsigned attributeCount;
    unsigned attributeCapacity;
    XML_ATTRIBUTE** attributes;
    unsigned childCount;
    unsigned childCapacity;
    XML_NODE** children;
    char* value;
    unsigned char valueOwned;
};

// A new node of aType with the arrays its type starts with; null when memory runs out.
XML_NODE* CreateXmlNode(int aType);

// Releases the tree below aRoot and aRoot itself, without recursion.
void FreeXmlTree(XML_NODE* aRoot);

// Parses aText in place into children of aRoot. Returns where the parse stopped, or null when the document nests
// deeper than XML_MAX_DEPTH (what was built stays below aRoot for the caller to free). Running out of memory stops
// the parse and keeps what was built.
char* ParseXmlText(char* aText, XML_NODE* aRoot, unsigned aGrowBy, unsigned aOptions);

// Appends aChild to aParent's children (aChild's parent set), growing the array by aGrowBy; false when memory runs
// out (aChild is then not attached).
bool AddXmlChild(XML_NODE* aParent, XML_NODE* aChild, unsigned aGrowBy);

// A new empty attribute record appended to aNode's attributes; null when memory runs out.
XML_ATTRIBUTE* AddXmlAttribute(XML_NODE* aNode, unsigned aGrowBy);
