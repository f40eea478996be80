// The document object against its contract and against xmllint: what it writes is well-formed and reads back
// byte for byte, what xmllint re-encodes or re-indents reads as the same document, and hostile inputs are refused
// without touching a file.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "KwMsXml.h"
#include "KwMsXmlForTesting.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"
#include "KwPlatformErrors.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"

namespace {

// A BSTR for the length of one call.
class CBstr
{
public:
    // SysAllocStringLen copies the given count of units, so text with a NUL or a lone surrogate
    // inside reaches the callee whole, where a NUL-terminated copy could be cut short. A temporary
    // of this class lives until the end of the full expression, which is the call it is passed to.
    explicit CBstr(const std::u16string& aText) : m_text(SysAllocStringLen(aText.data(), UINT(aText.size()))) {}
    ~CBstr() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

// Takes over the BSTR: the text is copied by its stored length, not up to a NUL, and the string is
// freed here, so the caller must not use it again. NULL gives the empty text, and SysFreeString
// accepts NULL.
std::u16string Take(BSTR aText)
{
    std::u16string text = aText == nullptr ? std::u16string() : std::u16string(aText, SysStringLen(aText));
    SysFreeString(aText);
    return text;
}

std::string Utf8(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// The returned VARIANT owns a new BSTR; whoever receives it must pass it to VariantClear, as Load
// and Save do after their call.
VARIANT PathVariant(const std::string& aPath)
{
    VARIANT path;
    VariantInit(&path);
    path.vt = VT_BSTR;
    std::u16string wide = KwUtf8ToUtf16(aPath);
    path.bstrVal = SysAllocStringLen(wide.data(), UINT(wide.size()));
    return path;
}

class KwMsXmlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwmsxml");
        ASSERT_TRUE(KwTestIsScratchFolder(m_dir));
        m_doc = NewDocument();
        ASSERT_NE(m_doc, nullptr);
    }
    void TearDown() override
    {
        // A fatal failure in SetUp skips the test's body but not TearDown, so m_doc can still be
        // null here. The check also serves the test that releases the document itself and then
        // sets m_doc to nullptr.
        if (m_doc != nullptr)
            m_doc->Release();
        KwTestRemoveTree(m_dir);
    }

