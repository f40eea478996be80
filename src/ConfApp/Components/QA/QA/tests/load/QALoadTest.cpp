/*
 * Runs the shared resource folder check against the kwqa component.
 */
#include "KwTestComponentLoad.h"

TEST(QALoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwqa");
}
