/*
 * Keeps at most one source per kind in two slots under one lock; Create fills an empty slot and
 * otherwise returns what is there, Destroy empties it.
 */
#include "IRecorderVideoSource.h"

#include <mutex>
#include <new>

#include "CVidRecorderManager.h"

namespace {

std::mutex g_SourcesLock;
CVidRecorderManager* g_Sources[2] = {nullptr, nullptr};

int SlotOf(int aKind)
{
    return aKind != 0 ? 1 : 0;
}

} // namespace

IRecorderVideoSource* IRecorderVideoSource::Create(int aArg, int aKind)
{
    std::lock_guard<std::mutex> lock(g_SourcesLock);
    CVidRecorderManager*& source = g_Sources[SlotOf(aKind)];
    if (source == nullptr)
        source = new (std::nothrow) CVidRecorderManager(aArg, aKind);
    return source;
}

void IRecorderVideoSource::Destroy(int aKind)
{
    CVidRecorderManager* source;
    {
        std::lock_guard<std::mutex> lock(g_SourcesLock);
        source = g_Sources[SlotOf(aKind)];
        g_Sources[SlotOf(aKind)] = nullptr;
    }
    // Deleted after the lock is released; a Create in the meantime finds the slot empty.
    delete source;
}