    static IXMLDOMDocument* NewDocument()
    {
        IXMLDOMDocument* doc = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void**>(&doc)),
                  S_OK);
        return doc;
    }

    // The element has no parent yet and carries one reference for the caller. Appending adds the
    // parent's own, so the caller still has to Release.
    IXMLDOMElement* Element(IXMLDOMDocument* aDoc, const std::u16string& aName)
    {
        IXMLDOMElement* element = nullptr;
        EXPECT_EQ(aDoc->createElement(CBstr(aName), &element), S_OK);
        return element;
    }

    void AppendText(IXMLDOMNode* aParent, const std::u16string& aText)
    {
        IXMLDOMText* text = nullptr;
        ASSERT_EQ(m_doc->createTextNode(CBstr(aText), &text), S_OK);
        ASSERT_EQ(aParent->appendChild(text, nullptr), S_OK);
        text->Release();
    }

    void AppendElement(IXMLDOMNode* aParent, const std::u16string& aName, const std::u16string& aText)
    {
        IXMLDOMElement* element = Element(m_doc, aName);
        ASSERT_EQ(element->put_text(CBstr(aText)), S_OK);
        ASSERT_EQ(aParent->appendChild(element, nullptr), S_OK);
        element->Release();
    }

    std::u16string Xml(IXMLDOMNode* aNode)
    {
        BSTR xml = nullptr;
        EXPECT_EQ(aNode->get_xml(&xml), S_OK);
        return Take(xml);
    }

    // Reads the first node the path selects. A path that selects nothing gives a marker text that
    // no sample text equals, so a missing node cannot pass for an empty one. The value can be read
    // after the node's release because the VARIANT owns its BSTR until VariantClear.
    std::u16string TextAt(IXMLDOMNode* aFrom, const std::u16string& aPath)
    {
        IXMLDOMNode* node = nullptr;
        if (aFrom->selectSingleNode(CBstr(aPath), &node) != S_OK)
            return u"<none>";
        VARIANT value;
        EXPECT_EQ(node->get_nodeTypedValue(&value), S_OK);
        node->Release();
        EXPECT_EQ(value.vt, VT_BSTR);
        std::u16string text(value.bstrVal, SysStringLen(value.bstrVal));
        VariantClear(&value);
        return text;
    }

    // Gives -1 for a refused path and 0 for an accepted path that finds nothing, so a test can
    // tell the two apart.
    LONG Count(IXMLDOMNode* aFrom, const std::u16string& aPath)
    {
        IXMLDOMNodeList* list = nullptr;
        if (aFrom->selectNodes(CBstr(aPath), &list) != S_OK)
            return -1;
        LONG length = -1;
        EXPECT_EQ(list->get_length(&length), S_OK);
        list->Release();
        return length;
    }

    bool Load(IXMLDOMDocument* aDoc, const std::string& aPath)
    {
        VARIANT path = PathVariant(aPath);
        // Starts as VARIANT_TRUE so that a failing load has to store VARIANT_FALSE itself; the
        // check below then demands that the HRESULT and the flag agree.
        VARIANT_BOOL done = VARIANT_TRUE;
        HRESULT result = aDoc->load(path, &done);
        VariantClear(&path);
        EXPECT_EQ(result == S_OK, done == VARIANT_TRUE);
        return done == VARIANT_TRUE;
    }

    bool LoadText(IXMLDOMDocument* aDoc, const std::string& aBytes)
    {
        VARIANT_BOOL done = VARIANT_TRUE;
        HRESULT result = KwMsXmlLoadBytes(aDoc, aBytes.data(), aBytes.size(), &done);
        EXPECT_EQ(result == S_OK, done == VARIANT_TRUE);
        return done == VARIANT_TRUE;
    }

    std::u16string Reason(IXMLDOMDocument* aDoc)
    {
        IXMLDOMParseError* error = nullptr;
        EXPECT_EQ(aDoc->get_parseError(&error), S_OK);
        BSTR reason = nullptr;
        EXPECT_EQ(error->get_reason(&reason), S_OK);
        error->Release();
        return Take(reason);
    }

    HRESULT Save(IXMLDOMDocument* aDoc, const std::string& aPath)
    {
        VARIANT path = PathVariant(aPath);
        HRESULT result = aDoc->save(path);
        VariantClear(&path);
        return result;
    }

    // A document of every node kind and every character that needs an escape.
    void BuildSample()
    {
        IXMLDOMProcessingInstruction* pi = nullptr;
        ASSERT_EQ(m_doc->createProcessingInstruction(CBstr(u"xml"), CBstr(u"version='1.0'"), &pi), S_OK);
        ASSERT_EQ(m_doc->appendChild(pi, nullptr), S_OK);
        pi->Release();
        IXMLDOMComment* comment = nullptr;
        ASSERT_EQ(m_doc->createComment(CBstr(u"made here"), &comment), S_OK);
        ASSERT_EQ(m_doc->appendChild(comment, nullptr), S_OK);
        comment->Release();
        IXMLDOMElement* root = Element(m_doc, u"Polling");
        IXMLDOMAttribute* attribute = nullptr;
        ASSERT_EQ(m_doc->createAttribute(CBstr(u"Subject"), &attribute), S_OK);
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        // The value mixes characters that are escaped in an attribute with one that is not: the
        // quote, less-than sign, ampersand, tab and line feed come out as references, while the
        // greater-than sign stays as it is. An XML parser's attribute normalization would turn a
        // literal tab or line feed into a space.
        value.bstrVal = SysAllocString(u"a\"b<c>&\td\ne");
        ASSERT_EQ(attribute->put_value(value), S_OK);
        VariantClear(&value);
        ASSERT_EQ(root->setAttributeNode(attribute, nullptr), S_OK);
        attribute->Release();
        ASSERT_EQ(m_doc->appendChild(root, nullptr), S_OK);
        AppendText(root, u"\n\t");
        // The carriage return must come out as a character reference: a parser turns a literal CR
        // LF pair into one LF, and the text would read back a character short. The last two units
        // are a surrogate pair, one character beyond the 16-bit range that must become four UTF-8
        // bytes.
        AppendElement(root, u"Subject", u"R&D <b> \"q\" \r\n\x4E2D\xD83D\xDE00");
        AppendElement(root, u"No.", u"-1");
        AppendText(root, u"\n");
        IXMLDOMDocumentFragment* fragment = nullptr;
        ASSERT_EQ(m_doc->createDocumentFragment(&fragment), S_OK);
        AppendElement(fragment, u"Question", u"one");
        AppendElement(fragment, u"Question", u"two");
        AppendElement(fragment, u"Empty", u"");
        IXMLDOMElement* questions = Element(m_doc, u"Questions");
        // Appending the fragment moves its three elements into Questions and leaves the fragment
        // itself out of the tree, so Question, Question and Empty become direct children.
        ASSERT_EQ(questions->appendChild(fragment, nullptr), S_OK);
        fragment->Release();
        ASSERT_EQ(root->appendChild(questions, nullptr), S_OK);
        questions->Release();
        root->Release();
    }

    std::string m_dir;
    IXMLDOMDocument* m_doc = nullptr;
};

