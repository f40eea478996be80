#include "XMLTool.h"

#include <climits>
#include <cstdio>
#include <string>

#include "KwError.h"
#include "KwMsXml.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformDebug.h"
#include "PollingText.h"

namespace {

// The failure trace of one document call.
void Failed(int aLine, const char* aStep, HRESULT aResult, const char* aCall)
{
    char text[1024];
    std::snprintf(text, sizeof(text), "%s:%d  HRCALL Failed: %s\n  0x%.8x = %s\n", "XMLTool", aLine, aStep,
                  static_cast<unsigned>(aResult), aCall);
    OutputDebugStringA(text);
}

#define XML_CALL(aStep, aCall)                   \
    do {                                         \
        hr = (aCall);                            \
        if (FAILED(hr)) {                        \
            Failed(__LINE__, aStep, hr, #aCall); \
            goto clean;                          \
        }                                        \
    } while (0)

void Trace(const std::string& aText)
{
    OutputDebugStringA(aText.c_str());
}

std::u16string Number(LONG aValue)
{
    std::string digits = std::to_string(aValue);
    return std::u16string(digits.begin(), digits.end());
}

std::string Narrow(const std::u16string& aText)
{
    return KwUtf16ToUtf8(aText.data(), aText.size());
}

// The C run-time's decimal conversion: blanks, a sign, digits; anything else ends it (nothing read gives 0).
LONG WToI(const std::u16string& aText)
{
    size_t at = 0;
    while (at < aText.size() && (aText[at] == u' ' || (aText[at] >= u'\t' && aText[at] <= u'\r')))
        ++at;
    bool negative = false;
    if (at < aText.size() && (aText[at] == u'-' || aText[at] == u'+'))
        negative = aText[at++] == u'-';
    long long value = 0;
    for (; at < aText.size() && aText[at] >= u'0' && aText[at] <= u'9'; ++at) {
        value = value * 10 + (aText[at] - u'0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    value = negative ? -value : value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<LONG>(value);
}

// One BSTR for one call.
class CBstr
{
public:
    explicit CBstr(const std::u16string& aText) : m_text(SysAllocStringLen(aText.data(), UINT(aText.size()))) {}
    ~CBstr() { SysFreeString(m_text); }
    operator BSTR() const { return m_text; }

private:
    BSTR m_text;
};

template <class T>
void Free(T*& aObject)
{
    if (aObject != nullptr)
        aObject->Release();
    aObject = nullptr;
}

HRESULT AppendWhitespaceText(IXMLDOMDocument* aDoc, const std::u16string& aText, IXMLDOMNode* aNode)
{
    IXMLDOMText* text = nullptr;
    HRESULT hr = aDoc->createTextNode(CBstr(aText), &text);
    if (SUCCEEDED(hr))
        hr = aNode->appendChild(text, nullptr);
    if (FAILED(hr))
        Failed(__LINE__, "create <node2> ", hr, "appendChild(whitespace)");
    Free(text);
    return hr;
}

HRESULT AppendXmlChild(IXMLDOMNode* aChild, IXMLDOMNode* aParent)
{
    HRESULT hr = aParent->appendChild(aChild, nullptr);
    if (FAILED(hr))
        Failed(__LINE__, "create <node2> ", hr, "appendChild");
    return hr;
}

// An element holding aText, appended to aParent.
HRESULT AppendTextElement(IXMLDOMDocument* aDoc, const char16_t* aName, const std::u16string& aText,
                          IXMLDOMNode* aParent)
{
    IXMLDOMElement* element = nullptr;
    HRESULT hr = aDoc->createElement(CBstr(aName), &element);
    if (SUCCEEDED(hr))
        hr = element->put_text(CBstr(aText));
    if (SUCCEEDED(hr))
        hr = AppendXmlChild(element, aParent);
    else
        Failed(__LINE__, "create <node2> ", hr, "createElement");
    Free(element);
    return hr;
}

// The typed value of the element aName below aNode as text: S_OK, S_FALSE when there is none, or a failure.
HRESULT ChildText(IXMLDOMNode* aNode, const char16_t* aName, std::u16string& aText)
{
    IXMLDOMNode* child = nullptr;
    HRESULT hr = aNode->selectSingleNode(CBstr(aName), &child);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_FALSE;
    VARIANT value;
    VariantInit(&value);
    hr = child->get_nodeTypedValue(&value);
    child->Release();
    if (FAILED(hr) || value.vt != VT_BSTR) {
        Failed(__LINE__, "get_nodeValue: ", FAILED(hr) ? hr : E_FAIL, "get_nodeTypedValue");
        VariantClear(&value);
        return E_FAIL;
    }
    aText.assign(value.bstrVal, SysStringLen(value.bstrVal));
    VariantClear(&value);
    return S_OK;
}

} // namespace

IXMLDOMDocument* CreateXmlDocument()
{
    IXMLDOMDocument* doc = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                  reinterpret_cast<void**>(&doc));
    if (FAILED(hr)) {
        Failed(__LINE__, "Create a new DOMDocument", hr, "CoCreateInstance");
        return nullptr;
    }
    XML_CALL("should never fail", doc->put_async(VARIANT_FALSE));
    XML_CALL("should never fail", doc->put_validateOnParse(VARIANT_FALSE));
    XML_CALL("should never fail", doc->put_resolveExternals(VARIANT_FALSE));
    XML_CALL("should never fail", doc->put_preserveWhiteSpace(VARIANT_TRUE));
    return doc;
clean:
    Free(doc);
    return nullptr;
}

void ReportXmlParseError(IXMLDOMDocument* aDocument, const char* aMessage)
{
    IXMLDOMParseError* error = nullptr;
    BSTR reason = nullptr;
    HRESULT hr = aDocument->get_parseError(&error);
    if (FAILED(hr)) {
        Failed(__LINE__, "dom->get_parseError: ", hr, "get_parseError");
        return;
    }
    hr = error->get_reason(&reason);
    if (FAILED(hr)) {
        Failed(__LINE__, "parseError->get_reason: ", hr, "get_reason");
    } else {
        std::u16string text(reason, SysStringLen(reason));
        Trace(std::string(aMessage) + " " + Narrow(text) + "\n");
    }
    SysFreeString(reason);
    error->Release();
}

HRESULT CXMLTool::SavePaperToXml(const CPollPaper* aPaper, const WCHAR* aPath)
{
    IXMLDOMDocument* doc = CreateXmlDocument();
    if (doc == nullptr)
        return 0;
    HRESULT hr = S_OK;
    IXMLDOMProcessingInstruction* pi = nullptr;
    IXMLDOMComment* comment = nullptr;
    IXMLDOMElement* root = nullptr;
    IXMLDOMAttribute* subject = nullptr;
    IXMLDOMElement* questions = nullptr;
    IXMLDOMDocumentFragment* fragment = nullptr;
    BSTR xml = nullptr;
    const std::u16string topic = PollWide(aPaper->m_strSubject);
    VARIANT value;
    VariantInit(&value);

    XML_CALL("createProcessingInstruction:",
             doc->createProcessingInstruction(CBstr(u"xml"), CBstr(u"version='1.0'"), &pi));
    XML_CALL("createProcessingInstruction:", AppendXmlChild(pi, doc));
    XML_CALL("create <node2> ",
             doc->createComment(CBstr(u"PollPaper xml file created using XML DOM object."), &comment));
    XML_CALL("create <node2> ", AppendXmlChild(comment, doc));
    XML_CALL("create <node2> ", doc->createElement(CBstr(u"Polling"), &root));
    XML_CALL("create <node2> ", doc->createAttribute(CBstr(u"Subject"), &subject));
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(topic.data(), UINT(std::min(topic.size(), kMaxSubjectAttribute)));
    XML_CALL("create <node2> ", subject->put_value(value));
    XML_CALL("create <node2> ", root->setAttributeNode(subject, nullptr));
    XML_CALL("create <node2> ", AppendXmlChild(root, doc));

    XML_CALL("create <node2> ", AppendWhitespaceText(doc, u"\n\t", root));
    XML_CALL("create <node2> ", AppendTextElement(doc, u"Subject", topic, root));
    XML_CALL("create <node2> ",
             AppendTextElement(doc, u"PollingTime", Number(static_cast<LONG>(aPaper->m_dwPollingTime)), root));
    XML_CALL("create <node2> ", AppendWhitespaceText(doc, u"\n\t", root));
    XML_CALL("create <node2> ",
             AppendTextElement(doc, u"Notanonymous", Number(static_cast<LONG>(aPaper->m_dwNotAnonymous)), root));
    XML_CALL("create <node2> ", AppendWhitespaceText(doc, u"\n\t", root));

    XML_CALL("create <node2> ", doc->createElement(CBstr(u"Questions"), &questions));
    XML_CALL("create <node2> ", doc->createDocumentFragment(&fragment));
    for (const CQuestion* question : aPaper->m_Questions) {
        IXMLDOMElement* node = nullptr;
        IXMLDOMElement* options = nullptr;
        IXMLDOMDocumentFragment* inner = nullptr;
        hr = doc->createElement(CBstr(u"Question"), &node);
        if (SUCCEEDED(hr))
            hr = AppendWhitespaceText(doc, u"\n\t\t", fragment);
        if (SUCCEEDED(hr))
            hr = AppendTextElement(doc, u"No.", Number(static_cast<LONG>(question->m_dwNumber)), node);
        if (SUCCEEDED(hr))
            hr = AppendTextElement(doc, u"Description", PollWide(question->m_strDescription), node);
        if (SUCCEEDED(hr))
            hr = AppendTextElement(doc, u"Type", Number(question->m_wType), node);
        if (SUCCEEDED(hr))
            hr = AppendTextElement(doc, u"Infomation", Number(static_cast<LONG>(question->m_dwAnswerValue)), node);
        if (SUCCEEDED(hr) && question->m_wType != 2) {
            hr = doc->createElement(CBstr(u"Options"), &options);
            if (SUCCEEDED(hr))
                hr = doc->createDocumentFragment(&inner);
            for (const CQuestionChoiceItem* choice : question->m_Items) {
                IXMLDOMElement* option = nullptr;
                if (SUCCEEDED(hr))
                    hr = doc->createElement(CBstr(u"Option"), &option);
                if (SUCCEEDED(hr))
                    hr = AppendTextElement(doc, u"No.", Number(choice->m_byNumber), option);
                if (SUCCEEDED(hr))
                    hr = AppendTextElement(doc, u"Description", PollWide(choice->m_strText), option);
                if (SUCCEEDED(hr))
                    hr = AppendXmlChild(option, options);
                Free(option);
            }
            if (SUCCEEDED(hr))
                hr = AppendXmlChild(options, inner);
            if (SUCCEEDED(hr))
                hr = AppendXmlChild(inner, node);
        }
        if (SUCCEEDED(hr)) {
            std::u16string answer = question->m_wType == 2 ? PollWide(question->m_strAnswerText)
                                                           : Number(static_cast<LONG>(question->m_dwAnswerValue));
            hr = AppendTextElement(doc, u"Answer", answer, node);
        }
        if (SUCCEEDED(hr))
            hr = AppendXmlChild(node, fragment);
        Free(inner);
        Free(options);
        Free(node);
        if (FAILED(hr)) {
            Failed(__LINE__, "create <node2> ", hr, "Question");
            goto clean;
        }
    }
    XML_CALL("create <node2> ", AppendWhitespaceText(doc, u"\n\t\t", fragment));
    XML_CALL("create <node2> ", AppendXmlChild(fragment, questions));
    XML_CALL("create <node2> ", AppendWhitespaceText(doc, u"\n", root));
    XML_CALL("create <node2> ", AppendXmlChild(questions, root));

    XML_CALL("dom->get_xml", doc->get_xml(&xml));
    Trace("Dynamically created DOM:\n" + Narrow(std::u16string(xml, SysStringLen(xml))) + "\n");
    {
        VARIANT path;
        VariantInit(&path);
        path.vt = VT_BSTR;
        path.bstrVal = SysAllocString(aPath);
        hr = doc->save(path);
        VariantClear(&path);
        if (FAILED(hr))
            Failed(__LINE__, "dom->save: ", hr, "save");
        else
            Trace("DOM saved to dynamDom.xml\n");
    }
clean:
    SysFreeString(xml);
    VariantClear(&value);
    Free(fragment);
    Free(questions);
    Free(subject);
    Free(root);
    Free(comment);
    Free(pi);
    Free(doc);
    return hr;
}

int CXMLTool::LoadPaperFromXml(CPollPaper* aPaper, const WCHAR* aPath)
{
    aPaper->Clear();
    IXMLDOMDocument* doc = CreateXmlDocument();
    if (doc == nullptr)
        return KW_ERROR_FAILURE;
    int result = KW_ERROR_FAILURE;
    HRESULT hr = S_OK;
    IXMLDOMNode* root = nullptr;
    IXMLDOMNodeList* list = nullptr;
    LONG length = 0;
    std::u16string text;
    {
        VARIANT path;
        VariantInit(&path);
        path.vt = VT_BSTR;
        path.bstrVal = SysAllocString(aPath);
        VARIANT_BOOL done = VARIANT_FALSE;
        hr = doc->load(path, &done);
        VariantClear(&path);
        if (FAILED(hr))
            Failed(__LINE__, "dom->load(): ", hr, "load");
        else if (done != VARIANT_TRUE)
            ReportXmlParseError(doc, "Failed to load DOM from stocks.xml");
    }
    hr = doc->selectSingleNode(CBstr(u"Polling"), &root);
    if (FAILED(hr)) {
        Failed(__LINE__, "selectSingleNode ", hr, "selectSingleNode");
        goto clean;
    }
    if (root == nullptr) {
        ReportXmlParseError(doc, "Calling selectSingleNode ");
        goto clean;
    }
    hr = ChildText(root, u"PollingTime", text);
    if (FAILED(hr))
        goto clean;
    if (hr == S_OK)
        aPaper->m_dwPollingTime = static_cast<DWORD>(WToI(text));
    hr = ChildText(root, u"Notanonymous", text);
    if (FAILED(hr))
        goto clean;
    if (hr == S_OK)
        aPaper->m_dwNotAnonymous = static_cast<DWORD>(WToI(text));
    hr = ChildText(root, u"Subject", text);
    if (FAILED(hr))
        goto clean;
    if (hr == S_OK)
        aPaper->SetTopic(PollBytes(text));

    hr = doc->selectNodes(CBstr(u"Polling/Questions/Question"), &list);
    if (FAILED(hr)) {
        Failed(__LINE__, "selectNodes ", hr, "selectNodes");
        goto clean;
    }
    if (list == nullptr) {
        ReportXmlParseError(doc, "Error while calling selectNodes ");
        goto clean;
    }
    Trace("Results from selectNodes:\n");
    XML_CALL("get_length: ", list->get_length(&length));
    for (LONG i = 0; i < length && static_cast<size_t>(i) < kMaxQuestions; ++i) {
        IXMLDOMNode* node = nullptr;
        hr = list->nextNode(&node);
        if (FAILED(hr) || node == nullptr)
            goto clean;
        CQuestion* question = new CQuestion();
        IXMLDOMNodeList* options = nullptr;
        bool good = true;
        if ((hr = ChildText(node, u"No.", text)) == S_OK)
            question->m_dwNumber = static_cast<DWORD>(WToI(text));
        good = SUCCEEDED(hr);
        if (good && (hr = ChildText(node, u"Description", text)) == S_OK) {
            question->m_strDescription = PollBytes(text);
            Trace(Narrow(text) + "\n");
        }
        good = good && SUCCEEDED(hr);
        if (good && (hr = ChildText(node, u"Infomation", text)) == S_OK)
            question->m_dwAnswerValue = static_cast<DWORD>(WToI(text));
        good = good && SUCCEEDED(hr);
        if (good && (hr = ChildText(node, u"Type", text)) == S_OK)
            question->m_wType = static_cast<WORD>(WToI(text));
        good = good && SUCCEEDED(hr);
        if (good && (hr = ChildText(node, u"Answer", text)) == S_OK) {
            if (question->m_wType == 2)
                question->m_strAnswerText = PollBytes(text);
            else
                question->m_dwAnswerValue = static_cast<DWORD>(WToI(text));
        }
        good = good && SUCCEEDED(hr);
        if (good && SUCCEEDED(node->selectNodes(CBstr(u"Options/Option"), &options)) && options != nullptr) {
            LONG count = 0;
            options->get_length(&count);
            for (LONG j = 0; good && j < count && static_cast<size_t>(j) < kMaxOptions; ++j) {
                CQuestionChoiceItem* choice = new CQuestionChoiceItem();
                IXMLDOMNode* option = nullptr;
                if (options->nextNode(&option) == S_OK && option != nullptr) {
                    if ((hr = ChildText(option, u"No.", text)) == S_OK)
                        choice->m_byNumber = static_cast<BYTE>(WToI(text));
                    good = SUCCEEDED(hr);
                    if (good && (hr = ChildText(option, u"Description", text)) == S_OK) {
                        choice->m_strText = PollBytes(text);
                        Trace(Narrow(text) + "\n");
                    }
                    good = good && SUCCEEDED(hr);
                    option->Release();
                }
                question->m_Items.push_back(choice);
            }
        }
        Free(options);
        node->Release();
        if (!good) {
            delete question; // the one being read when the failure came is not added
            goto clean;
        }
        aPaper->m_Questions.push_back(question);
        Trace("\n");
    }
    result = KW_OK;
clean:
    Free(list);
    Free(root);
    Free(doc);
    return result;
}
