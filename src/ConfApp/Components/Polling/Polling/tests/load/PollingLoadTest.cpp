/*
 * Asks the shared test helper where the kwpolling library takes its resources from.
 */
#include "KwTestComponentLoad.h"

TEST(PollingLoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwpolling");
}
