// A fake component library's load, creation, attach and removal through the component host, beside bare
// dlopen/dlsym/dlclose of the same file: what the host adds to the loader's own cost.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <string>

#include "ComponentContainer.h"
#include "ComponentManage.h"
#include "QuenRosterInfo.h"
#include "SessionKey.h"

namespace {

// The file name is appended directly, so the folder macro has to end with a path separator.
const std::string kLibrary = std::string(KW_FAKE_COMPONENT_DIR) + "libkwfake.so";

void BM_HostLoadAttachRemove(benchmark::State& aState)
{
    // The folder is set on the class, not on one manager. A failed load leaves the loop by break,
    // so the second SetFolder call is still reached.
    CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
    CComponentManage manage(nullptr, ".\\kwfake.dll");
    const CSessionKey key(0x100, 3);
    const CQuenSID first(0x1200);
    const CQuenSID second(0x3400);
    CQuenRosterInfo user;
    int session = 0;
    for (auto _ : aState) {
        // Creation and the removal below are both inside the timed loop, so the figure covers the
        // pair.
        const DWORD_PTR feature =
            manage.CreateComponent(KW_IID_COMPONENT_DV, 1, nullptr, &key, reinterpret_cast<ISessionClient*>(&session),
                                   &user, 5, &first, &second);
        if (feature == 0) {
            aState.SkipWithError("the fake component did not load");
            break;
        }
        manage.RemoveComponentBase(0);
    }
    CComponentContainer::SetFolder("");
}
BENCHMARK(BM_HostLoadAttachRemove);

void BM_BareDlopenDlsymDlclose(benchmark::State& aState)
{
    for (auto _ : aState) {
        // RTLD_NOW resolves the library's undefined symbols here, so that binding cost falls
        // inside the timed part and not on a later call.
        void* library = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            aState.SkipWithError("the fake component did not load");
            break;
        }
        // The three lookups are kept from being optimised away, but their results are not checked.
        benchmark::DoNotOptimize(dlsym(library, "VTNewInstance"));
        benchmark::DoNotOptimize(dlsym(library, "VTDeleteInstance"));
        benchmark::DoNotOptimize(dlsym(library, "VTGetComponentBase"));
        // Dropping the handle lets the next iteration pay for a real load, provided nothing else
        // holds the library.
        dlclose(library);
    }
}
BENCHMARK(BM_BareDlopenDlsymDlclose);

} // namespace

BENCHMARK_MAIN();