// The exact text expected from BuildSample: each direct child of the document is followed by a
// line feed, elements get no layout beyond the text nodes they hold, and an element with nothing
// in it is written in the short form. Inside text the greater-than sign is escaped and quotes are
// not; inside the attribute it is the other way round.
const char16_t kSampleXml[] = u"<?xml version='1.0'?>\n<!--made here-->\n"
                              u"<Polling Subject=\"a&quot;b&lt;c>&amp;&#9;d&#10;e\">\n\t"
                              u"<Subject>R&amp;D &lt;b&gt; \"q\" &#13;\n\x4E2D\xD83D\xDE00</Subject><No.>-1</No.>\n"
                              u"<Questions><Question>one</Question><Question>two</Question><Empty/></Questions>"
                              u"</Polling>\n";

std::string Xmllint(const std::vector<std::string>& aArguments, int* aExit = nullptr)
{
    CKwTestProcess lint;
    std::vector<std::string> argv{"xmllint"};
    argv.insert(argv.end(), aArguments.begin(), aArguments.end());
    EXPECT_TRUE(lint.Start(argv, CKwTestProcess::PIPE_OUTPUT));
    // The output is read before the wait: a child blocked on a full pipe would not get as far as
    // its exit.
    std::string out = lint.ReadAll();
    EXPECT_TRUE(lint.Wait(30000));
    if (aExit != nullptr)
        *aExit = lint.ExitCode();
    // Its --xpath answers end with a line feed of its own.
    if (!out.empty() && out.back() == '\n' && aArguments.front() == "--xpath")
        out.pop_back();
    return out;
}

} // namespace

TEST_F(KwMsXmlTest, WritesEveryKindWithItsEscapesAndReadsItBackByteForByte)
{
    BuildSample();
    EXPECT_EQ(Utf8(Xml(m_doc)), Utf8(kSampleXml));
    std::string path = m_dir + "/sample.xml";
    ASSERT_EQ(Save(m_doc, path), S_OK);
    std::u16string golden(kSampleXml);
    EXPECT_EQ(KwTestReadFile(path), Utf8(golden)) << "UTF-8 without a byte-order mark";

    IXMLDOMDocument* again = NewDocument();
    // Set before the load, which otherwise drops text made of whitespace alone; the line feeds and
    // the tab between the elements would be missing and the comparison would fail.
    again->put_preserveWhiteSpace(VARIANT_TRUE);
    ASSERT_TRUE(Load(again, path));
    EXPECT_EQ(Utf8(Xml(again)), Utf8(kSampleXml));
    EXPECT_EQ(TextAt(again, u"Polling/Subject"), std::u16string(u"R&D <b> \"q\" \r\n\x4E2D\xD83D\xDE00"));
    again->Release();
}

