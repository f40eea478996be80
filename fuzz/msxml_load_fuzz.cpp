// Fuzz target: the bytes of a file through the document object's load. A document it takes writes a text that
// loads again to the same text (whitespace kept both times), so nothing read is lost or changed by writing.
#include <cstddef>
#include <cstdint>
#include <string>

#include "KwFuzzCheck.h"
#include "KwMsXml.h"
#include "KwMsXmlForTesting.h"
#include "KwPlatformCodePages.h"

namespace {

IXMLDOMDocument* NewDocument()
{
    IXMLDOMDocument* doc = nullptr;
    KwFuzzCheck(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                 reinterpret_cast<void**>(&doc)) == S_OK);
    doc->put_preserveWhiteSpace(VARIANT_TRUE);
    return doc;
}

std::u16string Xml(IXMLDOMDocument* aDoc)
{
    BSTR xml = nullptr;
    KwFuzzCheck(aDoc->get_xml(&xml) == S_OK);
    std::u16string text(xml, SysStringLen(xml));
    SysFreeString(xml);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize > 0x40000)
        return 0;
    IXMLDOMDocument* doc = NewDocument();
    VARIANT_BOOL done = VARIANT_FALSE;
    HRESULT result = KwMsXmlLoadBytes(doc, aData, aSize, &done);
    KwFuzzCheck((result == S_OK) == (done == VARIANT_TRUE));
    std::u16string xml = Xml(doc);
    if (done != VARIANT_TRUE) {
        KwFuzzCheck(xml.empty());
    } else {
        std::string bytes = KwUtf16ToUtf8(xml.data(), xml.size());
        IXMLDOMDocument* again = NewDocument();
        KwFuzzCheck(KwMsXmlLoadBytes(again, bytes.data(), bytes.size(), &done) == S_OK);
        KwFuzzCheck(Xml(again) == xml);
        again->Release();
    }
    doc->Release();
    return 0;
}
