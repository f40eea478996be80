/*
 * Hands the library name kwcb to the resource-folder check declared in KwTestComponentLoad.h.
 */
#include "KwTestComponentLoad.h"

TEST(CoBrowseLoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwcb");
}