TEST_F(KwMsXmlTest, XmllintReadsWhatItWritesAndAgreesOnCountsAndTexts)
{
    KW_TEST_REQUIRE_TOOL("xmllint");
    BuildSample();
    std::string path = m_dir + "/sample.xml";
    ASSERT_EQ(Save(m_doc, path), S_OK);
    int exit = -1;
    Xmllint({"--noout", path}, &exit);
    EXPECT_EQ(exit, 0);
    struct Case
    {
        const char* xpath;
        const char* expected;
    } cases[] = {
        {"count(/Polling/Questions/Question)", "2"},
        {"count(/Polling/text())", "2"},
        {"string(/Polling/@Subject)", "a\"b<c>&\td\ne"},
        {"string(/Polling/No.)", "-1"},
        {"string(/Polling/Subject)", "R&D <b> \"q\" \r\n\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"count(/comment())", "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Xmllint({"--xpath", c.xpath, path}), c.expected) << c.xpath;
    }
    // The same counts through the object's own child steps.
    EXPECT_EQ(Count(m_doc, u"Polling/Questions/Question"), 2);
    EXPECT_EQ(Count(m_doc, u"Polling/Questions/Empty"), 1);
    EXPECT_EQ(Count(m_doc, u"Polling/Nothing/Question"), 0);
}

TEST_F(KwMsXmlTest, CopiesXmllintReencodesOrReindentsLoadToTheSameTexts)
{
    KW_TEST_REQUIRE_TOOL("xmllint");
    BuildSample();
    std::string path = m_dir + "/sample.xml";
    ASSERT_EQ(Save(m_doc, path), S_OK);
    std::string utf16 = Xmllint({"--encode", "UTF-16", path});
    ASSERT_GE(utf16.size(), 2u);
    EXPECT_EQ(utf16.substr(0, 2), std::string("\xFF\xFE"));
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(m_dir + "/utf16.xml", std::ios::binary) << utf16;
    std::ofstream(m_dir + "/format.xml", std::ios::binary) << Xmllint({"--format", path});

    for (const char* copy : {"/utf16.xml", "/format.xml"}) {
        IXMLDOMDocument* doc = NewDocument();
        ASSERT_TRUE(Load(doc, m_dir + copy)) << copy << ": " << Utf8(Reason(doc));
        EXPECT_EQ(TextAt(doc, u"Polling/Subject"), TextAt(m_doc, u"Polling/Subject")) << copy;
        EXPECT_EQ(TextAt(doc, u"Polling/No."), u"-1") << copy;
        EXPECT_EQ(Count(doc, u"Polling/Questions/Question"), 2) << copy;
        EXPECT_EQ(TextAt(doc, u"Polling/Questions/Question"), u"one") << copy;
        // Without preserved whitespace the indentation is gone: the document reads as ours less its blanks.
        std::u16string xml = Xml(doc);
        EXPECT_EQ(xml.find(u"\n\t<Subject>"), std::u16string::npos) << copy;
        EXPECT_NE(xml.find(u"<Questions><Question>one</Question>"), std::u16string::npos) << Utf8(xml);
        doc->Release();
    }
}

