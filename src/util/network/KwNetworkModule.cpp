// The library's load line (logged when the library is attached to a process; detaching logs nothing).
#include "KwLog.h"

namespace {
struct CKwNetworkModuleEntry
{
    CKwNetworkModuleEntry() { KW_INFO_TRACE("kwnetwork version: CRATE 4112, 309, 0, 0"); }
} s_kwNetworkModuleEntry;
} // namespace
