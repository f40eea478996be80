#include "XmlScan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "KwTestTempDir.h"
#include "XmlExpatTree.h"
#include "XmlScanForTesting.h"

namespace {

const XML_NODE_LIST kWhole{nullptr, 0, 0};

// The tree as text: a type letter, ":" and the name, "[name=value]" per attribute ("-" for a missing name, no "="
// for a missing value), the value in quotes and the children in braces; siblings apart by one space.
std::string Dump(const XML_NODE* aNode)
{
    static const char kLetters[] = "?DETCMPIYNLRO";
    std::string out;
    for (unsigned i = 0; i < aNode->childCount; ++i) {
        const XML_NODE* child = aNode->children[i];
        if (!out.empty())
            out += ' ';
        out += kLetters[child->type];
        if (child->name != nullptr)
            out += std::string(":") + child->name;
        for (unsigned a = 0; a < child->attributeCount; ++a) {
            const XML_ATTRIBUTE* attribute = child->attributes[a];
            out += '[';
            out += attribute->name != nullptr ? attribute->name : "-";
            if (attribute->value != nullptr)
                out += std::string("=") + attribute->value;
            out += ']';
        }
        // A document type's subset is cut up by its own parse: its children show it.
        if (child->value != nullptr && child->type != 8)
            out += std::string("\"") + child->value + "\"";
        if (child->childCount > 0)
            out += "{" + Dump(child) + "}";
    }
    return out;
}

// Each node of a list as its type number and name.
std::string Names(const XML_NODE_LIST& aList)
{
    std::string out;
    for (unsigned i = 0; i < aList.nCount; ++i) {
        const XML_NODE* node = aList.pList->m_ppNodes[i];
        if (!out.empty())
            out += ' ';
        out += std::to_string(node->type) + ":" + (node->name != nullptr ? node->name : "");
    }
    return out;
}

std::string Load(CXmlScan& aScan, const std::string& aText)
{
    return aScan.LoadXML(aText.data(), static_cast<unsigned long>(aText.size())) == 1 ? "loaded" : "refused";
}

} // namespace

