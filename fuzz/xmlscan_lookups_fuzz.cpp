// Documents of any content: loading never fails on syntax, every lookup stays inside the tree, lists count what they
// hold and every value handed out is a NUL-ended text; the first line of the input gives one more name pattern.
#include <cstdint>
#include <cstring>
#include <string>

#include "KwFuzzCheck.h"
#include "XmlScan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    const char* text = reinterpret_cast<const char*>(aData);
    std::string first(text, aSize);
    first = first.substr(0, first.find('\n')).c_str();
    if (first.size() > 16)
        first.resize(16);
    const char* patterns[] = {"*", "?*", "[a-z]*", "[!a]?", "entry", "root", first.c_str()};
    const XML_NODE_LIST whole{nullptr, 0, 0};

    CXmlScan scan;
    int loaded = scan.LoadXML(text, static_cast<unsigned long>(aSize));
    KwFuzzCheck(aSize == 0 ? loaded == 0 : loaded <= 1);
    for (const char* pattern : patterns) {
        XML_NODE_LIST list = scan.GetNode(whole, static_cast<unsigned>(-1), pattern);
        KwFuzzCheck(list.pList != nullptr || loaded == 0);
        KwFuzzCheck(list.bHasChild <= 1 && (list.nCount > 0 || list.bHasChild == 0));
        for (unsigned i = 0; i < list.nCount && i < 8; ++i) {
            (void)strlen(scan.GetValue(list, i, "*"));
            (void)strlen(scan.GetAttribute(list, i, "*"));
            (void)strlen(scan.GetAttribute(list, i, pattern));
            XML_NODE_LIST below = scan.GetNode(list, i, "*", "*", pattern);
            KwFuzzCheck(below.nCount <= 1);
        }
        (void)strlen(scan.GetValue(whole, static_cast<unsigned>(-1), pattern));
        (void)strlen(scan.GetAttribute(list, list.nCount, pattern));
    }
    scan.Clear();
    scan.Close();
    KwFuzzCheck(*scan.GetValue(whole, static_cast<unsigned>(-1), "*") == '\0');
    return 0;
}
