/*
 * Checks through a shared helper that the kwmp component finds its resources beside its own
 * library.
 */
#include "KwTestComponentLoad.h"

TEST(MPLoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwmp");
}