TEST_F(KwMsXmlTest, PathsAreChildStepsOnly)
{
    BuildSample();
    IXMLDOMElement* root = nullptr;
    ASSERT_EQ(m_doc->get_documentElement(&root), S_OK);
    EXPECT_EQ(Count(root, u"Questions/Question"), 2);
    EXPECT_EQ(TextAt(root, u"No."), u"-1");
    // A non-null marker that must not be followed: it shows that a search without a result stores
    // nullptr itself. The refused paths below and the refused names in the next test use the same
    // trick.
    IXMLDOMNode* none = reinterpret_cast<IXMLDOMNode*>(1);
    EXPECT_EQ(root->selectSingleNode(CBstr(u"Missing"), &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    KwPlatformDebugCaptureStart();
    // Apart from the empty path, each of these goes beyond names joined by single slashes: a
    // leading or trailing slash, a predicate, an attribute, a wildcard, dots, a function or a
    // union. They must fail with E_FAIL, which differs from the S_FALSE of a search that finds
    // nothing.
    for (const char16_t* path : {u"", u"/Polling", u"//Question", u"Questions/", u"Questions[1]", u"@Subject", u"*",
                                 u"..", u".", u"Questions/Question/text()", u"a|b"}) {
        IXMLDOMNodeList* list = reinterpret_cast<IXMLDOMNodeList*>(1);
        EXPECT_EQ(root->selectNodes(CBstr(path), &list), E_FAIL) << Utf8(path);
        EXPECT_EQ(list, nullptr);
    }
    EXPECT_NE(KwPlatformDebugCaptureTake().find("kwmsxml: path \"//Question\" refused"), std::string::npos);
    KwPlatformDebugCaptureStop();
    // The list walks in document order and ends.
    IXMLDOMNodeList* list = nullptr;
    ASSERT_EQ(root->selectNodes(CBstr(u"Questions/Question"), &list), S_OK);
    std::vector<std::u16string> seen;
    IXMLDOMNode* node = nullptr;
    while (list->nextNode(&node) == S_OK) {
        BSTR text = nullptr;
        node->get_text(&text);
        seen.push_back(Take(text));
        node->Release();
    }
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"one", u"two"}));
    list->Release();
    root->Release();
}

TEST_F(KwMsXmlTest, TreeRulesRefuseWhatCannotBeWritten)
{
    IXMLDOMElement* root = Element(m_doc, u"a");
    IXMLDOMElement* child = Element(m_doc, u"b");
    IXMLDOMElement* other = Element(m_doc, u"c");
    ASSERT_EQ(m_doc->appendChild(root, nullptr), S_OK);
    ASSERT_EQ(root->appendChild(child, nullptr), S_OK);
    EXPECT_EQ(child->appendChild(root, nullptr), E_INVALIDARG) << "an ancestor below its descendant";
    EXPECT_EQ(child->appendChild(child, nullptr), E_INVALIDARG);
    EXPECT_EQ(m_doc->appendChild(other, nullptr), E_INVALIDARG) << "a second root";
    IXMLDOMText* text = nullptr;
    ASSERT_EQ(m_doc->createTextNode(CBstr(u"x"), &text), S_OK);
    EXPECT_EQ(m_doc->appendChild(text, nullptr), E_INVALIDARG) << "text beside the root";
    IXMLDOMAttribute* attribute = nullptr;
    ASSERT_EQ(m_doc->createAttribute(CBstr(u"n"), &attribute), S_OK);
    EXPECT_EQ(root->appendChild(attribute, nullptr), E_INVALIDARG);
    // Appending a node that has a parent moves it.
    ASSERT_EQ(root->appendChild(other, nullptr), S_OK);
    // Element b hangs under a until this line, which takes it from there and puts it under c: the
    // expected text has b once, inside c.
    ASSERT_EQ(other->appendChild(child, nullptr), S_OK);
    EXPECT_EQ(Utf8(Xml(m_doc)), "<a><c><b/></c></a>\n");
    for (const char16_t* name : {u"", u"1a", u"a b", u"a<", u"-x"}) {
        IXMLDOMElement* bad = reinterpret_cast<IXMLDOMElement*>(1);
        EXPECT_EQ(m_doc->createElement(CBstr(name), &bad), E_FAIL) << Utf8(name);
        EXPECT_EQ(bad, nullptr);
    }
    // Characters XML cannot carry are written as U+FFFD, so the file stays readable.
    ASSERT_EQ(child->put_text(CBstr(std::u16string(u"x\x01y\xD800z", 5))), S_OK);
    // The count of 5 takes in the control character and the lone surrogate: x, U+0001, y, U+D800,
    // z. Both of them come out as the three bytes EF BF BD. A node written alone gets no closing
    // line feed, unlike a document.
    EXPECT_EQ(Utf8(Xml(child)), "<b>x\xEF\xBF\xBDy\xEF\xBF\xBDz</b>");
    // A node outlives the document that held it.
    m_doc->Release();
    // Cleared so that TearDown does not release the document again. The elements stay alive
    // through the test's own references, which are released at the end.
    m_doc = nullptr;
    EXPECT_EQ(Utf8(Xml(child)), "<b>x\xEF\xBF\xBDy\xEF\xBF\xBDz</b>");
    text->Release();
    attribute->Release();
    other->Release();
    child->Release();
    root->Release();
}

