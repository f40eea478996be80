#include "KwTestComponentLoad.h"

TEST(FTLoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwft");
}
