#pragma once
// The H.323 terminal dialog. So far its address files: the lists the controller keeps of terminals and servers.
#include <vector>

#include "KwMeetCoreExport.h"
#include "KwString.h"

class KW_MEETCORE_EXPORT CConfH323Dlg
{
public:
    // Reads the file of that name in the client core's folder into the list: each line of at most 19 characters
    // (its line end cut), once; a longer line is left out.
    static void InitIPList(std::vector<CKwString>& aList, const char* aFileName);
};