TEST_F(KwMsXmlTest, WhitespaceIsKeptOnlyWhenAskedFor)
{
    const std::string input = "<r>\n  <a> x </a>\n  <b>\n</b></r>";
    EXPECT_TRUE(LoadText(m_doc, input));
    // The text of a is kept whole, blanks included, because it is not whitespace alone. The two
    // runs between the elements and the line feed inside b are dropped, so b is written as an
    // empty element.
    EXPECT_EQ(Utf8(Xml(m_doc)), "<r><a> x </a><b/></r>\n");
    m_doc->put_preserveWhiteSpace(VARIANT_TRUE);
    EXPECT_TRUE(LoadText(m_doc, input));
    EXPECT_EQ(Utf8(Xml(m_doc)), input + "\n");
}

TEST_F(KwMsXmlTest, HostileInputsAreRefusedWithoutReadingFiles)
{
    std::string secret = m_dir + "/secret.txt";
    std::ofstream(secret) << "TOP-SECRET";
    // One start tag more than the depth allowed and no end tags: the depth rule has to fire at the
    // last tag, before the parser can complain about the missing ends.
    const std::string deep = [] {
        std::string text;
        for (int i = 0; i < KW_MSXML_MAX_DEPTH + 1; ++i)
            text += "<a>";
        return text;
    }();
    struct Case
    {
        const char* name;
        std::string input;
        const char* reason;
    } cases[] = {
        {"external entity", "<!DOCTYPE r [<!ENTITY s SYSTEM \"file://" + secret + "\">]><r>&s;</r>",
         "entity declarations are refused"},
        {"external parameter entity", "<!DOCTYPE r [<!ENTITY % p SYSTEM \"file://" + secret + "\"> %p;]><r/>",
         "entity declarations are refused"},
        {"external subset", "<!DOCTYPE r SYSTEM \"file://" + secret + "\"><r>&s;</r>", "entity references are refused"},
        {"nested expansion",
         "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
         "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><r>&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;</r>",
         "entity declarations are refused"},
        {"deep nesting", deep, "elements nested too deeply"},
        {"undeclared entity", "<r>&s;</r>", "undefined entity"},
        {"ill-formed", "<r><a></r>", "mismatched tag"},
        {"empty", "", "no element found"},
    };
    // One document serves every case, so each refusal also has to replace the reason left by the
    // case before. Declared entities fail at their declaration. With only an external subset the
    // reference itself is refused, since a subset that is not read could have declared the name;
    // without any DTD the same reference is an undefined entity.
    for (const Case& c : cases) {
        KwPlatformDebugCaptureStart();
        EXPECT_FALSE(LoadText(m_doc, c.input)) << c.name;
        EXPECT_EQ(Utf8(Reason(m_doc)), c.reason) << c.name;
        EXPECT_EQ(Utf8(Xml(m_doc)), "") << c.name << ": a refused document is empty";
        std::string log = KwPlatformDebugCaptureTake();
        EXPECT_NE(log.find("kwmsxml: document refused: "), std::string::npos) << c.name;
        EXPECT_EQ(log.find("TOP-SECRET"), std::string::npos) << c.name;
        KwPlatformDebugCaptureStop();
    }
    // The same through a file, and 10 MB of nesting costs no more than the cap of depth.
    std::string path = m_dir + "/nest.xml";
    {
        std::ofstream out(path, std::ios::binary);
        // 10485760 / 3 gives 3495253 tags, 10485759 bytes in all. That is below the input cap of
        // 16777216, so the refusal has to come from the nesting and not from the size.
        for (int i = 0; i < 10 * 1024 * 1024 / 3; ++i)
            out << "<a>";
    }
    EXPECT_FALSE(Load(m_doc, path));
    EXPECT_EQ(Utf8(Reason(m_doc)), "elements nested too deeply");
    IXMLDOMParseError* error = nullptr;
    ASSERT_EQ(m_doc->get_parseError(&error), S_OK);
    LONG line = 0;
    LONG column = 0;
    error->get_line(&line);
    error->get_linepos(&column);
    EXPECT_EQ(line, 1);
    // Each start tag is three columns wide and columns count from 1. With a cap of 2 the third tag
    // would be the first too deep, ending at column 9, and the position reported would be 10.
    EXPECT_EQ(column, 3 * (KW_MSXML_MAX_DEPTH + 1) + 1) << "just past the first start tag too deep";
    error->Release();
    EXPECT_FALSE(Load(m_doc, m_dir + "/missing.xml"));
}

