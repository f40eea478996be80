#include "KwControlsWindowObjects.h"

#include <map>
#include <mutex>

namespace {

// Never freed: windows are destroyed during the process's exit after static destructors have run.
std::mutex& TableMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<HWND, void*>& Table()
{
    static auto* table = new std::map<HWND, void*>;
    return *table;
}

} // namespace

void KwWindowObjectBind(HWND aWindow, void* aObject)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    Table()[aWindow] = aObject;
}

void* KwWindowObjectFind(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    auto it = Table().find(aWindow);
    return it != Table().end() ? it->second : nullptr;
}

void KwWindowObjectUnbind(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(TableMutex());
    Table().erase(aWindow);
}

void*& KwWindowObjectCreating()
{
    thread_local void* creating = nullptr;
    return creating;
}
