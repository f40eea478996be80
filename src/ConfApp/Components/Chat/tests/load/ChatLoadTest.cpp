/*
 * Runs the shared resource-folder check on the kwchat library.
 */
#include "KwTestComponentLoad.h"

TEST(ChatLoad, TheResourceModuleComesFromBesideTheLibraryNotTheCurrentFolder)
{
    KwTestComponentTakesItsResourcesFromItsOwnFolder("kwchat");
}
