#pragma once
// The codes of the commands that documents hand to their views, with their names (the ones the logs show) and the
// view operation each reaches. Codes from 1000 on are raised for changes that came in units, those below for local
// ones.
#include <cstdint>
#include <string>

enum EDsCommand : uint32_t
{
    CMD_DOC_BASE = 100,
    CMD_DOC_NEW_DOC = 101,
    CMD_DOC_NEW_PAGE = 102,
    CMD_DOC_END_DOC = 103,
    CMD_DOC_CHANGE = 104,
    CMD_DOC_PAGE_CHANGE = 105,
    CMD_DOC_CLOSE = 106,
    CMD_DOC_CLOSE_NOTIFY = 107,
    CMD_DOC_NEW_DOC_WHITEBOARD = 108,
    CMD_DOC_PAGE_ANNOTATION = 109,
    CMD_DOC_PAGE_ANNOTATION_DELETE = 110,
    CMD_DOC_POINTER_RESET = 111,
    CMD_DOC_PRIVILEGE_GRANT = 112,
    CMD_DOC_DOC_FULLSCREEN = 113,
    CMD_DOC_DOC_SAVEFILE = 114,
    CMD_DOC_MODIFY = 115,
    CMD_DOC_ACTIVE_DOC = 116,
    CMD_DOC_ACTIVE_PAGE = 117,
    CMD_VIEW_SIZE_MODIFY = 118,
    CMD_DOC_ZOOM = 119,
    CMD_DOC_PAGE_CLEAR_ANNOTATION = 120,
    CMD_DOC_ANNOTATION_POINTER = 121,
    CMD_DOC_PAGESAVE = 122,
    CMD_DOC_VIEW_SYNC = 123,
    CMD_DOC_PAGE_CLEAR_MYANNOTATION = 124,
    CMD_DOC_PPT_PAGEDATA_RECV = 125,
    CMD_DOC_SUBCONF_TRANSTER = 126,
    CMD_PDU_CMD_BASE = 1000,
    CMD_PDU_DOC_NEW = 1001,
    CMD_PDU_DOC_MODIFY = 1002,
    CMD_PDU_DOC_CLOSE = 1003,
    CMD_PDU_DOC_SWITCH = 1004,
    CMD_PDU_DOC_PAGE_NEW = 1005,
    CMD_PDU_DOC_PAGE_SWITCHTO = 1006,
    CMD_PDU_DOC_END = 1007,
    CMD_PDU_DOC_PVG = 1008,
    CMD_PDU_DOC_ANNOTATION = 1009,
    CMD_PDU_PAGE_ANNOTATION_DELETE = 1010,
    CMD_PDU_DOC_POINTER_RESET = 1011,
    CMD_PDU_PRIVILEGE_GRANT = 1012,
    CMD_PDU_DOC_FULLSCREEN = 1013,
    CMD_PDU_DOC_SAVEFILE = 1014,
    CMD_PDU_DOC_PAGE_NEW_EX = 1015,
    CMD_PDU_DOC_PAGE_CLEAR_ANNOTATION = 1016,
    CMD_PDU_DOC_PAGE_CLEAR_MYANNOTATION = 1017,
    CMD_PDU_VIEW_SYNCV25 = 1018,
};

// Which operation of a view a command reaches: raised on each view in turn (OnCmdMessage, a view may stop it),
// passed to the views while the document acts (OnDocNotify), or kept by the document.
enum EDsCommandRoute : int
{
    kDsRouteDocument = 0,
    kDsRouteCmdMessage = 1,
    kDsRouteDocNotify = 2,
};

// NULL for a code that is none of the above.
const char* DsCommandName(uint32_t aCode);
// The name, empty for a code that is none of the above.
std::string GetCmdName(uint32_t aCode);
EDsCommandRoute DsCommandRoute(uint32_t aCode);
