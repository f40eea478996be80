/*
 * Maps command codes to their names and to the view operation that carries them, from one constant
 * table. Both lookups go through Find, which scans the table and returns the first entry with the
 * code, so a name and its route cannot come from different rows. An unknown code has no name but
 * still has a route, the document's own. Nothing here changes at run time, so calls need no order.
 */
#include "DsCommands.h"

namespace {

struct CDsCommandEntry
{
    uint32_t m_Code;
    // A string literal made by the macro, so the pointer DsCommandName returns stays valid for the
    // whole run and must not be freed.
    const char* m_Name;
    EDsCommandRoute m_Route;
};

// The # operator takes the argument as spelled, so a row's name always matches its enumerator:
// CMD_DOC_ZOOM yields 119 and "CMD_DOC_ZOOM". Renaming an enumerator therefore changes the text
// returned for it.
#define DS_COMMAND(code, route) \
    {                           \
        code, #code, route      \
    }

// The one table: every code, its name and its road to the views.
constexpr CDsCommandEntry kCommands[] = {
    DS_COMMAND(CMD_DOC_BASE, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_NEW_DOC, kDsRouteCmdMessage),
    DS_COMMAND(CMD_DOC_NEW_PAGE, kDsRouteDocNotify),
    DS_COMMAND(CMD_DOC_END_DOC, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_CHANGE, kDsRouteDocNotify),
    DS_COMMAND(CMD_DOC_PAGE_CHANGE, kDsRouteDocNotify),
    DS_COMMAND(CMD_DOC_CLOSE, kDsRouteCmdMessage),
    DS_COMMAND(CMD_DOC_CLOSE_NOTIFY, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_NEW_DOC_WHITEBOARD, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_PAGE_ANNOTATION, kDsRouteDocNotify),
    DS_COMMAND(CMD_DOC_PAGE_ANNOTATION_DELETE, kDsRouteDocNotify),
    DS_COMMAND(CMD_DOC_POINTER_RESET, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_PRIVILEGE_GRANT, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_DOC_FULLSCREEN, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_DOC_SAVEFILE, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_MODIFY, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_ACTIVE_DOC, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_ACTIVE_PAGE, kDsRouteDocument),
    DS_COMMAND(CMD_VIEW_SIZE_MODIFY, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_ZOOM, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_PAGE_CLEAR_ANNOTATION, kDsRouteCmdMessage),
    DS_COMMAND(CMD_DOC_ANNOTATION_POINTER, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_PAGESAVE, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_VIEW_SYNC, kDsRouteCmdMessage),
    DS_COMMAND(CMD_DOC_PAGE_CLEAR_MYANNOTATION, kDsRouteCmdMessage),
    DS_COMMAND(CMD_DOC_PPT_PAGEDATA_RECV, kDsRouteDocument),
    DS_COMMAND(CMD_DOC_SUBCONF_TRANSTER, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_CMD_BASE, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_NEW, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_MODIFY, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_CLOSE, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_SWITCH, kDsRouteCmdMessage),
    DS_COMMAND(CMD_PDU_DOC_PAGE_NEW, kDsRouteDocNotify),
    DS_COMMAND(CMD_PDU_DOC_PAGE_SWITCHTO, kDsRouteDocNotify),
    DS_COMMAND(CMD_PDU_DOC_END, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_PVG, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_ANNOTATION, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_PAGE_ANNOTATION_DELETE, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_POINTER_RESET, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_PRIVILEGE_GRANT, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_FULLSCREEN, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_SAVEFILE, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_PAGE_NEW_EX, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_DOC_PAGE_CLEAR_MYANNOTATION, kDsRouteDocument),
    DS_COMMAND(CMD_PDU_VIEW_SYNCV25, kDsRouteDocNotify),
};

#undef DS_COMMAND

const CDsCommandEntry* Find(uint32_t aCode)
{
    for (const CDsCommandEntry& entry : kCommands)
        if (entry.m_Code == aCode)
            return &entry;
    return nullptr;
}

} // namespace

const char* DsCommandName(uint32_t aCode)
{
    const CDsCommandEntry* entry = Find(aCode);
    return entry != nullptr ? entry->m_Name : nullptr;
}

// Turns the null of an unknown code into an empty string, because building a std::string from a
// null pointer is undefined.
std::string GetCmdName(uint32_t aCode)
{
    const char* name = DsCommandName(aCode);
    return name != nullptr ? name : std::string();
}

// A code missing from the table falls back to the document: 102 gives kDsRouteDocNotify, while 500
// gives kDsRouteDocument. A new command meant for the views therefore needs a row of its own, or
// it silently stays with the document.
EDsCommandRoute DsCommandRoute(uint32_t aCode)
{
    const CDsCommandEntry* entry = Find(aCode);
    return entry != nullptr ? entry->m_Route : kDsRouteDocument;
}
