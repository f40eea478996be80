/*
 * Stores a module handle without owning it; the getter gives null until one is set.
 */
#include "KwMeetCtlResources.h"

namespace {

HINSTANCE g_hResourceModule = nullptr;

} // namespace

void KwMeetCtlSetResourceModule(HINSTANCE aModule)
{
    g_hResourceModule = aModule;
}

HINSTANCE KwMeetCtlResourceModule()
{
    return g_hResourceModule;
}
