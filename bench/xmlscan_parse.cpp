// A 1 MB join answer (a thousand entries of key and value with attributes, entities and indentation) loaded by the
// reader into its tree, beside expat building the same tree with copied names and values, and expat with empty
// handlers as its floor. The lookups of a join answer run on the reader's tree as well.
#include <benchmark/benchmark.h>

#include <expat.h>

#include <string>

#include "XmlExpatTree.h"
#include "XmlScan.h"

namespace {

const std::string& Answer()
{
    static const std::string answer = [] {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<root>\r\n  <header>\r\n"
                           "    <success>true</success>\r\n  </header>\r\n  <body>\r\n    <confToken>\r\n";
        for (int i = 0; text.size() < 1000000; ++i) {
            text += "      <entry id=\"" + std::to_string(i) + "\" kind='param'>\r\n        <key>Key" +
                    std::to_string(i) + "</key>\r\n        <value>value &amp; more text of entry " + std::to_string(i) +
                    " &lt;with markup&gt; \xE4\xB8\xAD\xE6\x96\x87</value>\r\n"
                    "        <!-- entry " +
                    std::to_string(i) + " -->\r\n      </entry>\r\n";
        }
        text += "    </confToken>\r\n  </body>\r\n</root>\r\n";
        return text;
    }();
    return answer;
}

void BM_CXmlScanLoad(benchmark::State& aState)
{
    const std::string& answer = Answer();
    CXmlScan scan;
    for (auto _ : aState) {
        scan.Clear();
        benchmark::DoNotOptimize(scan.LoadXML(answer.data(), static_cast<unsigned long>(answer.size())));
        scan.Close();
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * answer.size()));
}
BENCHMARK(BM_CXmlScanLoad)->Unit(benchmark::kMicrosecond);

void BM_ExpatTree(benchmark::State& aState)
{
    const std::string& answer = Answer();
    for (auto _ : aState) {
        CXmlExpatTree tree;
        benchmark::DoNotOptimize(tree.Parse(answer.data(), answer.size()));
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * answer.size()));
}
BENCHMARK(BM_ExpatTree)->Unit(benchmark::kMicrosecond);

void BM_ExpatEmptyHandlers(benchmark::State& aState)
{
    const std::string& answer = Answer();
    for (auto _ : aState) {
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetElementHandler(
            parser, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
        XML_SetCharacterDataHandler(parser, [](void*, const XML_Char*, int) {});
        benchmark::DoNotOptimize(XML_Parse(parser, answer.data(), static_cast<int>(answer.size()), 1));
        XML_ParserFree(parser);
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * answer.size()));
}
BENCHMARK(BM_ExpatEmptyHandlers)->Unit(benchmark::kMicrosecond);

// Load and the lookups of a join answer: every entry's key and value.
void BM_CXmlScanLoadAndRead(benchmark::State& aState)
{
    const std::string& answer = Answer();
    CXmlScan scan;
    const XML_NODE_LIST whole{nullptr, 0, 0};
    for (auto _ : aState) {
        scan.Clear();
        scan.LoadXML(answer.data(), static_cast<unsigned long>(answer.size()));
        XML_NODE_LIST token = scan.GetNode(whole, static_cast<unsigned>(-1), "confToken");
        XML_NODE_LIST entries = scan.GetNode(token, 0, "entry");
        size_t bytes = 0;
        for (unsigned i = 0; i < entries.nCount; ++i) {
            bytes += std::string(scan.GetValue(entries, i, "key")).size();
            bytes += std::string(scan.GetValue(entries, i, "value")).size();
        }
        benchmark::DoNotOptimize(bytes);
        scan.Close();
    }
    aState.SetBytesProcessed(static_cast<int64_t>(aState.iterations() * answer.size()));
}
BENCHMARK(BM_CXmlScanLoadAndRead)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
