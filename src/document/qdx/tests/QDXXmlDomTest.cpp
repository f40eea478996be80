#include <gtest/gtest.h>

#include <expat.h>

#include <string>

#include "KwLog.h"
#include "KwLogForTesting.h"
#include "KwTestLogProbe.h"
#include "engine/QDXMemArchive.h"
#include "import/pptx/QDXXmlDom.h"

namespace {

int Parse(const std::string& aXml, CXMLDocument& aDoc, const QDXXmlLimits& aLimits = {})
{
    CQDXMemArchive archive(aXml.data(), DWORD(aXml.size()), false);
    return QDXParseXmlStream(&archive, &aDoc, aLimits);
}

// The tree as text: {ns}name[attr=value ...](content...), texts of one run joined.
std::string Dump(const CXMLElement* aElement)
{
    if (aElement == nullptr)
        return "null";
    std::string out = std::string("{") + aElement->GetNamespace() + "}" + aElement->GetName() + "[";
    for (int i = 0; i < aElement->GetAttributes().GetCount(); ++i) {
        const CXMLAttribute* a = static_cast<const CXMLAttribute*>(aElement->GetAttributes().GetAt(i));
        out += std::string(i ? " " : "") + a->GetName() + "=" + a->GetValue();
    }
    out += "](";
    bool inText = false;
    for (int i = 0; i < aElement->GetContent().GetCount(); ++i) {
        const CDATASegment* s = static_cast<const CDATASegment*>(aElement->GetContent().GetAt(i));
        if (s->IsText()) {
            out += (inText ? "" : "'") + s->GetText();
            inText = true;
            continue;
        }
        out += inText ? "'" : "";
        inText = false;
        out += Dump(s->GetElement());
    }
    return out + (inText ? "')" : ")");
}

const char kSlide[] = "<p:sld xmlns:p=\"urn:p\" xmlns:a=\"urn:a\" xmlns:r=\"urn:r\"><p:cSld><p:spTree>"
                      "<p:sp><p:spPr><a:prstGeom prst=\"rect\"/></p:spPr></p:sp><p:SP/>"
                      "<p:pic><p:blipFill><a:blip r:embed=\"rId2\"/></p:blipFill></p:pic>"
                      "</p:spTree></p:cSld></p:sld>";

} // namespace

TEST(QDXXmlDomTest, AnEmptyPartLeavesNoRootAndWarns)
{
    CKwTestLogProbe log;
    CXMLDocument doc;
    EXPECT_EQ(Parse("", doc), 0);
    EXPECT_EQ(doc.m_pRoot, nullptr);
    KwLogWaitWrittenForTest();
    EXPECT_EQ(log.CountContaining("WARNING: The stream is EMPTY!"), 1u);
}

TEST(QDXXmlDomTest, NamesSplitAtTheBarAndAttributesKeepTheFullName)
{
    CXMLDocument doc;
    ASSERT_EQ(Parse(kSlide, doc), 0);
    ASSERT_NE(doc.m_pRoot, nullptr);
    EXPECT_STREQ(doc.m_pRoot->GetName(), "sld");
    EXPECT_STREQ(doc.m_pRoot->GetNamespace(), "urn:p");
    CXMLElement* blip = doc.m_pRoot->FindChildElement("blip", "a", true);
    ASSERT_NE(blip, nullptr);
    EXPECT_STREQ(blip->GetNamespace(), "urn:a");
    ASSERT_NE(blip->FindAttribute("urn:r|embed", nullptr), nullptr);
    EXPECT_STREQ(blip->FindAttribute("urn:r|embed", nullptr)->GetValue(), "rId2");
    EXPECT_EQ(blip->FindAttribute("embed", nullptr), nullptr);
    EXPECT_EQ(blip->GetParent()->GetParent()->GetParent()->GetParent()->GetParent(), doc.m_pRoot);
}

TEST(QDXXmlDomTest, LookupsCompareWholeNamesWithoutCase)
{
    CXMLDocument doc;
    ASSERT_EQ(Parse(kSlide, doc), 0);
    const CXMLElement* root = doc.m_pRoot;
    EXPECT_EQ(root->FindChildElement("spTree", "p", false), nullptr);
    const CXMLElement* tree = root->FindChildElement("SPTREE", "p", true);
    ASSERT_NE(tree, nullptr);
    EXPECT_STREQ(tree->GetName(), "spTree");

    struct Case
    {
        const char* name;
        bool recursive;
        int count;
    } cases[] = {{"sp", false, 2}, {"sp", true, 2},   {"spPr", false, 0}, {"spPr", true, 1},
                 {"s", true, 0},   {"pic", false, 1}, {"blip", true, 1},  {"blipFill", true, 1}};
    for (const Case& c : cases) {
        CQDXPtrArray found;
        tree->FindChildElements(c.name, "p", found, c.recursive);
        EXPECT_EQ(found.GetCount(), c.count) << c.name << " recursive " << c.recursive;
    }
    CQDXPtrArray sps;
    tree->FindChildElements("sp", "p", sps, false);
    EXPECT_STREQ(static_cast<CXMLElement*>(sps.GetAt(1))->GetName(), "SP");
    EXPECT_STREQ(tree->FindChildElement("sp", "p", false)->GetName(), "sp");
}