TEST_F(KwMsXmlTest, InputOverTheCapIsRefusedWholeAndALoadAfterAFailureStartsClean)
{
    // The two tags add 7 bytes to a text that already fills the cap, 16777223 in all. The document
    // is well-formed, so only its size can get it refused.
    std::string big = "<r>" + std::string(KW_MSXML_MAX_INPUT, 'x') + "</r>";
    EXPECT_FALSE(LoadText(m_doc, big));
    EXPECT_EQ(Utf8(Reason(m_doc)), "input larger than 16777216 bytes");
    std::string path = m_dir + "/big.xml";
    std::ofstream(path, std::ios::binary) << big;
    EXPECT_FALSE(Load(m_doc, path));
    EXPECT_TRUE(LoadText(m_doc, "<r>ok</r>"));
    IXMLDOMParseError* error = nullptr;
    ASSERT_EQ(m_doc->get_parseError(&error), S_OK);
    LONG code = -1;
    error->get_errorCode(&code);
    EXPECT_EQ(code, 0);
    error->Release();
    EXPECT_EQ(Utf8(Xml(m_doc)), "<r>ok</r>\n");
}

TEST_F(KwMsXmlTest, ClassAnswersOnlyItsInterfaces)
{
    IUnknown* unknown = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMElement,
                               reinterpret_cast<void**>(&unknown)),
              E_NOINTERFACE);
    IXMLDOMNode* node = nullptr;
    ASSERT_EQ(m_doc->QueryInterface(IID_IXMLDOMNode, reinterpret_cast<void**>(&node)), S_OK);
    DOMNodeType type = NODE_INVALID;
    node->get_nodeType(&type);
    EXPECT_EQ(type, NODE_DOCUMENT);
    node->Release();
    VARIANT number;
    VariantInit(&number);
    // Both load and save take a VARIANT, here one holding a number instead of a path. Both refuse
    // the type, and load stores VARIANT_FALSE over the VARIANT_TRUE it was given.
    number.vt = VT_I4;
    number.lVal = -12;
    EXPECT_EQ(m_doc->save(number), E_INVALIDARG);
    VARIANT_BOOL done = VARIANT_TRUE;
    EXPECT_EQ(m_doc->load(number, &done), E_INVALIDARG);
    EXPECT_EQ(done, VARIANT_FALSE);
}
