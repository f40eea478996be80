#pragma once
// The H.323 terminal dialog. So far its address files: the lists the controller keeps of terminals and servers.
#include <vector>

#include "KwMeetCoreExport.h"
#include "KwString.h"

class KW_MEETCORE_EXPORT CConfH323Dlg
{
public:
    // Reads the file of that name in the client core's folder into the list: a line of at most 19 characters,
    // its last character cut (the line end the file was written with), once each.
    static void InitIPList(std::vector<CKwString>& aList, const char* aFileName);
};