TEST(QDXXmlDomTest, AttributeLookupStopsAtTheFirstOfItsName)
{
    CXMLDocument doc;
    // expat refuses a repeated attribute, so the second "prst" differs by case only.
    ASSERT_EQ(Parse("<g prst=\"rect\" PRST=\"ellipse\" val=\"1\"/>", doc), 0);
    const CXMLElement* geom = doc.m_pRoot;
    ASSERT_NE(geom->FindAttribute("prst", ""), nullptr);
    EXPECT_STREQ(geom->FindAttribute("prst", "")->GetValue(), "rect");
    EXPECT_STREQ(geom->FindAttribute("PrSt", nullptr)->GetValue(), "rect");
    EXPECT_EQ(geom->FindAttribute("prst", "a"), nullptr);
    EXPECT_EQ(geom->FindAttribute("pr", nullptr), nullptr);
    EXPECT_STREQ(geom->FindAttribute("val", nullptr)->GetValue(), "1");
}

TEST(QDXXmlDomTest, ContentKeepsTextAndChildrenInDocumentOrder)
{
    CXMLDocument doc;
    ASSERT_EQ(Parse("<t>one<b/>two&amp;<i>x</i></t>", doc), 0);
    EXPECT_EQ(Dump(doc.m_pRoot), "{}t[]('one'{}b[]()'two&'{}i[]('x'))");
    const CQDXPtrArray& content = doc.m_pRoot->GetContent();
    ASSERT_GE(content.GetCount(), 4);
    EXPECT_TRUE(static_cast<CDATASegment*>(content.GetAt(0))->IsText());
    EXPECT_FALSE(static_cast<CDATASegment*>(content.GetAt(1))->IsText());
    EXPECT_EQ(static_cast<CDATASegment*>(content.GetAt(1))->GetElement(), doc.m_pRoot->GetChildElements().GetAt(0));
    EXPECT_TRUE(static_cast<CDATASegment*>(content.GetAt(1))->GetText().empty());
    EXPECT_EQ(doc.m_pRoot->GetTexts().GetCount() + doc.m_pRoot->GetChildElements().GetCount(), content.GetCount());
}

TEST(QDXXmlDomTest, APartOf1025BytesBuildsTheSameTreeAsInOnePiece)
{
    // A tag and an attribute value straddle the chunk border at 1024.
    std::string head = "<r pad=\"";
    std::string tail = "\"><e n=\"ab\"/>text<e n=\"cd\"/></r>";
    std::string pad(1025 - head.size() - tail.size(), 'p');
    for (size_t cut : {size_t(0), size_t(8), size_t(20)}) {
        std::string xml = head + pad.substr(0, pad.size() - cut) + tail + std::string(cut, ' ');
        ASSERT_EQ(xml.size(), 1025u);
        CXMLDocument doc;
        ASSERT_EQ(Parse(xml, doc), 0) << cut;
        std::string want = "{}r[pad=" + pad.substr(0, pad.size() - cut) + "](" + "{}e[n=ab]()'text'{}e[n=cd]())";
        EXPECT_EQ(Dump(doc.m_pRoot), want) << cut;
    }
}

TEST(QDXXmlDomTest, DamagedPartsReportTheirErrorAndKeepWhatWasBuilt)
{
    // 300 nested elements, past the depth limit of 256.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<d>";
    for (int i = 0; i < 300; ++i)
        deep += "</d>";
    struct Case
    {
        const char* what;
        std::string xml;
        int result;
        const char* dump;
    } cases[] = {
        {"cut short", "<r><a/><b>", XML_ERROR_NO_ELEMENTS, "{}r[]({}a[](){}b[]())"},
        {"mismatched", "<r><a></b></r>", XML_ERROR_TAG_MISMATCH, "{}r[]({}a[]())"},
        {"doctype", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", XML_ERROR_ABORTED, "null"},
        {"not xml", "\x01\x02garbage", XML_ERROR_INVALID_TOKEN, "null"},
        {"too deep", deep, XML_ERROR_ABORTED, ""},
    };
    for (const Case& c : cases) {
        CKwTestLogProbe log;
        CXMLDocument doc;
        EXPECT_EQ(Parse(c.xml, doc), c.result) << c.what;
        if (*c.dump != 0) {
            EXPECT_EQ(Dump(doc.m_pRoot), c.dump) << c.what;
        }
        KwLogWaitWrittenForTest();
        EXPECT_EQ(log.CountContaining("WARNING: XML error"), 1u) << c.what;
    }
}

TEST(QDXXmlDomTest, TheLimitsStopATreeThatGrowsPastThem)
{
    std::string xml = "<r>";
    for (int i = 0; i < 50; ++i)
        xml += "<a><b/></a>";
    xml += "</r>";
    struct Case
    {
        int depth, elements, result, children;
    } cases[] = {{256, 1000, 0, 50}, {2, 1000, XML_ERROR_ABORTED, 1}, {3, 21, XML_ERROR_ABORTED, 10}, {3, 101, 0, 50}};
    for (const Case& c : cases) {
        CXMLDocument doc;
        QDXXmlLimits limits;
        limits.m_nMaxDepth = c.depth;
        limits.m_nMaxElements = c.elements;
        EXPECT_EQ(Parse(xml, doc, limits), c.result) << c.depth << " " << c.elements;
        ASSERT_NE(doc.m_pRoot, nullptr);
        EXPECT_EQ(doc.m_pRoot->GetChildElements().GetCount(), c.children) << c.depth << " " << c.elements;
    }
}