// The behaviours of the parse and of the lookups, one document each.
TEST(CXmlScanTest, ParseAndLookupsFollowTheDocumentRules)
{
    struct Case
    {
        std::string xml;
        const char* op; // tree, nodes (GetNode a), value (GetNode a, then GetValue b), attr (GetNode a, GetAttribute b)
        const char* a;
        const char* b;
        std::string expected;
    } cases[] = {
        {"<root><header><success>true</success></header></root>", "value", "root", "success", "true"},
        {"<root><header><success>true</success></header></root>", "value", nullptr, "succ*", "true"},
        {"<root><header><success>true</success></header></root>", "value", nullptr, "Success", ""},
        {"<root><header><success>true</success></header></root>", "nodes", "root", nullptr, "2:root"},
        // every level, in document order
        {"<l><entry><entry/></entry><x><entry/></x></l>", "nodes", "entry", nullptr, "2:entry 2:entry 2:entry"},
        {"<l><ab/><ac/><b/><a/></l>", "nodes", "a[!c]*", nullptr, "2:ab"},
        {"<l><a1/><a5/><a9/><a-/></l>", "nodes", "a[1-5-]", nullptr, "2:a1 2:a5 2:a-"},
        {"<l><a/><b/><c/></l>", "nodes", "[]a]", nullptr, "2:a"},
        {"<l><a/><b/><c/></l>", "nodes", "[!]a]", nullptr, "2:l 2:b 2:c"},
        {"<l><a/></l>", "nodes", nullptr, nullptr, ""},
        {"<v>a &lt; b</v>", "value", nullptr, "v", "a < b"},
        {"<v>it&#39;s &quot;x&quot; &gt; &amp;lt;</v>", "value", nullptr, "v", "it's \"x\" > &lt;"},
        {"<v>&x; &amp</v>", "value", nullptr, "v", "&x; &amp"},
        {"<v a='a &amp; b'/>", "attr", "v", "a", "a &amp; b"},
        {"<v a='1' b/>", "attr", "v", "b", ""},
        {"<v><!-- note --><w/></v>", "value", nullptr, "v", "note"},
        {"<v><w>x</w></v>", "value", nullptr, "v", ""},
        // the declaration named "root" comes first in document order
        {"<!DOCTYPE root [<!ELEMENT root ANY>]><root/>", "nodes", "root", nullptr, "11:root 2:root"},
        {"<!DOCTYPE root [<!ELEMENT root ANY>]><root/>", "tree", nullptr, nullptr,
         "Y[root=root]{R:root\"ANY\"} E:root"},
        {"<v>  a \r\n\t b  </v>", "value", nullptr, "v", "a b"},
        {"<v>\xE4\xB8\xAD \t\n x</v>", "value", nullptr, "v", "\xE4\xB8\xAD x"},
        {"<a><b>x</b>y</a>", "tree", nullptr, nullptr, "E:a{E:b{T\"x\"} T\"y\"}"},
        {"<a><b/>y</a>", "tree", nullptr, nullptr, "E:a{E:b}"},
        {"<a><b></b>y</a>", "tree", nullptr, nullptr, "E:a{E:b}"},
        // a '/' right after a value lets the text after the tag in; one after white space does not
        {"<r><a x=\"1\"/>t</r>", "tree", nullptr, nullptr, "E:r{E:a[x=1] T\"t\"}"},
        {"<r><a x=\"1\" />t</r>", "tree", nullptr, nullptr, "E:r{E:a[x=1]}"},
        {"<a></b><c/>", "tree", nullptr, nullptr, "E:a E:c"},
        {"</x></y><a/>", "tree", nullptr, nullptr, "E:a"},
        {"<input disabled>text</input>", "tree", nullptr, nullptr, "E:input[disabled]{T\"text\"}"},
        {"<a x=y z='2' w = \" s  p \">", "tree", nullptr, nullptr, "E:a[x][y][z=2][w=s p]"},
        {"<!-- c --><v>1</v>", "tree", nullptr, nullptr, "M\"c\" E:v{T\"1\"}"},
        {"<e><![CDATA[ x ]]></e>", "tree", nullptr, nullptr, "E:e{C\"x\"}"},
        {"<e><![INCLUDE[ <a/> ]]><![IGNORE[ <b/> ]]></e>", "tree", nullptr, nullptr, "E:e{I\"<a/>\" E:b}"},
        {"<?xml version=\"1.0\" encoding='UTF-8'?>\n<r/>", "tree", nullptr, nullptr,
         "P:xml[version=1.0][encoding=UTF-8] E:r"},
        {"<!DOCTYPE d SYSTEM \"d.dtd\" [<!ENTITY % p \"a>b\"><!ATTLIST d x CDATA #IMPLIED>]><d/>", "tree", nullptr,
         nullptr, "Y[d=d][SYSTEM=SYSTEM][-=d.dtd]{N:%p\"\"a>b\"\" L:d\"x CDATA #IMPLIED\"} E:d"},
        {"<!NOTATION n SYSTEM 'x'><!ELEMENT><!Dx a><r/>", "tree", nullptr, nullptr, "O:n\"SYSTEM 'x'\" R E:r"},
        // the end of the text inside a start tag keeps what was read
        {"<a x=\"1\" y", "tree", nullptr, nullptr, "E:a[x=1][y]"},
        {"<a><b", "tree", nullptr, nullptr, "E:a{E:b}"},
        {"<a<b>t</b></a>", "tree", nullptr, nullptr, "E:a{E:b{T\"t\"}}"},
        {"text before <a>1</a> after", "tree", nullptr, nullptr, "E:a{T\"1\"} T\"after\""},
        {"<a>1</a> <b/> after", "tree", nullptr, nullptr, "E:a{T\"1\"} E:b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlScan scan;
        ASSERT_EQ(Load(scan, c.xml), "loaded");
        std::string op = c.op;
        std::string got;
        if (op == "tree") {
            got = Dump(CXmlScanForTesting::Root(scan));
        } else if (op == "nodes") {
            got = Names(scan.GetNode(kWhole, static_cast<unsigned>(-1), c.a));
        } else {
            XML_NODE_LIST list = kWhole;
            unsigned index = static_cast<unsigned>(-1);
            if (c.a != nullptr) {
                list = scan.GetNode(kWhole, index, c.a);
                ASSERT_GE(list.nCount, 1u);
                index = 0;
            }
            got = op == "value" ? scan.GetValue(list, index, c.b) : scan.GetAttribute(list, index, c.b);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST(CXmlScanTest, NodeListsCarryCountAndChildFlagAndAttributeFilters)
{
    CXmlScan scan;
    ASSERT_EQ(Load(scan, "<r><e k='a' v='1'><x><y/></x></e><e k='b' v='2'/><e k='b' v='3'/></r>"), "loaded");
    XML_NODE_LIST all = scan.GetNode(kWhole, static_cast<unsigned>(-1), "e");
    EXPECT_EQ(all.nCount, 3u);
    EXPECT_EQ(all.bHasChild, 1u);
    EXPECT_EQ(scan.GetAttribute(all, 2, "v"), std::string("3"));
    EXPECT_EQ(scan.GetAttribute(all, 3, "v"), std::string("")); // no fallback to the document
    // with both attribute patterns only the first match
    XML_NODE_LIST b = scan.GetNode(kWhole, static_cast<unsigned>(-1), "e", "k", "b");
    ASSERT_EQ(b.nCount, 1u);
    EXPECT_EQ(b.bHasChild, 0u);
    EXPECT_EQ(scan.GetAttribute(b, 0, "v"), std::string("2"));
    EXPECT_EQ(scan.GetNode(kWhole, static_cast<unsigned>(-1), "e", "k", "z").nCount, 0u);
    // one pattern alone does not filter
    EXPECT_EQ(scan.GetNode(kWhole, static_cast<unsigned>(-1), "e", "k", nullptr).nCount, 3u);
    // below the entry at an index; an index past the list searches the whole document
    EXPECT_EQ(scan.GetNode(all, 0, "y").nCount, 1u);
    EXPECT_EQ(scan.GetNode(all, 1, "y").nCount, 0u);
    EXPECT_EQ(scan.GetNode(all, 7, "y").nCount, 1u);
    scan.Clear();
}

TEST(CXmlScanTest, ListsOutliveCloseAndLookupsAfterCloseFindNothing)
{
    CXmlScan scan;
    ASSERT_EQ(Load(scan, "<a><b>1</b></a>"), "loaded");
    XML_NODE_LIST before = scan.GetNode(kWhole, static_cast<unsigned>(-1), "b");
    EXPECT_EQ(before.nCount, 1u);
    scan.Close();
    EXPECT_EQ(scan.GetValue(kWhole, static_cast<unsigned>(-1), "b"), std::string(""));
    XML_NODE_LIST after = scan.GetNode(kWhole, static_cast<unsigned>(-1), "b");
    EXPECT_NE(after.pList, nullptr);
    EXPECT_EQ(after.nCount, 0u);
    // A new load replaces the tree; the lists stay registered until Clear or the end of the reader.
    ASSERT_EQ(Load(scan, "<b>2</b>"), "loaded");
    EXPECT_EQ(scan.GetValue(kWhole, static_cast<unsigned>(-1), "b"), std::string("2"));
    EXPECT_EQ(scan.LoadXML(nullptr, 5), 0);
    EXPECT_EQ(scan.LoadXML("<b/>", 0), 0);
}

TEST(CXmlScanTest, FileLoadsReadChunksAndANulByteDropsTheRestOfItsChunk)
{
    std::string folder = KwTestMakeTempDir("kwxmlscan");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    auto write = [&](const std::string& aName, const std::string& aBytes) {
        std::string path = folder + "/" + aName;
        FILE* file = fopen(path.c_str(), "wb");
        fwrite(aBytes.data(), 1, aBytes.size(), file);
        fclose(file);
        return path;
    };
    CXmlScan scan;
    EXPECT_EQ(scan.LoadXML(write("empty.xml", "").c_str()), 0);
    EXPECT_EQ(scan.LoadXML((folder + "/missing.xml").c_str()), 0);
    EXPECT_EQ(scan.LoadXML(""), 0);
    EXPECT_EQ(scan.LoadXML(static_cast<const char*>(nullptr)), 0);
    ASSERT_EQ(scan.LoadXML(write("blank.xml", " \r\n\t ").c_str()), 1);
    EXPECT_EQ(CXmlScanForTesting::Root(scan)->childCount, 0u);

    // 10,000 bytes: <a> opens at 0, a NUL at 100; <b> lies in the first chunk after the NUL, <c> in the next two.
    std::string bytes(10000, ' ');
    bytes.replace(0, 3, "<a>");
    bytes[100] = '\0';
    bytes.replace(2000, 7, "<b>1</b>");
    bytes.replace(4095, 8, "<c>2</c>");
    bytes.replace(9000, 8, "<c>3</c>");
    ASSERT_EQ(scan.LoadXML(write("nul.xml", bytes).c_str()), 1);
    EXPECT_EQ(Dump(CXmlScanForTesting::Root(scan)), "E:a{E:c{T\"2\"} E:c{T\"3\"}}");
    EXPECT_TRUE(KwTestRemoveTree(folder));
}

// Nesting deeper than the tree may be is refused whole, by elements or by document types nested in internal subsets
// (the parse of a subset is a nested call): without the limit such a subset chain runs the stack out.
TEST(CXmlScanTest, DeepNestingIsRefusedWithoutRunningOutOfStack)
{
    auto nested = [](int aDepth, const std::string& aOpen, const std::string& aClose) {
        std::string text;
        for (int i = 0; i < aDepth; ++i)
            text += aOpen;
        for (int i = 0; i < aDepth; ++i)
            text += aClose;
        return text;
    };
    CXmlScan scan;
    EXPECT_EQ(Load(scan, nested(256, "<e>", "</e>")), "loaded");
    EXPECT_EQ(scan.GetNode(kWhole, static_cast<unsigned>(-1), "e").nCount, 256u);
    EXPECT_EQ(Load(scan, nested(257, "<e>", "</e>")), "refused");
    EXPECT_EQ(Load(scan, nested(2000, "<e>", "</e>")), "refused");
    EXPECT_EQ(scan.GetNode(kWhole, static_cast<unsigned>(-1), "e").nCount, 0u);
    EXPECT_EQ(Load(scan, nested(5000, "<!DOCTYPE a [", "]>")), "refused");
    // An open element that is never closed counts as well.
    EXPECT_EQ(Load(scan, nested(3000, "<e x='1'>", "")), "refused");
}

namespace {

// The reader's tree in expat's terms: the XML declaration left out (expat reports it apart), values decoded as the
// reader hands them out, and white space normalised on both sides as the reader does.
std::string Normal(const std::string& aText)
{
    std::string out;
    bool gap = false;
    for (char c : aText) {
        if (static_cast<unsigned char>(c) <= 0x20 && c != '\0') {
            gap = !out.empty();
            continue;
        }
        if (gap)
            out += ' ';
        gap = false;
        out += c;
    }
    return out;
}

std::string Canon(const CXmlExpatNode& aNode)
{
    std::string out;
    for (const auto& child : aNode.m_Children) {
        std::string value = Normal(child->m_Value);
        if (child->m_cKind == 'T' && value.empty())
            continue;
        out += child->m_cKind;
        out += "<" + child->m_Name + ">";
        for (const auto& [name, attribute] : child->m_Attributes)
            out += "[" + name + "=" + Normal(attribute) + "]";
        if (child->m_cKind != 'E' && child->m_cKind != 'P')
            out += "\"" + value + "\"";
        out += "{" + Canon(*child) + "}";
    }
    return out;
}

std::string Decode(const char* aText)
{
    CXmlScan scan;
    std::string doc = std::string("<v>") + aText + "</v>";
    scan.LoadXML(doc.data(), static_cast<unsigned long>(doc.size()));
    return scan.GetValue(kWhole, static_cast<unsigned>(-1), "v");
}

std::string Canon(const XML_NODE* aNode)
{
    static const char kKinds[] = "?DETCMPI";
    std::string out;
    for (unsigned i = 0; i < aNode->childCount; ++i) {
        const XML_NODE* child = aNode->children[i];
        if (child->type == 6 && std::string(child->name) == "xml")
            continue;
        out += child->type <= 7 ? kKinds[child->type] : '!';
        out += "<" + std::string(child->name != nullptr ? child->name : "") + ">";
        for (unsigned a = 0; child->type != 6 && a < child->attributeCount; ++a) {
            const XML_ATTRIBUTE* attribute = child->attributes[a];
            out += std::string("[") + attribute->name + "=" + Decode(attribute->value ? attribute->value : "") + "]";
        }
        if (child->type == 3)
            out += "\"" + Decode(child->value) + "\"";
        else if (child->type != 2 && child->type != 6)
            out += "\"" + std::string(child->value) + "\"";
        out += "{" + Canon(child) + "}";
    }
    return out;
}

// Answers of the web site's kinds, written in the ways a server may write them.
std::vector<std::string> Answers()
{
    std::vector<std::string> answers = {
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root><header><success>true</success></header><body/></root>",
        "<root>\r\n  <header>\r\n    <success>false</success>\r\n    <errorCode> 0x0604006 </errorCode>\r\n"
        "    <errorMessage>Meeting &quot;42&quot; is over &amp; closed</errorMessage>\r\n  </header>\r\n"
        "  <body></body>\r\n</root>\r\n",
        "<?xml version='1.0'?><!-- generated --><root><header><success>TRUE</success></header><body>"
        "<confToken><entry><key>MeetingNo</key><value>123456</value></entry>"
        "<entry><key>UserName</key><value>\xE5\xBC\xA0\xE4\xB8\x89 &lt;chair&gt;</value></entry>"
        "<entry><key>Note</key><value><![CDATA[a < b & c]]></value></entry></confToken>"
        "<downLoad><entry><key>LoaderURL</key><value>https://h/x?a=1&amp;b=2</value></entry>"
        "<entry><key>$ContentLanguage</key><value>en_US</value></entry></downLoad></body></root>",
        "<root version=\"2\" xmlns:k='urn:k'><header id='h1' note=\"it&#39;s\"><success>true</success></header>"
        "<body><k:item a=\"1\"\tb='two  words'/><empty></empty><?hint keep?></body></root>",
    };
    // Seeded trees: elements with attributes of both quote kinds, entities, text-only or element-only content,
    // comments and CDATA between children, and indentation.
    std::mt19937 random(20261227);
    auto pick = [&](int aCount) { return static_cast<int>(random() % static_cast<unsigned>(aCount)); };
    const char* words[] = {"alpha",  "b &amp; c",    "&lt;tag&gt;", "x&#39;y", "\xE4\xB8\xAD\xE6\x96\x87",
                           "1 2  3", "&quot;q&quot;"};
    std::function<void(std::string&, int)> element = [&](std::string& aOut, int aDepth) {
        std::string name = std::string("n") + static_cast<char>('a' + pick(6)) + (pick(2) ? "-x" : "_1");
        aOut += "<" + name;
        for (int a = pick(3); a > 0; --a) {
            char quote = pick(2) ? '"' : '\'';
            aOut += std::string(" a") + std::to_string(a) + (pick(2) ? "=" : " = ") + quote + words[pick(7)] + quote;
        }
        if (pick(5) == 0) {
            aOut += pick(2) ? "/>" : " />";
            return;
        }
        aOut += ">";
        if (aDepth > 5 || pick(3) == 0) {
            aOut += pick(4) == 0 ? std::string("<![CDATA[ raw <x> ]]>") : std::string(words[pick(7)]);
        } else {
            for (int c = 1 + pick(4); c > 0; --c) {
                aOut += pick(2) ? "\n  " : "";
                if (pick(6) == 0)
                    aOut += "<!-- c " + std::to_string(c) + " -->";
                element(aOut, aDepth + 1);
            }
        }
        aOut += "</" + name + ">";
    };
    for (int i = 0; i < 60; ++i) {
        std::string doc = pick(2) ? "<?xml version=\"1.0\"?>\n" : "";
        element(doc, 0);
        answers.push_back(doc + "\n");
    }
    return answers;
}

} // namespace

TEST(CXmlScanTest, TreesEqualExpatsOnAnswers)
{
    for (const std::string& answer : Answers()) {
        SCOPED_TRACE(answer);
        CXmlExpatTree expat;
        ASSERT_TRUE(expat.Parse(answer.data(), answer.size()));
        CXmlScan scan;
        ASSERT_EQ(Load(scan, answer), "loaded");
        EXPECT_EQ(Canon(CXmlScanForTesting::Root(scan)), Canon(expat.Root()));
    }
}
